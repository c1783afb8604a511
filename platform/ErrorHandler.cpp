#include "ErrorHandler.h"

#include "base/Errors.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace ErrorHandler {

QString titleFor(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle()
{
    return titleFor(QCoreApplication::applicationFilePath());
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

QString visibleText(const QString &message)
{
    constexpr char16_t kControlPictures = 0x2400;
    constexpr char16_t kDeletePicture = 0x2421;
    QString shown;
    shown.reserve(message.size());
    for (const QChar c : message) {
        const char16_t code = c.unicode();
        if (code < 0x20)
            shown += QChar(char16_t(kControlPictures + code));
        else if (code == 0x7F)
            shown += QChar(kDeletePicture);
        else if (code >= 0x80 && code <= 0x9F)
            shown += QStringLiteral("\\x") + QString::number(code, 16).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString shownText(const QString &message)
{
    // The full stop goes by the message's own last character.
    return visibleText(withFullStop(message));
}

void showMessage(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), shownText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    // A quoted text such as "<img src=...>" must not be taken for markup
    // (which would even load files).
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString messageOf(const std::exception &error)
{
    // Our own errors keep their whole text; what() ends at the first NUL.
    if (const auto *own = dynamic_cast<const Error *>(&error)) {
        const std::string &message = own->message();
        return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    }
    return QString::fromUtf8(error.what());
}

void showException(const std::exception &error)
{
    showMessage(messageOf(error));
}

} // namespace ErrorHandler
