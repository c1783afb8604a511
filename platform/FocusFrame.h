#pragma once

#include <QWidget>

// A ring kWidth pixels wide around a widget, just outside it, in the
// highlight colour while the widget has the keyboard focus and invisible
// otherwise. It lies below all its siblings, so it never covers the widget
// or any other control: it shows only where the window's background would,
// and what the widget itself shows is the same with and without the focus.
class FocusFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 2;

    // A child of the target's parent, following the target's geometry.
    explicit FocusFrame(QWidget *target);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followTarget();

    QWidget *m_target;
};
