/*
 * Answers assistive technology's queries by asking QAccessibleWidget first and adding only what is
 * particular to a link. Activation compares against the same pressAction() name that the action
 * list offers, and other names go to the base class.
 */
#include "LinkLabelAccessible.h"

#include "LinkLabel.h"

LinkLabelAccessible::LinkLabelAccessible(LinkLabel *link) : QAccessibleWidget(link, QAccessible::Link) {}

LinkLabel *LinkLabelAccessible::link() const
{
    return static_cast<LinkLabel *>(widget());
}

QString LinkLabelAccessible::text(QAccessible::Text type) const
{
    QString text = QAccessibleWidget::text(type);
    // Fills in only when the base class has no text, so a name or description it does supply wins.
    if (text.isEmpty() && type == QAccessible::Name)
        text = link()->text();
    if (text.isEmpty() && type == QAccessible::Description)
        text = link()->address().toString();
    return text;
}

QAccessible::State LinkLabelAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
}

QStringList LinkLabelAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void LinkLabelAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        link()->activate();
    else
        QAccessibleWidget::doAction(actionName);
}
