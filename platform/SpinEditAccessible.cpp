/*
 * Presents a SpinEdit to assistive tools and keeps no state of its own. Values are read from the
 * field at each call, and changes go through its stepBy and setValue, so they wrap and clamp as
 * the arrow buttons' steps do.
 */
#include "SpinEditAccessible.h"

#include "SpinEdit.h"

#include <QLineEdit>

#include <limits>

SpinEditAccessible::SpinEditAccessible(SpinEdit *spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

SpinEdit *SpinEditAccessible::spin() const
{
    // The cast holds because the constructor accepts nothing but a SpinEdit.
    return static_cast<SpinEdit *>(widget());
}

void *SpinEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to void *, as the value interface is a second base
    // and may lie at another address than this.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString SpinEditAccessible::text(QAccessible::Text type) const
{
    // The text as typed, which need not be a number yet.
    if (type == QAccessible::Value)
        return spin()->lineEdit()->text();
    return QAccessibleWidget::text(type);
}

QAccessible::State SpinEditAccessible::state() const
{
    // The field takes the focus through its text.
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = spin()->lineEdit()->focusPolicy() != Qt::NoFocus;
    return state;
}

QStringList SpinEditAccessible::actionNames() const
{
    return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
}

void SpinEditAccessible::doAction(const QString &actionName)
{
    if (actionName == increaseAction())
        spin()->stepBy(1);
    else if (actionName == decreaseAction())
        spin()->stepBy(-1);
    else
        QAccessibleWidget::doAction(actionName);
}

QVariant SpinEditAccessible::currentValue() const
{
    return spin()->value();
}

void SpinEditAccessible::setCurrentValue(const QVariant &value)
{
    // A variant that does not convert gives 0, which is then clamped: in 5..10 it sets 5.
    spin()->setValue(value.toInt());
}

QVariant SpinEditAccessible::maximumValue() const
{
    // The same test as in SpinEdit::clamped: equal bounds mean none, so reporting 0..0 would
    // misstate what the field accepts.
    if (spin()->minValue() == spin()->maxValue())
        return std::numeric_limits<std::int32_t>::max();
    return spin()->maxValue();
}

QVariant SpinEditAccessible::minimumValue() const
{
    if (spin()->minValue() == spin()->maxValue())
        return std::numeric_limits<std::int32_t>::min();
    return spin()->minValue();
}

QVariant SpinEditAccessible::minimumStepSize() const
{
    return 1;
}
