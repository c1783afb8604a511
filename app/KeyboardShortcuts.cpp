#include "KeyboardShortcuts.h"

#include "ErrorHandler.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

using Commands = KeyboardShortcuts::Commands;

struct Shortcut {
    QKeyCombination key;
    // The desktop's standard key for the same command, whose own keys work
    // too; UnknownKey where there is none.
    QKeySequence::StandardKey standard;
    const char *action;
    std::function<void()> Commands::*command;
};

// The key of each is the same on every desktop: some desktops' standard keys
// have none for saving under another name or for quitting.
const Shortcut kShortcuts[] = {
    {Qt::CTRL | Qt::Key_S, QKeySequence::Save, "save the position", &Commands::savePosition},
    {Qt::CTRL | Qt::Key_O, QKeySequence::Open, "load a position", &Commands::loadPosition},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_S, QKeySequence::SaveAs, "save the picture", &Commands::savePicture},
    {QKeyCombination(Qt::Key_F5), QKeySequence::Refresh, "draw the view in the fields", &Commands::draw},
    {QKeyCombination(Qt::Key_F1), QKeySequence::HelpContents, "show the About box", &Commands::about},
    {Qt::CTRL | Qt::Key_Q, QKeySequence::Quit, "quit, as closing the window does", &Commands::quit},
};

// The keys that are not shortcuts of the window: those of its history, of
// the focused field or button, of the picture and of the About box.
const char *const kOtherKeys[][2] = {
    {"Alt+Left, Alt+Right", "back and forward through the views drawn"},
    {"Enter", "in a field: draw; on a button: press it"},
    {"Tab", "the next control, from the defaults button; the picture is the last"},
    {"Shift+Tab", "the control before; from the start, the picture"},
    {"arrows", "on the picture: move the square by 1 pixel"},
    {"Shift+arrows", "on the picture: move the square by 10 pixels"},
    {"Home", "on the picture: the square to the centre"},
    {"Enter, Space", "on the picture: zoom into the square"},
    {"Backspace", "on the picture: back, as Alt+Left"},
    {"Esc", "cancel a file dialog; nothing in the About box"},
};

QString helpLine(const QString &keys, const char *action)
{
    return QStringLiteral("  %1%2\n").arg(keys, -22).arg(QString::fromLatin1(action));
}

} // namespace

void KeyboardShortcuts::install(QWidget &window, const Commands &commands)
{
    for (const Shortcut &entry : kShortcuts) {
        QList<QKeySequence> keys{QKeySequence(entry.key)};
        for (const QKeySequence &key : QKeySequence::keyBindings(entry.standard))
            if (!keys.contains(key))
                keys.append(key);
        auto *shortcut = new QShortcut(&window);
        shortcut->setKeys(keys);
        QObject::connect(shortcut, &QShortcut::activated, shortcut,
                         [command = commands.*entry.command] { guarded(command); });
    }
}

QString KeyboardShortcuts::helpText()
{
    QString text = QStringLiteral("Keys:\n");
    for (const Shortcut &entry : kShortcuts)
        text += helpLine(QKeySequence(entry.key).toString(QKeySequence::PortableText), entry.action);
    for (const auto &[keys, action] : kOtherKeys)
        text += helpLine(QString::fromLatin1(keys), action);
    return text;
}
