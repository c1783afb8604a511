#pragma once

#include <QAccessibleWidget>

class SpinEdit;

// A SpinEdit as a spin button: its value, its range (the whole 32-bit range
// for a field without bounds) and the steps up and down as actions. Its
// children are the text, which holds the keyboard focus, and the two
// arrow buttons.
class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(SpinEdit *spin);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    SpinEdit *spin() const;
};
