#include "LinkLabel.h"

#include <QMouseEvent>

const QColor LinkLabel::kNormalColour(0, 0, 255);
const QColor LinkLabel::kHoverColour(0, 255, 255);

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    // Only the underline is the label's own; family and size come from the window.
    QFont underlined;
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setFontColour(kNormalColour);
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

void LinkLabel::setFontColour(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

QColor LinkLabel::fontColour() const
{
    return palette().color(QPalette::WindowText);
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
