/*
 * Lets the user type or step an integer in a line edit, whose text is the only place the value is
 * kept. Buttons and arrow keys both go through stepBy, which reads the text, adds to it and writes
 * it back by setValue. Changes of the text, typed or written, are announced through textChanged.
 * An event filter sees keys before the edit does and corrects an out-of-range value when the focus
 * leaves.
 */
#include "SpinEdit.h"

#include "SingleLineValidator.h"
#include "numeric/Add32.h"
#include "text/DecimalSeparator.h"
#include "text/IntegerText.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {
constexpr int kButtonWidth = 15;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

QToolButton *makeStepButton(QWidget *parent, const char *name, const QString &spokenName, Qt::ArrowType arrow)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(spokenName);
    button->setArrowType(arrow);
    // A held button keeps emitting clicked, so it steps after 400 ms and then every 100 ms.
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatDelayMs);
    button->setAutoRepeatInterval(kRepeatIntervalMs);
    // Clicking a button must not take the focus away from the text, or every
    // click would count as leaving the field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

SpinEdit::SpinEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)),
      m_up(makeStepButton(this, "up", QStringLiteral("Zvýšit"), Qt::UpArrow)),
      m_down(makeStepButton(this, "down", QStringLiteral("Snížit"), Qt::DownArrow))
{
    m_edit->setObjectName(QStringLiteral("edit"));
    SingleLineValidator::install(m_edit);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);

    connect(m_edit, &QLineEdit::textChanged, this, &SpinEdit::changed);
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        QAccessibleValueChangeEvent event(this, value());
        QAccessible::updateAccessibility(&event);
    });
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void SpinEdit::setFieldName(const QString &name)
{
    setAccessibleName(name);
    m_edit->setAccessibleName(name);
}

std::int32_t SpinEdit::value() const
{
    // The fallback holds without bounds too: with both set to 5, a text that is not an integer
    // reads as 5.
    return IntegerText::parse(m_edit->text().toStdString()).value_or(m_minValue);
}

void SpinEdit::setValue(std::int32_t value)
{
    m_edit->setText(QString::number(clamped(value)));
}

QSize SpinEdit::sizeHint() const
{
    const QSize edit = m_edit->sizeHint();
    return {edit.width() + kButtonWidth, edit.height()};
}

std::int32_t SpinEdit::clamped(std::int32_t value) const
{
    // Equal bounds switch clamping off. Otherwise the maximum is applied last: with minimum 10 and
    // maximum 5, 7 becomes 10 and then 5.
    if (m_minValue == m_maxValue)
        return value;
    // A maximum below the minimum gives the maximum, without std::clamp's precondition.
    return std::min(std::max(value, m_minValue), m_maxValue);
}

void SpinEdit::stepBy(std::int32_t delta)
{
    // The wrap comes before the clamp: in a field of 0..100 holding 2147483647, a step up gives
    // -2147483648, which setValue writes as 0.
    setValue(add32(value(), delta));
}

bool SpinEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress && filterKey(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::FocusOut) {
            // Opening a context menu or switching to another program does not
            // leave the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                const std::int32_t typed = value();
                const std::int32_t allowed = clamped(typed);
                // The text is rewritten only when its value is out of bounds: in 0..100, 250
                // becomes 100, while 50 stays as typed.
                if (allowed != typed)
                    setValue(allowed);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key has been dealt with here and must not reach the text.
bool SpinEdit::filterKey(const QKeyEvent *event)
{
    // Tested before the modifiers, so Ctrl+Up steps as well.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // Keys such as Backspace carry no printable text and must reach the edit; none_of is also true
    // of an empty text.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); }))
        return false;
    if (text == QString::fromStdString(decimalSeparator()))
        return false;
    // Judges the characters, not their order: 1-2 can be typed, and value() has to make sense of
    // it.
    const bool allowed = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
               c == QLatin1Char('-');
    });
    if (allowed)
        return false;
    QApplication::beep();
    return true;
}

void SpinEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int editWidth = std::max(0, width() - kButtonWidth);
    // With an odd height the lower button gets the extra pixel: 21 splits into 10 and 11.
    const int upHeight = height() / 2;
    m_edit->setGeometry(0, 0, editWidth, height());
    m_up->setGeometry(editWidth, 0, width() - editWidth, upHeight);
    m_down->setGeometry(editWidth, upHeight, width() - editWidth, height() - upHeight);
}
