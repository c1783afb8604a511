/*
 * Builds the starting view from constants, keeping coordinates as text in the locale's notation.
 */
#include "StartView.h"

#include "text/DecimalSeparator.h"

namespace StartView {

QString coordinateText(ViewFields::Coordinate field)
{
    // Indexed by the Coordinate value, so the order must follow that enum. With a point as
    // separator "0,5" becomes "0.5".
    static const char *const texts[] = {"-2", "0,5", "-1,25", "1,25"};
    QString text = QString::fromLatin1(texts[field]);
    return text.replace(QLatin1Char(','), QString::fromStdString(decimalSeparator()));
}

ViewFields fields()
{
    ViewFields view;
    for (int i = 0; i < ViewFields::kCoordinateCount; ++i)
        view.coordinates[static_cast<std::size_t>(i)] =
            coordinateText(static_cast<ViewFields::Coordinate>(i)).toStdString();
    view.limit = kLimit;
    for (int i = 0; i < ViewFields::kChannelCount; ++i)
        view.scheme[static_cast<std::size_t>(i)] = kScheme[i];
    return view;
}

} // namespace StartView
