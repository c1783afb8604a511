// The selection square that follows the pointer and the zoom by click.
#include "Bitmap.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"

#include <QEnterEvent>
#include <QExposeEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Reads the text with the separator in force now. The field must hold a valid number, since
// value() on an empty result fails.
long double valueOf(const QLineEdit *edit)
{
    return NumberText::parse(edit->text().toStdString(), decimalSeparator()).value();
}

// Takes the view from the fields, not from the window's own state, so a reference picture made
// from it also checks that the texts describe what was drawn. The order is left, right, top,
// bottom.
ReferenceView viewOf(const MainWindow &form)
{
    const WindowControls ui(form);
    return {valueOf(ui.leftField), valueOf(ui.rightField), valueOf(ui.topField), valueOf(ui.bottomField),
            ui.limitField->value()};
}

// Returns the raw texts in the same order as viewOf. It does no parsing and therefore also works
// while a field holds bad text.
QStringList textsOf(const MainWindow &form)
{
    const WindowControls ui(form);
    return {ui.leftField->text(), ui.rightField->text(), ui.topField->text(), ui.bottomField->text()};
}

// The position is relative to the image overlay and goes straight to that widget. Tests about how
// the pointer enters use the window handle instead.
void movePointer(MainWindow &form, int x, int y)
{
    const WindowControls ui(form);
    QTest::mouseMove(ui.imageOverlay, QPoint(x, y));
}

// Moves first, so the recorded pointer position and the square are already at the point when the
// button goes down.
void clickAt(MainWindow &form, int x, int y)
{
    const WindowControls ui(form);
    movePointer(form, x, y);
    QTest::mouseClick(ui.imageOverlay, Qt::LeftButton, {}, QPoint(x, y));
}

// Reads what is on display, which can include the square; bitmapCopy gives the picture that the
// square must not touch.
QRgb canvasPixel(const MainWindow &form, int x, int y)
{
    const WindowControls ui(form);
    return ui.displaySurface->canvas().pixel(x, y);
}

} // namespace

class ZoomTest : public QObject {
    Q_OBJECT

private slots:
    // The separator is global, and the expected texts below are written with commas.
    void init() { setDecimalSeparator(","); }

