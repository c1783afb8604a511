#pragma once

#include <QAccessibleWidget>

class LinkLabel;

// A LinkLabel as a link: named by its caption, described by its address,
// and pressed (its one action besides the focus) as a click presses it.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel *link);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    LinkLabel *link() const;
};
