#include "AccessibleNames.h"

#include "MainWindow.h"

void AccessibleNames::install(MainWindow &window)
{
    window.leftField->setAccessibleName(QStringLiteral("Levý okraj, reálná část"));
    window.rightField->setAccessibleName(QStringLiteral("Pravý okraj, reálná část"));
    window.topField->setAccessibleName(QStringLiteral("Horní okraj, imaginární část"));
    window.bottomField->setAccessibleName(QStringLiteral("Dolní okraj, imaginární část"));
    window.limitField->setFieldName(QStringLiteral("Mez iterací"));

    // A caption such as "Červená" names the channel: the field is its
    // component, the shape beside it a sample of its colour.
    const struct {
        SpinEdit *field;
        const QLabel *caption;
        Shape *swatch;
        const char *sampleName;
    } channels[] = {
        {window.redField, window.redCaption, window.redSwatch, "Ukázka červené"},
        {window.greenField, window.greenCaption, window.greenSwatch, "Ukázka zelené"},
        {window.blueField, window.blueCaption, window.blueSwatch, "Ukázka modré"},
    };
    for (const auto &channel : channels) {
        channel.field->setFieldName(channel.caption->text() + QStringLiteral(" složka"));
        channel.swatch->setAccessibleName(QString::fromUtf8(channel.sampleName));
    }

    window.imageOverlay->setAccessibleName(QString::fromUtf8(kPictureName));
}
