#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// Keeps line ends out of a single-line field: as in the single-line edit of
// the classic desktop, pasting several lines inserts only the first of them.
// A validator sees every change to the text, whatever made it (keys, the
// context menu, the middle button, dropping, input methods, setText), so
// no way in is missed. Position files store the fields as lines; a line end
// in a field would write keys and sections of its own.
class SingleLineValidator : public QValidator {
public:
    // Installs a validator owned by edit.
    static void install(QLineEdit *edit);

    State validate(QString &input, int &pos) const override;

    // The text after an insertion into before that gave after with the
    // cursor at its end: the inserted part is cut at its first line end.
    // When after is not such an insertion, the whole text is cut at its
    // first line end. cursor moves with the cut.
    static QString keepFirstLine(const QString &before, const QString &after, int &cursor);

private:
    explicit SingleLineValidator(QLineEdit *edit);

    // The text as it was after the last change.
    mutable QString m_accepted;
};
