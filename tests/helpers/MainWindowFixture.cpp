/*
 * Runs a real main window for tests and reads or sets its state. startMainWindow resets the shared
 * random generator, shows the window and waits through waitUntilIdle; the other functions then
 * work on that window. Controls are reached through a WindowControls built anew on each call, so
 * nothing is cached between calls.
 */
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
    // The focus inside a spin field belongs to a child whose parent is the SpinEdit, so the step
    // up to the parent yields the name listed in kTabChain.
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
    // A null result means that the window was not exposed or not idle in time; the unique_ptr has
    // then already destroyed it.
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
    // Both conditions are needed: before the start-up timer fires no render runs yet, so
    // isRendering() alone would report idle too early. qWaitFor keeps processing events meanwhile,
    // which lets the timer fire.
    return QTest::qWaitFor([&] { return !form.startupTimer->isActive() && !form.isRendering(); }, timeoutMs);
}

QImage bitmapCopy(const MainWindow &form)
{
    // A deep copy, so that later drawing into the window's picture cannot change it.
    return form.picture().image().copy();
}

Bitmap &writablePicture(MainWindow &form)
{
    return const_cast<Bitmap &>(form.picture());
}

void setView(MainWindow &form, const QString &left, const QString &right, const QString &top,
             const QString &bottom, int limit)
{
    const WindowControls ui(form);
    ui.leftField->setText(left);
    ui.rightField->setText(right);
    ui.topField->setText(top);
    ui.bottomField->setText(bottom);
    ui.limitField->setValue(limit);
}

QStringList fieldTexts(const MainWindow &form)
{
    const WindowControls ui(form);
    // QString::number ignores the locale, so the numbers carry no group separators.
    return {ui.leftField->text(),
            ui.rightField->text(),
            ui.topField->text(),
            ui.bottomField->text(),
            QString::number(ui.limitField->value()),
            QString::number(ui.redField->value()),
            QString::number(ui.greenField->value()),
            QString::number(ui.blueField->value())};
}
