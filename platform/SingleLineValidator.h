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
    //
    // A bounded edit also takes a paste of more than kLongPaste characters
    // from the keyboard (Ctrl+V, Shift+Insert) or the middle button as one
    // new text, as setText would, rather than through Qt's insertion: Qt 6.4
    // copies the inserted text once for each of its characters (for the
    // undo steps), so that 20,000 characters held the window's thread for
    // seconds under AddressSanitizer. Undo does not reach back past such a
    // paste. Other ways in (the context menu, a drop) still insert, and the
    // edit's own maximum length, one above the bound, keeps them to about
    // 20,000 copies of 20,000 characters.
    static void install(QLineEdit *edit, int maxLength = 0, std::function<void()> onCut = {});

    static constexpr int kLongPaste = 1000;

    State validate(QString &input, int &pos) const override;

    // The text after an insertion into before that gave after with the
    // cursor at its end: the inserted part is cut at its first line end.
    // When after is not such an insertion, the whole text is cut at its
    // first line end. cursor moves with the cut.
    static QString keepFirstLine(const QString &before, const QString &after, int &cursor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SingleLineValidator(QLineEdit *edit, int maxLength, std::function<void()> onCut);

    // The text as it was after the last change.
    mutable QString m_accepted;
    int m_maxLength;
    std::function<void()> m_onCut;
};
