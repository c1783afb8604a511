/*
 * Two separate start-up steps that take the system locale, one for the number texts and one for
 * Qt's own; the second needs the application object to exist.
 */
#include "LocaleSettings.h"

#include "text/DecimalSeparator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void readDecimalSeparatorFromLocale()
{
    const QString separator = QLocale::system().decimalPoint();
    setDecimalSeparator(separator.isEmpty() ? std::string(".") : separator.toStdString());
}

void installToolkitTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    // installTranslator() does not take ownership, so a loaded translator lives as the
    // application's child, while one that found no file is deleted here.
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
