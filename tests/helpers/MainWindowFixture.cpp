#include "MainWindowFixture.h"

#include "Bitmap.h"
#include "RuntimeRandom.h"
#include "Unit2.h"

#include <QTest>

std::unique_ptr<TForm1> startMainWindow(bool waitForFirstRender)
{
    Q_INIT_RESOURCE(quelvora);
    // The shared state as at program start, whatever the test before left.
    Rendering = false;
    MaxIter = 0;
    MouseX = 0;
    MouseY = 0;
    RuntimeRandom::instance().setSeed(0);
    auto form = std::make_unique<TForm1>();
    // The About box is created hidden right after the main window, and lives on.
    static TAboutBox *aboutBox = new TAboutBox;
    Q_UNUSED(aboutBox);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    if (waitForFirstRender && !waitUntilIdle(*form))
        return nullptr;
    return form;
}

bool waitUntilIdle(TForm1 &form, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !form.Timer1->isActive() && !Rendering; }, timeoutMs);
}

QImage bitmapCopy()
{
    return FractalBitmap->image().copy();
}

void setView(TForm1 &form, const QString &left, const QString &right, const QString &top,
             const QString &bottom, int maxIter)
{
    form.Edit1->setText(left);
    form.Edit2->setText(right);
    form.Edit3->setText(top);
    form.Edit4->setText(bottom);
    form.SpinEdit1->setValue(maxIter);
}

QStringList fieldTexts(const TForm1 &form)
{
    return {form.Edit1->text(),
            form.Edit2->text(),
            form.Edit3->text(),
            form.Edit4->text(),
            QString::number(form.SpinEdit1->value()),
            QString::number(form.SpinEdit2->value()),
            QString::number(form.SpinEdit3->value()),
            QString::number(form.SpinEdit4->value())};
}
