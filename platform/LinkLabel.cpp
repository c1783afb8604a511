#include "LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// Degrees of the colour wheel from the link colour to its hover colour.
constexpr int kHoverHueTurn = 60;
constexpr int kGreyHoverLightness = 150;
} // namespace

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    // Only the underline is the label's own; family and size come from the window.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    // From Tab only: a click opens the address and leaves the focus where it is.
    setFocusPolicy(Qt::TabFocus);
    applyColour();
}

void LinkLabel::setAddress(const QUrl &address)
{
    m_address = address;
    setText(captionFor(address));
}

QString LinkLabel::captionFor(const QUrl &address)
{
    QString caption = address.toDisplayString(QUrl::RemoveScheme);
    if (caption.startsWith(QLatin1String("//")))
        caption.remove(0, 2);
    // Also the slash of a bare host, which Qt keeps.
    while (caption.endsWith(QLatin1Char('/')))
        caption.chop(1);
    return caption;
}

QColor LinkLabel::hoverColourFor(const QColor &linkColour)
{
    const QColor hsv = linkColour.toHsv();
    if (hsv.hsvHue() < 0)
        return linkColour.lighter(kGreyHoverLightness);
    const int hue = (hsv.hsvHue() + 360 - kHoverHueTurn) % 360;
    // In whole 8-bit steps, as any colour of the palette.
    return QColor::fromRgba(QColor::fromHsv(hue, hsv.hsvSaturation(), hsv.value(), hsv.alpha()).rgba());
}

void LinkLabel::setHovered(bool hovered)
{
    m_hovered = hovered;
    applyColour();
}

QColor LinkLabel::wantedColour() const
{
    // The link colour is a role the label leaves to its parent and the
    // desktop, so it follows a change of theme.
    const QColor link = palette().color(QPalette::Link);
    return m_hovered ? hoverColourFor(link) : link;
}

void LinkLabel::applyColour()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, wantedColour());
    setPalette(palette);
}

QColor LinkLabel::fontColour() const
{
    return palette().color(QPalette::WindowText);
}

void LinkLabel::activate()
{
    emit clicked();
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit mouseEnter();
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeave();
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    const bool wasPressed = m_pressed;
    m_pressed = false;
    event->accept();
    if (wasPressed && rect().contains(event->position().toPoint()))
        emit clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    const bool activates =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (!activates || event->isAutoRepeat() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    activate();
}

void LinkLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new palette from the desktop brings a new link colour.
    if (event->type() == QEvent::PaletteChange && fontColour() != wantedColour())
        applyColour();
}