    void clickZoomsIntoTheSquare_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QStringList>("texts");
        // The start view is 2.5 wide over 600 pixels. Pixel 300 lies at -2 + 300 * 2.5 / 600 =
        // -0.75, and 49 pixels to either side are 0.2041667, which gives -0.9541667 to -0.5458333.
        QTest::newRow("centre") << QPoint(300, 300)
                                << QStringList{"-0,954166666666667", "-0,545833333333333",
                                               "-0,204166666666667", "0,204166666666667"};
        // The new view is not held inside the old one: around pixel 0, at -2, its left edge lies
        // beyond the image at -2.2041667.
        QTest::newRow("left edge") << QPoint(0, 300)
                                   << QStringList{"-2,20416666666667", "-1,79583333333333",
                                                  "-0,204166666666667", "0,204166666666667"};
    }
    void clickZoomsIntoTheSquare()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QStringList, texts);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        clickAt(*form, pointer.x(), pointer.y());
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(textsOf(*form), texts);
        // A zoom raises the limit by 10, from 30 to 40, both in the field and in the render.
        QCOMPARE(ui.limitField->value(), 40);
        QCOMPARE(form->renderLimit(), 40);
        // The point (-1, -1) stands for no difference between the picture and the reference.
        QCOMPARE(firstDifference(bitmapCopy(*form), viewOf(*form)), QPoint(-1, -1));
    }

    void doubleClickZoomsOnce()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // One step per pixel: the first click's render ends long before the
        // second press, which would find the window idle.
        ui.limitField->setValue(1);
        // Draws with the low limit first, so that the zoom starts from a finished picture at limit
        // 1.
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        movePointer(*form, 300, 300);
        // Through the window, so the toolkit tells the double-click from two clicks.
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                           ui.imageOverlay->mapTo(form.get(), QPoint(300, 300)));
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(textsOf(*form), (QStringList{"-0,954166666666667", "-0,545833333333333",
                                              "-0,204166666666667", "0,204166666666667"}));
        // One zoom takes the limit from 1 to 11; a second one would have left 21.
        QCOMPARE(ui.limitField->value(), 11);
        QCOMPARE(firstDifference(bitmapCopy(*form), viewOf(*form)), QPoint(-1, -1));
    }

    void squareFollowsThePointerOnTheDisplayOnly()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        // Taken before the pointer moves, as the reference for pixels that must stay or come back.
        const QImage image = bitmapCopy(*form);
        movePointer(*form, 100, 120);
        QCOMPARE(form->pointer().x(), 100);
        QCOMPARE(form->pointer().y(), 120);
        const QRgb white = qRgb(255, 255, 255);
        // Outline columns cx-49 and cx+48, rows cy-49 and cy+48.
        for (const QPoint &p :
             {QPoint(51, 71), QPoint(148, 71), QPoint(51, 168), QPoint(148, 168), QPoint(100, 71)})
            QCOMPARE(canvasPixel(*form, p.x(), p.y()), white);
        // With the pointer at (100, 120) the outline runs along columns 51 and 148 and rows 71 and
        // 168. These points lie one pixel outside each side, plus the centre, so the outline must
        // be one pixel thick and unfilled.
        for (const QPoint &p :
             {QPoint(50, 100), QPoint(149, 100), QPoint(100, 70), QPoint(100, 169), QPoint(100, 120)})
            QCOMPARE(canvasPixel(*form, p.x(), p.y()), image.pixel(p));
        QCOMPARE(bitmapCopy(*form), image);

        // The next move erases the old square; one at the corner is clipped.
        movePointer(*form, 5, 590);
        QCOMPARE(canvasPixel(*form, 51, 71), image.pixel(51, 71));
        // Around (5, 590) the right column is 5 + 48 = 53 and the top row 590 - 49 = 541. The left
        // column and the bottom row fall outside the image.
        QCOMPARE(canvasPixel(*form, 53, 590), white);
        QCOMPARE(canvasPixel(*form, 20, 541), white);
        QCOMPARE(bitmapCopy(*form), image);
    }

    void duringARenderOnlyThePositionIsRecorded()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QImage canvasBefore, canvasAfter;
        QStringList textsAfterClick;
        // No event loop runs between this line and startupTimerFired, so the callback gets its
        // turn when the render processes events, which is the moment to be tested.
        QTimer::singleShot(0, form.get(), [&] {
            // copy() makes a deep copy, so later painting on the canvas cannot alter the snapshot.
            canvasBefore = ui.displaySurface->canvas().copy();
            movePointer(*form, 400, 400);
            QTest::mouseClick(ui.imageOverlay, Qt::LeftButton, {}, QPoint(400, 400));
            canvasAfter = ui.displaySurface->canvas().copy();
            textsAfterClick = textsOf(*form);
        });
        form->startupTimerFired();
        QCOMPARE(form->pointer().x(), 400);
        QCOMPARE(form->pointer().y(), 400);
        QCOMPARE(canvasAfter, canvasBefore);
        // The click during the render must not zoom: the texts and the limit are still those of
        // the start view.
        QCOMPARE(textsAfterClick, (QStringList{"-2", "0,5", "-1,25", "1,25"}));
        QCOMPARE(ui.limitField->value(), 30);
    }

    void thePointerComingInIsRecorded_data()
    {
        // Where the pointer was in the window before, and whether it comes
        // onto the image by a move or shows up there without one (a window
        // over the image closed under it).
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("moves");
        QTest::newRow("a jump from a button") << "savePositionButton" << true;
        QTest::newRow("a jump from the window's margin") << "" << true;
        QTest::newRow("there without a move") << "" << false;
    }
    void thePointerComingInIsRecorded()
    {
        QFETCH(QString, from);
        QFETCH(bool, moves);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QPoint target(300, 300);
        const QPoint targetInWindow = ui.imageOverlay->mapTo(form.get(), target);
        // The window's last pixel stands for the margin; the childAt check below confirms that no
        // child widget lies there.
        QPoint start(form->width() - 1, form->height() - 1);
        if (!from.isEmpty()) {
            auto *control = form->findChild<QWidget *>(from);
            QVERIFY(control);
            start = control->mapTo(form.get(), control->rect().center());
        }
        // Places the pointer away from the image first, so that the next event brings it in with a
        // single jump.
        QTest::mouseMove(form->windowHandle(), start);
        QCOMPARE(form->childAt(start), from.isEmpty() ? nullptr : form->findChild<QWidget *>(from));
        if (moves) {
            // Through the window, as the window system delivers it.
            QTest::mouseMove(form->windowHandle(), targetInWindow);
        } else {
            // The same point in three coordinate systems: the overlay, the window and the screen.
            // No move event follows, so entering alone has to record the position.
            QEnterEvent enter(target, targetInWindow, ui.imageOverlay->mapToGlobal(QPointF(target)));
            QCoreApplication::sendEvent(ui.imageOverlay, &enter);
        }
        QCOMPARE(form->pointer(), target);
        QCOMPARE(canvasPixel(*form, 251, 251), qRgb(255, 255, 255));
        QCOMPARE(canvasPixel(*form, 348, 348), qRgb(255, 255, 255));
        // Clicks without a move onto the overlay first, unlike clickAt, so the zoom depends on the
        // position recorded on entry.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, targetInWindow);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(textsOf(*form), (QStringList{"-0,954166666666667", "-0,545833333333333",
                                              "-0,204166666666667", "0,204166666666667"}));
    }

    void exposeRepaintsImageAndSquare()
    {
        auto form = startMainWindow(false);
        QVERIFY(form);
        // Move during the first render: recorded, not drawn.
        QTimer::singleShot(0, form.get(), [&] { movePointer(*form, 300, 200); });
        QVERIFY(waitUntilIdle(*form));
        // Column 300 - 49 = 251 and row 200 - 49 = 151 would be the square's corner; the display
        // still shows the picture there.
        QCOMPARE(canvasPixel(*form, 251, 151), bitmapCopy(*form).pixel(251, 151));

        QExposeEvent expose(QRegion(0, 0, 805, 602));
        // Repainting has to draw the square from the recorded position, as the pointer has not
        // moved since the render.
        QCoreApplication::sendEvent(form->windowHandle(), &expose);
        QCOMPARE(canvasPixel(*form, 251, 151), qRgb(255, 255, 255));
        QCOMPARE(canvasPixel(*form, 348, 248), qRgb(255, 255, 255));
    }

    void badTextChangesNothing()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // The point after a complete number makes the text invalid while the comma is the
        // separator.
        ui.topField->setText("-1,25.");
        const QImage image = bitmapCopy(*form);
        const QStringList texts = textsOf(*form);
        QString shown;
        // Set up before the click, so that it is ready to answer the error box whenever that
        // opens.
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); });
        clickAt(*form, 300, 300);
        QTRY_VERIFY(driver.fired());
        QCOMPARE(shown, QStringLiteral("'-1,25.' is not a valid floating point value."));
        QCOMPARE(textsOf(*form), texts);
        QCOMPARE(ui.limitField->value(), 30);
        QCOMPARE(form->renderLimit(), 30);
        QCOMPARE(bitmapCopy(*form), image);
        QVERIFY(!form->isRendering());
    }

    void deepZoomKeepsValidTexts()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        bool errorShown = false;
        // A point on the boundary near the seahorse valley keeps detail in view.
        const QPoint pointer(340, 310);
        // Each click keeps 98 of 600 pixels, so after 15 clicks the width has gone from 2.5 to
        // about 4e-12, and the limit from 30 to 180.
        for (int click = 1; click <= 15; ++click) {
            ModalDriver driver([&](QWidget *box) { errorShown = !acceptErrorBox(box).isEmpty(); });
            clickAt(*form, pointer.x(), pointer.y());
            QVERIFY(waitUntilIdle(*form));
            QVERIFY2(!errorShown, qPrintable(QString("click %1").arg(click)));
            QCOMPARE(form->renderLimit(), 30 + 10 * click);
            for (const QString &text : textsOf(*form)) {
                const auto value = NumberText::parse(text.toStdString(), ",");
                QVERIFY2(value, qPrintable(text));
                // Parsing and formatting must give back the same text, so what the fields show is
                // exactly what a later click computes with.
                QCOMPARE(QString::fromStdString(NumberText::format(*value, ",")), text);
            }
            const ReferenceView view = viewOf(*form);
            // At this depth neighbouring edges differ in their last digits only; rounding must not
            // make them equal or swap them.
            QVERIFY(view.right > view.left && view.bottom > view.top);
        }
        QCOMPARE(firstDifference(bitmapCopy(*form), viewOf(*form)), QPoint(-1, -1));
    }
};

QTEST_MAIN(ZoomTest)
#include "tst_zoom.moc"
