#include "MainWindowFixture.h"

#include "AboutBox.h"
#include "Bitmap.h"
#include "colour/RuntimeRandom.h"

#include <QApplication>
#include <QTest>

const QStringList kTabChain{
    "defaultsButton",     "limitField",        "leftField",          "rightField",
    "topField",           "bottomField",       "savePositionButton", "loadPositionButton",
    "randomSchemeButton", "redField",          "greenField",         "blueField",
    "drawButton",         "savePictureButton", "aboutButton",        "imageOverlay"};

QString controlWithFocus(const MainWindow &form)
{
    QWidget *widget = QApplication::focusWidget();
    if (widget && qobject_cast<SpinEdit *>(widget->parentWidget()))
        widget = widget->parentWidget();
    return widget && widget->window() == &form ? widget->objectName() : QString();
}

std::unique_ptr<MainWindow> startMainWindow(bool waitForFirstRender)
{
    Q_INIT_RESOURCE(quelvora);
    // The random generator as at program start, whatever the test before left.
    RuntimeRandom::instance().setSeed(0);
    auto form = std::make_unique<MainWindow>();
    // The About box is created hidden right after the main window, and lives on.
    static AboutBox *aboutBox = new AboutBox;
    form->setAboutBox(aboutBox);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    if (waitForFirstRender && !waitUntilIdle(*form))
        return nullptr;
    return form;
}

bool waitUntilIdle(MainWindow &form, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !form.startupTimer->isActive() && !form.isRendering(); }, timeoutMs);
}

QImage bitmapCopy(MainWindow &form)
{
    return form.picture().image().copy();
}

void setView(MainWindow &form, const QString &left, const QString &right, const QString &top,
             const QString &bottom, int limit)
{
    form.leftField->setText(left);
    form.rightField->setText(right);
    form.topField->setText(top);
    form.bottomField->setText(bottom);
    form.limitField->setValue(limit);
}

QStringList fieldTexts(const MainWindow &form)
{
    return {form.leftField->text(),
            form.rightField->text(),
            form.topField->text(),
            form.bottomField->text(),
            QString::number(form.limitField->value()),
            QString::number(form.redField->value()),
            QString::number(form.greenField->value()),
            QString::number(form.blueField->value())};
}
