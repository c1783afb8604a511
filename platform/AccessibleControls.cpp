#include "AccessibleControls.h"

#include "ImageOverlay.h"
#include "LinkLabel.h"
#include "LinkLabelAccessible.h"
#include "Shape.h"
#include "SpinEdit.h"
#include "SpinEditAccessible.h"

#include <QAccessibleWidget>
#include <QDialog>

namespace {

// Qt asks with each class name from the object's own up to QObject; ours
// answer at their own name, so a subclass of them gets the same.
QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("SpinEdit"))
        if (auto *spin = qobject_cast<SpinEdit *>(object))
            return new SpinEditAccessible(spin);
    if (className == QLatin1String("LinkLabel"))
        if (auto *link = qobject_cast<LinkLabel *>(object))
            return new LinkLabelAccessible(link);
    if (className == QLatin1String("ImageOverlay") || className == QLatin1String("Shape"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    // Qt's own answer for a plain QWidget, even a window, is a client area.
    // Asked first with the window's own class name, before Qt's answer.
    if (object->isWidgetType() && className == QLatin1String(object->metaObject()->className())) {
        auto *widget = static_cast<QWidget *>(object);
        if (widget->isWindow() && object->metaObject()->superClass() == &QWidget::staticMetaObject)
            return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void AccessibleControls::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}
