#pragma once

#include <cstdint>

#include <QWidget>

class QLineEdit;
class QToolButton;

// Integer field with up and down buttons. The text is the value: reading it
// never clamps, and anything that is not an integer reads as the minimum.
// Values written by the program, by a step or left behind when the focus
// moves on are kept within minValue..maxValue, unless the two are equal, in
// which case the field has no bounds.
class SpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY changed)

public:
    explicit SpinEdit(QWidget *parent = nullptr);

    std::int32_t minValue() const { return m_minValue; }
    std::int32_t maxValue() const { return m_maxValue; }
    void setMinValue(std::int32_t value) { m_minValue = value; }
    void setMaxValue(std::int32_t value) { m_maxValue = value; }

    std::int32_t value() const;
    void setValue(std::int32_t value);
    // As the arrow buttons and keys do: stepping past either end of the
    // 32-bit range wraps round.
    void stepBy(std::int32_t delta);

    // Names the field for screen readers: the spin button and the text in
    // it, which is what holds the keyboard focus.
    void setFieldName(const QString &name);

    QLineEdit *lineEdit() const { return m_edit; }

    QSize sizeHint() const override;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::int32_t clamped(std::int32_t value) const;
    bool filterKey(const QKeyEvent *event);

    std::int32_t m_minValue = 0;
    std::int32_t m_maxValue = 0;
    QLineEdit *m_edit;
    QToolButton *m_up;
    QToolButton *m_down;
};
