#include "LocaleSettings.h"

#include "DecimalSeparator.h"

#include <QLocale>

void readDecimalSeparatorFromLocale()
{
    const QString separator = QLocale::system().decimalPoint();
    setDecimalSeparator(separator.isEmpty() ? std::string(".") : separator.toStdString());
}
