#pragma once

#include <QPointer>
#include <QWidget>

class QWindow;

// A transparent input overlay: it draws nothing itself and reports pointer
// moves, clicks of the primary button, and the moments its area has to be
// painted again because the window system exposed the window. The second
// press of a double-click is not a click.
class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget *parent = nullptr);

signals:
    void mouseMoved(int x, int y);
    void clicked();
    void paintRequested();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_watchedWindow;
    bool m_pressed = false;
};
