/*
 * Builds the Czech sentence describing the picture and sets it as the widget's accessible
 * description. The edges and the limit come from the view, the ending from the stage. The text
 * functions touch no widget, so a caller builds the text first and then passes it to show.
 */
#include "PictureDescription.h"

#include <QWidget>

namespace {

QString shortened(const std::string &coordinate)
{
    QString text = QString::fromStdString(coordinate);
    // Exactly 40 characters stay whole; from 41 on, the first 40 are kept and an ellipsis follows.
    if (text.size() > PictureDescription::kLongestCoordinate)
        text = text.left(PictureDescription::kLongestCoordinate) + QChar(0x2026);
    return text;
}

QString stageText(PictureDescription::Stage stage, const QString &error)
{
    switch (stage) {
    case PictureDescription::Stage::kDrawing:
        return QStringLiteral("kreslím…");
    case PictureDescription::Stage::kDone:
        return QStringLiteral("hotovo");
    case PictureDescription::Stage::kFailed:
        break;
    }
    return QStringLiteral("chyba: ") + error;
}

} // namespace

QString PictureDescription::text(const ViewFields &view, Stage stage, const QString &error)
{
    const auto &c = view.coordinates;
    // A single arg call fills all six places in one pass, so a "%1" inside the error text stays as
    // it is.
    return QStringLiteral("Levý okraj %1, pravý okraj %2, horní okraj %3, dolní okraj %4, mez iterací %5: %6")
        .arg(shortened(c[ViewFields::kLeft]), shortened(c[ViewFields::kRight]),
             shortened(c[ViewFields::kTop]), shortened(c[ViewFields::kBottom]), QString::number(view.limit),
             stageText(stage, error));
}

QString PictureDescription::orbitText(const ViewFields &view, int percent)
{
    return text(view, Stage::kDrawing) + QStringLiteral(" (referenční dráha %1 %)").arg(percent);
}

void PictureDescription::show(QWidget &picture, const QString &description)
{
    // Qt announces each change itself (QAccessible::DescriptionChanged).
    picture.setAccessibleDescription(description);
}
