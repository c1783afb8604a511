/*
 * Gives the main window's controls the names that assistive software reads out: fixed Czech texts,
 * except for the colour fields, whose names are built from their captions. The form must be set up
 * before the call, since its widgets are used at once.
 */
#include "AccessibleNames.h"

#include "ui_MainWindow.h"

void AccessibleNames::install(const Ui::MainWindow &form)
{
    form.leftField->setAccessibleName(QStringLiteral("Levý okraj, reálná část"));
    form.rightField->setAccessibleName(QStringLiteral("Pravý okraj, reálná část"));
    form.topField->setAccessibleName(QStringLiteral("Horní okraj, imaginární část"));
    form.bottomField->setAccessibleName(QStringLiteral("Dolní okraj, imaginární část"));
    form.limitField->setFieldName(QStringLiteral("Mez iterací"));

    // A caption such as "Červená" names the channel: the field is its
    // component, the shape beside it a sample of its colour.
    const struct {
        SpinEdit *field;
        const QLabel *caption;
        Shape *swatch;
        const char *sampleName;
    } channels[] = {
        {form.redField, form.redCaption, form.redSwatch, "Ukázka červené"},
        {form.greenField, form.greenCaption, form.greenSwatch, "Ukázka zelené"},
        {form.blueField, form.blueCaption, form.blueSwatch, "Ukázka modré"},
    };
    for (const auto &channel : channels) {
        // The caption is read once, here: "Červená" gives "Červená složka". Its text must
        // therefore be set before this call, and a later change to it does not alter the string
        // passed on.
        channel.field->setFieldName(channel.caption->text() + QStringLiteral(" složka"));
        channel.swatch->setAccessibleName(QString::fromUtf8(channel.sampleName));
    }

    form.imageOverlay->setAccessibleName(QString::fromUtf8(kPictureName));
}
