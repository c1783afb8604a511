/*
 * Fills a rounded rectangle with the stored colour and repaints when that colour is set.
 */
#include "Shape.h"

#include <QPainter>

Shape::Shape(QWidget *parent) : QWidget(parent) {}

void Shape::setBrushColour(const QColor &colour)
{
    m_brush = colour;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_brush);
    const qreal radius = std::min(width(), height()) / 4.0;
    // Half a pixel in, the one-pixel outline stays whole within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
