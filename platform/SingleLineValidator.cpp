#include "SingleLineValidator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <optional>

namespace {
qsizetype firstLineEnd(const QString &text, qsizetype from = 0, qsizetype to = -1)
{
    if (to < 0)
        to = text.size();
    for (qsizetype i = from; i < to; ++i) {
        if (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r'))
            return i;
    }
    return -1;
}

// The clipboard a paste by this event takes its text from, if it is one.
std::optional<QClipboard::Mode> pasteSource(const QEvent &event)
{
    if (event.type() == QEvent::KeyPress &&
        static_cast<const QKeyEvent &>(event).matches(QKeySequence::Paste))
        return QClipboard::Clipboard;
    if (event.type() == QEvent::MouseButtonRelease &&
        static_cast<const QMouseEvent &>(event).button() == Qt::MiddleButton &&
        QGuiApplication::clipboard()->supportsSelection())
        return QClipboard::Selection;
    return std::nullopt;
}
} // namespace

SingleLineValidator::SingleLineValidator(QLineEdit *edit, int maxLength, std::function<void()> onCut)
    : QValidator(edit), m_accepted(edit->text()), m_maxLength(maxLength), m_onCut(std::move(onCut))
{
}

void SingleLineValidator::install(QLineEdit *edit, int maxLength, std::function<void()> onCut)
{
    auto *validator = new SingleLineValidator(edit, maxLength, std::move(onCut));
    edit->setValidator(validator);
    if (maxLength > 0) {
        // One more than the bound, so that the validator still sees a text
        // that was too long and can tell.
        edit->setMaxLength(maxLength + 1);
        edit->installEventFilter(validator);
    }
}

bool SingleLineValidator::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    const std::optional<QClipboard::Mode> source = pasteSource(*event);
    if (!edit || edit->isReadOnly() || !source)
        return false;
    QString pasted = QGuiApplication::clipboard()->text(*source);
    if (pasted.size() <= kLongPaste)
        return false;
    // As Qt pastes: the first line, over the selection from the keyboard, at
    // the cursor (which the press put there) from the middle button, cut to
    // the room the edit's maximum length leaves.
    const QString before = edit->text();
    qsizetype start = edit->cursorPosition(), end = start;
    if (*source == QClipboard::Clipboard && edit->hasSelectedText()) {
        start = edit->selectionStart();
        end = edit->selectionEnd();
    }
    if (const qsizetype lineEnd = firstLineEnd(pasted); lineEnd >= 0)
        pasted.truncate(lineEnd);
    pasted.truncate(std::max<qsizetype>(0, edit->maxLength() - (before.size() - (end - start))));
    edit->setText(before.left(start) + pasted + before.mid(end));
    edit->setCursorPosition(static_cast<int>(std::min(start + pasted.size(), edit->text().size())));
    event->accept();
    return true;
}

QString SingleLineValidator::keepFirstLine(const QString &before, const QString &after, int &cursor)
{
    if (firstLineEnd(after) < 0)
        return after;
    // An insertion ends at the cursor, and what follows it was there before.
    const qsizetype end = std::clamp<qsizetype>(cursor, 0, after.size());
    const qsizetype kept = after.size() - end;
    if (kept <= before.size() && after.mid(end) == before.right(kept)) {
        // It starts where before and after first differ, at the latest
        // where the kept end begins in before.
        const qsizetype limit = std::min(end, before.size() - kept);
        qsizetype begin = 0;
        while (begin < limit && after[begin] == before[begin])
            ++begin;
        const qsizetype cut = firstLineEnd(after, begin, end);
        if (cut >= 0 && firstLineEnd(after, 0, begin) < 0 && firstLineEnd(after, end) < 0) {
            cursor = static_cast<int>(cut);
            return after.left(cut) + after.mid(end);
        }
    }
    const qsizetype cut = firstLineEnd(after);
    cursor = std::min(cursor, static_cast<int>(cut));
    return after.left(cut);
}

QValidator::State SingleLineValidator::validate(QString &input, int &pos) const
{
    input = keepFirstLine(m_accepted, input, pos);
    if (m_maxLength > 0 && input.size() > m_maxLength) {
        input.truncate(m_maxLength);
        pos = std::min(pos, m_maxLength);
        // Told after the edit has finished its change, not from inside it.
        if (m_onCut)
            QMetaObject::invokeMethod(parent(), m_onCut, Qt::QueuedConnection);
    }
    m_accepted = input;
    return Acceptable;
}
