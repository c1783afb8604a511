#pragma once

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

// Keeps line ends out of a single-line field: as in the single-line edit of
// the classic desktop, pasting several lines inserts only the first of them.
// A validator sees every change to the text, whatever made it (keys, the
// context menu, the middle button, dropping, input methods, setText), so
// no way in is missed. Position files store the fields as lines; a line end
// in a field would write keys and sections of its own.
class SingleLineValidator : public QValidator {
public:
    // Installs a validator owned by edit. A maxLength above 0 also bounds
    // the text: a longer one (a paste, a drop, setText) is cut at it, and
    // onCut is called once the edit has taken the cut text, so that the
    // user can be told.
    static void install(QLineEdit *edit, int maxLength = 0, std::function<void()> onCut = {});

    State validate(QString &input, int &pos) const override;

    // The text after an insertion into before that gave after with the
    // cursor at its end: the inserted part is cut at its first line end.
    // When after is not such an insertion, the whole text is cut at its
    // first line end. cursor moves with the cut.
    static QString keepFirstLine(const QString &before, const QString &after, int &cursor);

private:
    SingleLineValidator(QLineEdit *edit, int maxLength, std::function<void()> onCut);

    // The text as it was after the last change.
    mutable QString m_accepted;
    int m_maxLength;
    std::function<void()> m_onCut;
};
