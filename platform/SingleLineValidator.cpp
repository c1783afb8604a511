#include "SingleLineValidator.h"

#include <QLineEdit>

#include <algorithm>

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
} // namespace

SingleLineValidator::SingleLineValidator(QLineEdit *edit, int maxLength, std::function<void()> onCut)
    : QValidator(edit), m_accepted(edit->text()), m_maxLength(maxLength), m_onCut(std::move(onCut))
{
}

void SingleLineValidator::install(QLineEdit *edit, int maxLength, std::function<void()> onCut)
{
    edit->setValidator(new SingleLineValidator(edit, maxLength, std::move(onCut)));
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
