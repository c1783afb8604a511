#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QEnterEvent;
class QSinglePointEvent;
class QWindow;

// A transparent input overlay: it draws nothing itself and reports pointer
// moves (the pointer coming onto it is one), clicks of the primary and of
// the secondary button, and the moments its area has to be painted again
// because the window system exposed the window. The second press of a
// primary double-click is not a click; a quick second click of the
// secondary button is one.
// It takes the keyboard focus from Tab only (a click leaves the focus where
// it is) and, while it has it, reports the keys that stand for the pointer
// and its buttons; the keypad's keys count as the main ones.
class ImageOverlay : public QWidget {
    Q_OBJECT
public:
    // How far Shift with an arrow key steps.
    static constexpr int kShiftStep = 10;

    explicit ImageOverlay(QWidget *parent = nullptr);

    // Asked each time the tooltip would show, when the pointer rests; the
    // tooltip shows only when it says true.
    void setToolTipWanted(std::function<bool()> wanted) { m_toolTipWanted = std::move(wanted); }

signals:
    void mouseMoved(int x, int y);
    void clicked();
    void rightClicked();
    void paintRequested();
    // An arrow key: one pixel in its direction, kShiftStep with Shift.
    void stepKeyPressed(int dx, int dy);
    void homeKeyPressed();
    // Enter, keypad Enter or Space, as a click; not repeated while held.
    void activateKeyPressed();
    void backspacePressed();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPoint pixelAt(const QSinglePointEvent *event) const;
    bool reportKey(const QKeyEvent &event);

    QPointer<QWindow> m_watchedWindow;
    std::function<bool()> m_toolTipWanted;
    bool m_pressed = false;
    bool m_rightPressed = false;
};
