// The main window end to end: start-up render, the draw, defaults and
// random-scheme commands, errors, nested renders and closing.
#include "Bitmap.h"
#include "LocaleSettings.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "colour/RuntimeRandom.h"
#include "text/DecimalSeparator.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <map>
#include <optional>

namespace {

// The text of an edit or spin field; empty for anything else.
QString contentsOf(const QWidget *control)
{
    // A spin field is not itself a line edit, so it fails this cast and is read through its inner
    // editor below. That gives the text as shown rather than the numeric value.
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *spin = qobject_cast<const SpinEdit *>(control))
        return spin->lineEdit()->text();
    return QString();
}

} // namespace

// QtTest runs the private slots as tests and calls a slot once per row when a twin ending in _data
// supplies rows. Each test starts its own window, fills the fields, triggers a render and compares
// the bitmap with an independently computed reference. Renders run inside the click or timer call
// that starts them and process events on the way. Tests that need something to happen mid-render
// therefore queue a timer first and start the render afterwards.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. The separator is global and outlives a window, so
    // without this reset the full stop row below would leak into later tests that type commas.
    void init() { setDecimalSeparator(","); }

    void startupRendersDefaultViewOnCommaLocale()
    {
        // The test environment runs under a Czech locale.
        readDecimalSeparatorFromLocale();
        // Reading the locale has just replaced the value set by init(). If the environment's
        // locale did not use a comma, the test stops here instead of failing later on the field
        // texts.
        QCOMPARE(QString::fromStdString(decimalSeparator()), QStringLiteral(","));
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quelvora v 1.2"));
        QCOMPARE(ui.rightField->text(), QStringLiteral("0,5"));
        QCOMPARE(form->renderLimit(), 30);
        const QImage image = bitmapCopy(*form);
        QCOMPARE(image.size(), QSize(600, 600));
        QCOMPARE(image.pixel(0, 0), qRgb(0, 255, 255));
        // With 2.5 units across 600 pixels, column 480 is -2 + 480 * 2.5 / 600 = 0 and row 300 is
        // -1.25 + 300 * 2.5 / 600 = 0. The origin never escapes, so it gets the inside colour,
        // black.
        QCOMPARE(image.pixel(480, 300), qRgb(0, 0, 0));
        // The reference takes left, right, top, bottom and limit, optionally followed by red,
        // green and blue. The point (-1, -1) lies outside the image and stands for no difference
        // found.
        QCOMPARE(firstDifference(image, {-2, 0.5L, -1.25L, 1.25L, 30}), QPoint(-1, -1));
        // The display shows the whole image, last column and row included.
        QCOMPARE(ui.displaySurface->canvas().copy(0, 0, 600, 600), image);
    }

    void defaultTextsFollowTheLocaleSeparator_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("comma") << "," << QStringList{"-2", "0,5", "-1,25", "1,25"};
        QTest::newRow("full stop") << "." << QStringList{"-2", "0.5", "-1.25", "1.25"};
    }
    void defaultTextsFollowTheLocaleSeparator()
    {
        QFETCH(QString, separator);
        QFETCH(QStringList, texts);
        // Must come before the window starts, because the default texts are written and parsed
        // with the separator during start-up. It overrides the comma set by init().
        setDecimalSeparator(separator.toStdString());
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QStringList shown{ui.leftField->text(), ui.rightField->text(), ui.topField->text(),
                                ui.bottomField->text()};
        QCOMPARE(shown, texts);
        // Both rows expect the same picture, which shows that the texts are parsed with the same
        // separator they were written with.
        QCOMPARE(firstDifference(bitmapCopy(*form), {-2, 0.5L, -1.25L, 1.25L, 30}), QPoint(-1, -1));

        // Moves the fields away from the defaults first, so that the comparison after the click
        // cannot pass on untouched texts.
        ui.leftField->setText("1");
        ui.limitField->setValue(77);
        QTest::mouseClick(ui.defaultsButton, Qt::LeftButton);
        const QStringList restored{ui.leftField->text(), ui.rightField->text(), ui.topField->text(),
                                   ui.bottomField->text()};
        QCOMPARE(restored, texts);
    }

    void drawButtonRendersCurrentFields()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // With left greater than right the horizontal step is negative: column 0 is 0.5 and column
        // 480 is 0.5 - 480 * 2.5 / 600 = -1.5.
        setView(*form, "0,5", "-2", "-1,25", "1,25", 64); // mirrored
        // Three different values, so that swapped colour channels would show up in the comparison.
        ui.redField->setValue(3);
        ui.greenField->setValue(0);
        ui.blueField->setValue(2);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        // No waiting is needed: the click returns only after the whole render has run.
        QVERIFY(!form->isRendering());
        QCOMPARE(form->renderLimit(), 64);
        QCOMPARE(firstDifference(bitmapCopy(*form), {0.5L, -2, -1.25L, 1.25L, 64, 3, 0, 2}), QPoint(-1, -1));
    }

    void defaultsKeepColoursAndImage()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-1", "0", "-0,5", "0,5", 100);
        ui.redField->setValue(2);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        // Taken after a draw whose view, limit and colours all differ from the defaults, so a
        // redraw caused by the defaults button would change the image.
        const QImage before = bitmapCopy(*form);
        QTest::mouseClick(ui.defaultsButton, Qt::LeftButton);
        QCOMPARE(ui.leftField->text(), QStringLiteral("-2"));
        QCOMPARE(ui.bottomField->text(), QStringLiteral("1,25"));
        QCOMPARE(ui.limitField->value(), 30);
        // The active limit follows the defaults at once, without a draw. The edges only change as
        // texts until the next draw, and the colours stay as they were.
        QCOMPARE(form->renderLimit(), 30);
        QCOMPARE(ui.redField->value(), 2);
        QCOMPARE(bitmapCopy(*form), before);
    }

    void randomSchemeSequence()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // The generator is one shared instance, so its state depends on whatever drew from it
        // before. Seeding after the window has started makes the sequence below independent of
        // that.
        RuntimeRandom::instance().setSeed(0); // as at program start
        // One row per click, as red, green, blue in the range 0 to 3. The third and fourth rows
        // are equal: a click may produce the scheme already shown, and the test must not take that
        // for a click that did nothing.
        const int expected[6][3] = {{0, 0, 3}, {0, 1, 2}, {1, 0, 1}, {1, 0, 1}, {0, 3, 0}, {1, 3, 1}};
        for (const auto &triple : expected) {
            QTest::mouseClick(ui.randomSchemeButton, Qt::LeftButton);
            QCOMPARE(ui.redField->value(), triple[0]);
            QCOMPARE(ui.greenField->value(), triple[1]);
            QCOMPARE(ui.blueField->value(), triple[2]);
        }
        QVERIFY(!form->isRendering());
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        // The main Return key and the keypad Enter key have different key codes, so each gets a
        // row.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        auto form = startMainWindow();
        QVERIFY(form);
        // Focus and key delivery depend on the window being active, so the loop must not start
        // earlier.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        std::map<QString, std::unique_ptr<QSignalSpy>> clicks;
        // The spies are keyed by object name, the same names the tab chain uses. Looking a name up
        // here later tells buttons from other controls.
        for (QPushButton *button : form->findChildren<QPushButton *>())
            clicks[button->objectName()] = std::make_unique<QSignalSpy>(button, &QPushButton::clicked);
        // Lists a name once per click, so a key press that clicked a button twice, or clicked a
        // second button as well, fails the comparison with a single name.
        auto clicked = [&] {
            QStringList names;
            for (const auto &[name, spy] : clicks)
                for (qsizetype i = 0; i < spy->size(); ++i)
                    names << name;
            return names;
        };
        // These buttons open a modal dialog, which would hold up the key press until something
        // closes it. The loop below creates a driver for them before it sends the key.
        const QStringList opensADialog{"savePictureButton", "aboutButton", "savePositionButton",
                                       "loadPositionButton"};

        // From the focus at start-up; Enter on the picture, last, zooms.
        for (const QString &name : kTabChain) {
            QCOMPARE(controlWithFocus(*form), name);
            const bool isButton = clicks.count(name) > 0;
            const QString contents = contentsOf(form->findChild<QWidget *>(name));
            std::optional<ModalDriver> driver;
            if (opensADialog.contains(name))
                driver.emplace([](QWidget *dialog) { dialog->close(); });
            // Through the window, so the key goes wherever the focus is.
            QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key));
            // The key may have started a render, from a button or from the picture. Moving on
            // before it ends would mix it with the next control's step.
            QVERIFY(waitUntilIdle(*form));
            if (driver) {
                QVERIFY2(driver->fired(), qPrintable(name + " showed no dialog"));
                // As a window manager does when the dialog has gone.
                form->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(form.get()));
            }
            QCOMPARE(clicked(), isButton ? QStringList{name} : QStringList());
            // Enter in an edit or spin field must leave its text alone. For the picture both sides
            // are empty, so there this check says nothing.
            if (!isButton)
                QCOMPARE(contentsOf(form->findChild<QWidget *>(name)), contents);
            // Empties the spies so that the next control is judged by its own key press only.
            for (auto &entry : clicks)
                entry.second->clear();
            QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
        }
        // The Tab sent after the last control must wrap round to the first one.
        QCOMPARE(controlWithFocus(*form), kTabChain.first());
    }

    void fieldLimits()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // The limit field takes zero, negative and very large values unchanged. The colour fields
        // below clamp instead: 9 becomes 3 and -1 becomes 0.
        for (int value : {0, -5, 2000000000}) {
            ui.limitField->setValue(value);
            QCOMPARE(ui.limitField->value(), value);
        }
        for (SpinEdit *colour : {ui.redField, ui.greenField, ui.blueField}) {
            colour->setValue(9);
            QCOMPARE(colour->value(), 3);
            colour->setValue(-1);
            QCOMPARE(colour->value(), 0);
        }
    }

    void renderErrors_data()
    {
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("message");
        const QStringList defaults{"-2", "0,5", "-1,25", "1,25"};
        QTest::newRow("bad right edge") << QStringList{"-2", "0,5x", "-1,25", "1,25"} << 30
                                        << "'0,5x' is not a valid floating point value.";
        // Left, top and bottom are all invalid, but the message names 'a': the left edge is
        // converted before the other two, and the first failure ends the render.
        QTest::newRow("bad left edge first of the others")
            << QStringList{"a", "0,5", "b", "c"} << 30 << "'a' is not a valid floating point value.";
        // With the comma in force a full stop is no alternative separator, so the text is rejected
        // rather than read as 0.5.
        QTest::newRow("other separator") << QStringList{"-2", "0.5", "-1,25", "1,25"} << 30
                                         << "'0.5' is not a valid floating point value.";
        // Each edge fits a double, whose largest value is about 1.8E308, but the width 1E308 -
        // (-1E308) = 2E308 does not.
        QTest::newRow("width beyond double")
            << QStringList{"-1E308", "1E308", "-1,25", "1,25"} << 30 << "Floating point overflow.";
        // The edges are equal, so their width would be 0. The overflow here comes from the edge
        // value itself.
        QTest::newRow("edge beyond double")
            << QStringList{"1E400", "1E400", "-1,25", "1,25"} << 30 << "Floating point overflow.";
    }
    void renderErrors()
    {
        QFETCH(QStringList, view);
        QFETCH(int, limit);
        QFETCH(QString, message);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, view[0], view[1], view[2], view[3], limit);
        QString shown;
        // The driver must exist before the click, since the error box is modal and needs something
        // to accept it.
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); });
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QTRY_VERIFY(driver.fired());
        QCOMPARE(shown, message);
        // A failed render leaves the busy flag set until the next draw.
        QVERIFY(form->isRendering());
    }

    // Limits whose colour step has no remainder (0, 510, 1020, ...) draw
    // their whole picture, and the picture goes on taking clicks.
    void limitWithoutRemainderDraws_data()
    {
        QTest::addColumn<int>("limit");
        for (int limit : {0, 510, 1020})
            QTest::addRow("%d", limit) << limit;
    }
    void limitWithoutRemainderDraws()
    {
        QFETCH(int, limit);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QString shown;
        // No error box is expected. The driver is there so that an unexpected one is closed
        // instead of blocking the test, and its text is reported by the last check.
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); });
        setView(*form, "-2", "0,5", "-1,25", "1,25", limit);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(!form->isRendering());
        QCOMPARE(firstDifference(bitmapCopy(*form), {-2, 0.5L, -1.25L, 1.25L, limit}), QPoint(-1, -1));
        // The click that reaches the next such limit zooms and draws as well.
        ui.limitField->setValue(limit + 500);
        // QTest sends no move to where its pointer already is (the last row's).
        QTest::mouseMove(ui.imageOverlay, QPoint(299, 300));
        QTest::mouseMove(ui.imageOverlay, QPoint(300, 300));
        QTest::mouseClick(ui.imageOverlay, Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(!form->isRendering());
        // A zoom click adds 10 to the limit: for the first row 0 + 500 + 10 = 510, again a
        // multiple of 510.
        QCOMPARE(ui.limitField->value(), limit + 510);
        // The new left edge lies 49 columns left of the click: column 251 gives -2 + 251 * 2.5 /
        // 600 = -0.954166666666667.
        QCOMPARE(ui.leftField->text(), QStringLiteral("-0,954166666666667"));
        QVERIFY2(!driver.fired(), qPrintable(shown));
    }

    void largestLimitEndsEscapedPixels()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // The limit is the largest int, so limit + 1 would not fit. Every point has a real part of
        // at least 10, far outside radius 2, so no pixel comes near the limit.
        setView(*form, "10", "12", "-1", "1", 2147483647); // every pixel escapes at once
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(!form->isRendering());
        QCOMPARE(firstDifference(bitmapCopy(*form), {10, 12, -1, 1, 2147483647}), QPoint(-1, -1));
    }

    void drawDuringRenderAbandonsTheOuterRender()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-2", "0,5", "-1,25", "1,25", 200);
        // Runs in the outer render's first event processing, after column 0.
        QTimer::singleShot(0, form.get(), [&] {
            setView(*form, "-1", "0", "-0,5", "0,5", 40);
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        });
        // Starts the outer render directly. The queued timer can only fire once this render
        // processes events, which is what nests the second draw inside it.
        form->startupTimerFired();
        QVERIFY(!form->isRendering());
        // The whole image must belong to the inner view. Had the outer render resumed, the columns
        // after the first would show its wider view at limit 200.
        QCOMPARE(firstDifference(bitmapCopy(*form), {-1, 0, -0.5L, 0.5L, 40}), QPoint(-1, -1));
    }

    void failingNestedRenderLetsTheOuterFinish()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-2", "0,5", "-1,25", "1,25", 50);
        QString shown;
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); });
        QTimer::singleShot(0, form.get(), [&] {
            // The nested render fails while converting this text, before it draws anything.
            ui.leftField->setText("x");
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        });
        form->startupTimerFired();
        QVERIFY(driver.fired());
        QCOMPARE(shown, QStringLiteral("'x' is not a valid floating point value."));
        // The failed nested render leaves the busy flag set, as in renderErrors, but the outer
        // render clears it on finishing.
        QVERIFY(!form->isRendering());
        // The left field now reads "x", yet the expected edge is still -2: a running render keeps
        // the edges it converted at its start.
        QCOMPARE(firstDifference(bitmapCopy(*form), {-2, 0.5L, -1.25L, 1.25L, 50}), QPoint(-1, -1));
    }

    void defaultsDuringRenderChangeItsLimit()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-2", "0,5", "-1,25", "1,25", 300);
        // The edge texts already equal the defaults, so the limit, 300 to 30, is the only thing
        // this click changes.
        QTimer::singleShot(0, form.get(), [&] { QTest::mouseClick(ui.defaultsButton, Qt::LeftButton); });
        form->startupTimerFired();
        QVERIFY(!form->isRendering());
        const QImage image = bitmapCopy(*form);
        // Column 0 is finished before events are processed and keeps limit 300. From column 1 on
        // the running render uses 30, because it reads the limit anew instead of keeping a copy.
        const ReferenceView before{-2, 0.5L, -1.25L, 1.25L, 300}, after{-2, 0.5L, -1.25L, 1.25L, 30};
        for (int y = 0; y < 600; ++y) {
            QCOMPARE(image.pixel(0, y), referencePixel(before, 0, y));
            QCOMPARE(image.pixel(1, y), referencePixel(after, 1, y));
            QCOMPARE(image.pixel(599, y), referencePixel(after, 599, y));
        }
    }

    void closeDuringRenderAbandonsIt_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("render") << false;
        QTest::newRow("nested render") << true;
    }
    // Near the neck at -0.75 with the largest limit a single pixel takes
    // about a tenth of a second and the image hours: closing must not wait.
    void closeDuringRenderAbandonsIt()
    {
        QFETCH(bool, nested);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-0,7500001", "-0,7499999", "0,0000001", "0,0000003", 2147483647);
        // Queued ahead of the close, so by the time the window closes a second render is running
        // inside the first and both have to unwind.
        if (nested)
            QTimer::singleShot(0, form.get(), [&] { QTest::mouseClick(ui.drawButton, Qt::LeftButton); });
        int depthAtClose = 0;
        bool visibleAfterClose = true;
        QElapsedTimer sinceClose;
        QTimer::singleShot(300, form.get(), [&] {
            // Read before the close, to prove that the expected number of renders really was
            // active when the window went away.
            depthAtClose = form->renderDepth();
            form->close();
            visibleAfterClose = form->isVisible();
            // Started once close() has returned, so the elapsed time checked below is how long the
            // renders took to unwind and return to the test.
            sinceClose.start();
        });
        // Should the close not end the render, this does, so the test fails
        // instead of running for hours.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // The window is captured by reference. That holds because the watchdog is declared later
        // and is therefore destroyed first.
        connect(&watchdog, &QTimer::timeout, [&form] { form->abandonRender(); });
        watchdog.start(5000);
        form->startupTimerFired();
        QCOMPARE(depthAtClose, nested ? 2 : 1);
        QVERIFY(!visibleAfterClose);
        QVERIFY2(sinceClose.elapsed() < 500, qPrintable(QString::number(sinceClose.elapsed())));
        QVERIFY(!form->isRendering());
        // The two queries differ: a failed render leaves isRendering() true although nothing runs,
        // while isRenderRunning() covers actual execution. After a close both must be false.
        QVERIFY(!form->isRenderRunning());
        // No render starts after the close, not even from a later event.
        QTest::qWait(50);
        QVERIFY(!form->isRenderRunning());
    }

    // The pointer over the picture is the busy one exactly while a render
    // runs, whichever way it ends; the rest of the window keeps its own.
    void busyPointerWhileARenderRuns_data()
    {
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("nested");
        QTest::addColumn<bool>("busyAfter");
        const QStringList whole{"-2", "0,5", "-1,25", "1,25"};
        // Inside the main cardioid the reference never escapes: the orbit
        // runs its whole limit, long enough to let events in on its way.
        const QStringList deep{"0,1", "0,10000000000000000001", "0", "0,00000000000000000001"};
        QTest::newRow("render") << whole << 200 << "" << false;
        QTest::newRow("abandoned by a nested draw") << whole << 200 << "draw" << false;
        QTest::newRow("failed nested render") << whole << 200 << "fail" << false;
        // The edge text cannot be converted, so the render ends before its first event processing.
        // This is the only row that leaves the busy flag set.
        QTest::newRow("failed render") << QStringList{"x", "0,5", "-1,25", "1,25"} << 30 << "" << true;
        // The edges differ by 1E-20, far less than the spacing of doubles near 0.1, about 1.4E-17,
        // so doubles alone could not tell the columns apart.
        QTest::newRow("deep orbit, abandoned") << deep << 1000000 << "abandon" << false;
    }
    void busyPointerWhileARenderRuns()
    {
        QFETCH(QStringList, view);
        QFETCH(int, limit);
        QFETCH(QString, nested);
        QFETCH(bool, busyAfter);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QCOMPARE(ui.imageOverlay->cursor().shape(), Qt::ArrowCursor);
        setView(*form, view[0], view[1], view[2], view[3], limit);

        // Sampled from the renders' event processing; the outer render's
        // first one runs the nested action.
        std::map<Qt::CursorShape, int> overPicture, overButton;
        int samples = 0;
        QTimer during;
        connect(&during, &QTimer::timeout, form.get(), [&] {
            // The timer also fires in the error box's event loop. After a render's own failure
            // nothing is running there, and counting that would break the expectation of zero
            // samples.
            if (!form->isRenderRunning())
                return;
            ++overPicture[ui.imageOverlay->cursor().shape()];
            ++overButton[ui.drawButton->cursor().shape()];
            // Only the first sample goes on to the nested action; later ones just record the
            // pointers.
            if (++samples > 1)
                return;
            if (nested == "draw") {
                setView(*form, "-1", "0", "-0,5", "0,5", 40);
                QTest::mouseClick(ui.drawButton, Qt::LeftButton);
            } else if (nested == "fail") {
                ui.leftField->setText("x");
                QTest::mouseClick(ui.drawButton, Qt::LeftButton);
            } else if (nested == "abandon") {
                form->abandonRender();
            }
        });
        // A zero interval makes the timer fire whenever events are processed, so each opening a
        // render gives can yield a sample.
        during.start(0);
        std::optional<Qt::CursorShape> atErrorBox;
        ModalDriver driver([&](QWidget *box) {
            // Read before the box is accepted, while the state at the moment of the error still
            // holds.
            atErrorBox = ui.imageOverlay->cursor().shape();
            acceptErrorBox(box);
        });
        ui.drawButton->click();
        during.stop();

        QVERIFY(!form->isRenderRunning());
        QCOMPARE(form->isRendering(), busyAfter);
        QCOMPARE(ui.imageOverlay->cursor().shape(), Qt::ArrowCursor);
        // An arrow set explicitly would pass the shape check too. The cleared attribute shows that
        // the overlay has no pointer of its own left and inherits its parent's again.
        QVERIFY(!ui.imageOverlay->testAttribute(Qt::WA_SetCursor));
        if (busyAfter) {
            // The render failed before it let any event in.
            QCOMPARE(samples, 0);
        } else {
            QVERIFY(samples > 0);
            // A single entry whose count equals the number of samples means that every sample saw
            // the busy pointer and none saw another shape.
            QCOMPARE(overPicture, (std::map<Qt::CursorShape, int>{{Qt::BusyCursor, samples}}));
            QCOMPARE(overButton, (std::map<Qt::CursorShape, int>{{Qt::ArrowCursor, samples}}));
        }
        // A nested render's error shows while the outer render still runs;
        // a render's own error once none does.
        if (nested == "fail" || busyAfter)
            QCOMPARE(atErrorBox, std::optional(busyAfter ? Qt::ArrowCursor : Qt::BusyCursor));
        else
            QVERIFY(!atErrorBox);
    }

    void closeAfterFailedRenderIsImmediate()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        ui.leftField->setText("?");
        ModalDriver driver([](QWidget *box) { acceptErrorBox(box); });
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QTRY_VERIFY(driver.fired());
        // The flag is still set although no render is running. Closing must not take it for a
        // render to wait for, so the window has to be hidden as soon as close() returns.
        QVERIFY(form->isRendering());
        form->close();
        QVERIFY(!form->isVisible());
    }
};

// Supplies main(), which creates the application object before the tests run. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
