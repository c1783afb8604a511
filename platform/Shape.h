#pragma once

#include <QColor>
#include <QWidget>

// A filled rounded rectangle with a one-pixel black outline.
class Shape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor brushColour READ brushColour WRITE setBrushColour)
public:
    explicit Shape(QWidget *parent = nullptr);

    QColor brushColour() const { return m_brush; }
    void setBrushColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush = Qt::white;
};
