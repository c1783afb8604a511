#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QWindow;

// A transparent input overlay: it draws nothing itself and reports pointer
// moves, clicks of the primary and of the secondary button, and the moments
// its area has to be painted again because the window system exposed the
// window. The second press of a primary double-click is not a click; a
// quick second click of the secondary button is one.
class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget *parent = nullptr);

    // Asked each time the tooltip would show, when the pointer rests; the
    // tooltip shows only when it says true.
    void setToolTipWanted(std::function<bool()> wanted) { m_toolTipWanted = std::move(wanted); }

signals:
    void mouseMoved(int x, int y);
    void clicked();
    void rightClicked();
    void paintRequested();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPoint pixelAt(const QMouseEvent *event) const;

    QPointer<QWindow> m_watchedWindow;
    std::function<bool()> m_toolTipWanted;
    bool m_pressed = false;
    bool m_rightPressed = false;
};
