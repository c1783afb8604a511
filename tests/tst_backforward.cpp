// Going back and forward through the views rendered so far, through the
// real window: the right click, the mouse's Back and Forward buttons, and
// Alt+Left and Alt+Right, wherever the focus is; a deep view gone back to,
// or drawn again, takes the orbit kept for it.
#include "Bitmap.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <functional>

namespace {

// What a history entry holds: the four texts and the limit.
struct FieldView {
    QStringList texts;
    int limit = 0;
    friend bool operator==(const FieldView &, const FieldView &) = default;
};

FieldView fieldsOf(const MainWindow &form)
{
    const WindowControls ui(form);
    return {{ui.leftField->text(), ui.rightField->text(), ui.topField->text(), ui.bottomField->text()},
            ui.limitField->value()};
}

char *describe(const FieldView &view)
{
    return qstrdup(
        qPrintable(view.texts.join(QStringLiteral("; ")) + QStringLiteral(" / %1").arg(view.limit)));
}

ReferenceView referenceOf(const FieldView &view)
{
    auto value = [](const QString &text) {
        return NumberText::parse(text.toStdString(), decimalSeparator()).value();
    };
    return {value(view.texts[0]), value(view.texts[1]), value(view.texts[2]), value(view.texts[3]),
            view.limit};
}

const FieldView kDefaultView{{"-2", "0,5", "-1,25", "1,25"}, 30};

// A render writes every pixel; one that has not run leaves this one.
constexpr QRgb kMarker = qRgb(1, 2, 3);

QPoint inWindow(const MainWindow &form, const QWidget *widget, QPoint at)
{
    return widget->mapTo(&form, at);
}

void rightClick(MainWindow &form)
{
    const WindowControls ui(form);
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, inWindow(form, ui.imageOverlay, {300, 300}));
}

void altRight(MainWindow &form)
{
    QTest::keyClick(form.windowHandle(), Qt::Key_Right, Qt::AltModifier);
}

// One step of a test: "zoom x y" clicks the image there, "back" is a right
// click, "forward" Alt+Right, "type ..." fills the four texts and the
// limit, "draw" presses the draw button, "limit n" sets the limit and
// draws.
void takeStep(MainWindow &form, const QStringList &step)
{
    const WindowControls ui(form);
    if (step[0] == u"zoom") {
        const QPoint at(step[1].toInt(), step[2].toInt());
        QTest::mouseMove(ui.imageOverlay, at);
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, inWindow(form, ui.imageOverlay, at));
    } else if (step[0] == u"back") {
        rightClick(form);
    } else if (step[0] == u"forward") {
        altRight(form);
    } else if (step[0] == u"type") {
        setView(form, step[1], step[2], step[3], step[4], step[5].toInt());
    } else {
        if (step[0] == u"limit")
            ui.limitField->setValue(step[1].toInt());
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
    }
}

} // namespace

Q_DECLARE_METATYPE(FieldView)

namespace QTest {
template <> char *toString(const FieldView &view)
{
    return describe(view);
}
} // namespace QTest

class BackForwardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(","); }

    void history_data()
    {
        // Steps as takeStep() takes them. After each step the fields hold a
        // "new" view, the view after step k ("=k", 0 the start-up view), or
        // "none": nothing changed and nothing was rendered.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("zoom twice, back twice, forward")
            << QStringList{"zoom 300 300", "zoom 300 300", "back", "back", "forward"}
            << QStringList{"new", "new", "=1", "=0", "=1"};
        QTest::newRow("a zoom after going back drops the views ahead")
            << QStringList{"zoom 300 300", "zoom 300 300", "back", "zoom 100 200", "forward", "back"}
            << QStringList{"new", "new", "=1", "new", "none", "=1"};
        QTest::newRow("back and forward at the ends do nothing")
            << QStringList{"back", "forward", "zoom 300 300", "forward", "back", "back"}
            << QStringList{"none", "none", "new", "none", "=0", "none"};
        QTest::newRow("a typed view drawn is an entry")
            << QStringList{"type -1 0 -0,5 0,5 40", "draw", "back", "forward"}
            << QStringList{"new", "=1", "=0", "=1"};
        QTest::newRow("an equal view is not recorded twice")
            << QStringList{"draw", "zoom 300 300", "back", "draw", "forward", "back", "back"}
            << QStringList{"=0", "new", "=0", "=0", "=2", "=0", "none"};
        QTest::newRow("the limit alone makes a new view")
            << QStringList{"type -2 0,5 -1,25 1,25 35", "draw", "back"} << QStringList{"new", "=1", "=0"};
    }
    void history()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        auto form = startMainWindow();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QList<FieldView> states{fieldsOf(*form)};
        QCOMPARE(states[0], kDefaultView);

        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QStringList step = steps[i].split(u' ');
            const QString what = QStringLiteral("step %1 (%2)").arg(i + 1).arg(steps[i]);
            writablePicture(*form).setPixel(0, 0, kMarker);
            takeStep(*form, step);
            QVERIFY2(waitUntilIdle(*form), qPrintable(what));
            const FieldView now = fieldsOf(*form);
            const QString outcome = expected[i];
            const bool rendered = form->picture().pixel(0, 0) != kMarker;
            if (outcome == u"none") {
                QVERIFY2(!rendered, qPrintable(what + " rendered"));
                QCOMPARE(now, states.last());
            } else if (outcome == u"new") {
                for (const FieldView &earlier : states)
                    QVERIFY2(!(now == earlier), qPrintable(what + " shows an earlier view"));
            } else {
                QCOMPARE(now, states[outcome.mid(1).toInt()]);
            }
            const bool typedOnly = step[0] == u"type";
            if (outcome != u"none" && !typedOnly) {
                QVERIFY2(rendered, qPrintable(what + " did not render"));
                QCOMPARE(firstDifference(bitmapCopy(*form), referenceOf(now)), QPoint(-1, -1));
            }
            states << now;
        }
    }

    void everyInputReachesTheSameStep_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("where"); // the control under the pointer or with the focus
        QTest::addColumn<bool>("back");

        QTest::newRow("right click on the image") << "right click"
                                                  << "imageOverlay" << true;
        for (const char *where : {"imageOverlay", "leftField", "drawButton"}) {
            QTest::addRow("Back button over %s", where) << "Back button" << where << true;
            QTest::addRow("Forward button over %s", where) << "Forward button" << where << false;
        }
        for (const char *where :
             {"leftField", "bottomField", "limitField", "greenField", "defaultsButton", "drawButton"}) {
            QTest::addRow("Alt+Left in %s", where) << "Alt+Left" << where << true;
            QTest::addRow("Alt+Right in %s", where) << "Alt+Right" << where << false;
        }
    }
    void everyInputReachesTheSameStep()
    {
        QFETCH(QString, input);
        QFETCH(QString, where);
        QFETCH(bool, back);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseClick(ui.imageOverlay, Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(waitUntilIdle(*form));
        const FieldView zoomed = fieldsOf(*form);
        if (!back) {
            form->goBack();
            QCOMPARE(fieldsOf(*form), kDefaultView);
        }
        const FieldView wanted = back ? kDefaultView : zoomed;

        QWidget *control = form->findChild<QWidget *>(where);
        QVERIFY(control);
        const QPoint onControl = inWindow(*form, control, control->rect().center());
        if (input.startsWith(u"Alt")) {
            auto *spin = qobject_cast<SpinEdit *>(control);
            (spin ? static_cast<QWidget *>(spin->lineEdit()) : control)->setFocus();
            QVERIFY(control->hasFocus() || (spin && spin->lineEdit()->hasFocus()));
            QTest::keyClick(form->windowHandle(), back ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
        } else if (input == u"right click") {
            QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, onControl);
        } else {
            QTest::mouseClick(form->windowHandle(), back ? Qt::BackButton : Qt::ForwardButton, {}, onControl);
        }
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(fieldsOf(*form), wanted);
        QCOMPARE(firstDifference(bitmapCopy(*form), referenceOf(wanted)), QPoint(-1, -1));
    }

    void backDuringARenderAbandonsIt()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const FieldView slow{{"-1", "0", "-0,5", "0,5"}, 2000};
        setView(*form, slow.texts[0], slow.texts[1], slow.texts[2], slow.texts[3], slow.limit);
        bool nested = false;
        // Runs in the render's first event processing, after its first column.
        QTimer::singleShot(0, form.get(), [&] {
            nested = form->renderDepth() == 1;
            QTest::keyClick(form->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        });
        form->startupTimerFired();
        QVERIFY(nested);
        QVERIFY(!form->isRendering());
        QCOMPARE(fieldsOf(*form), kDefaultView);
        QCOMPARE(firstDifference(bitmapCopy(*form), referenceOf(kDefaultView)), QPoint(-1, -1));
        // The abandoned view was recorded when it started.
        QTest::keyClick(form->windowHandle(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(fieldsOf(*form), slow);
    }

    void aDeepViewDrawnAgainTakesItsKeptWork_data()
    {
        // After a deep view 1e-20 wide about a Misiurewicz point near the
        // tip of a spur, -0.1011 + 0.9563i, is drawn at limit 400, the steps
        // as takeStep() takes them. For each, whether the window computes orbit steps, and the earlier
        // picture it shows (-1: a new one). The reference escapes within the
        // limits, so that a limit changed on it computes no step either.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("computesOrbit");
        QTest::addColumn<QList<int>>("pictureOf");
        QTest::newRow("back and forward")
            << QStringList{"zoom 300 300", "back", "forward", "back"}
            << QList<bool>{true, false, false, false} << QList<int>{-1, 0, 1, 0};
        QTest::newRow("the draw button again")
            << QStringList{"draw", "draw"} << QList<bool>{false, false} << QList<int>{0, 0};
        QTest::newRow("another limit") << QStringList{"limit 700", "limit 60", "back", "back"}
                                       << QList<bool>{false, false, false, false} << QList<int>{0, -1, 0, 0};
    }
    void aDeepViewDrawnAgainTakesItsKeptWork()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, computesOrbit);
        QFETCH(QList<int>, pictureOf);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        setView(*form, "-0,10109636384562216103078544573862", "-0,10109636384562216102078544573862",
                "0,95628651080914150076609605772998", "0,95628651080914150077609605772998", 400);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        QVERIFY(form->deepWork().stepsComputed() > 0);
        QList<QImage> pictures{bitmapCopy(*form)};
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QStringList step = steps[i].split(u' ');
            const QByteArray what = QStringLiteral("step %1 (%2)").arg(i + 1).arg(steps[i]).toUtf8();
            const std::int64_t before = form->deepWork().stepsComputed();
            takeStep(*form, step);
            QVERIFY2(waitUntilIdle(*form), what);
            QVERIFY2((form->deepWork().stepsComputed() > before) == computesOrbit[i], what);
            const QImage now = bitmapCopy(*form);
            if (pictureOf[i] >= 0)
                QVERIFY2(now == pictures[pictureOf[i]], what);
            else
                for (const QImage &earlier : pictures)
                    QVERIFY2(now != earlier, what);
            pictures << now;
        }
    }

    void aRefusedViewIsNotAStep_data()
    {
        // The view on screen before the refusal, and how the refused view is
        // asked for: the draw button with the right edge typed, or a zoom.
        QTest::addColumn<FieldView>("shown");
        QTest::addColumn<QString>("typedRight");
        QTest::addColumn<QString>("message");

        QTest::newRow("a text that is not a number") << FieldView{{"-1", "0", "-0,5", "0,5"}, 40} << "x"
                                                     << "'x' is not a valid floating point value.";
        // The narrowest view drawn: its zoom is narrower still.
        QTest::newRow("a zoom too deep") << FieldView{{"0", "1E-4400", "0", "1E-4400"}, 30} << QString()
                                         << "Výřez je příliš hluboký nebo leží příliš daleko, program ho "
                                            "nenakreslí.";
    }
    void aRefusedViewIsNotAStep()
    {
        QFETCH(FieldView, shown);
        QFETCH(QString, typedRight);
        QFETCH(QString, message);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        setView(*form, shown.texts[0], shown.texts[1], shown.texts[2], shown.texts[3], shown.limit);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(fieldsOf(*form), shown);

        QString shownMessage;
        ModalDriver driver([&](QWidget *box) { shownMessage = acceptErrorBox(box); });
        if (typedRight.isEmpty()) {
            QTest::mouseMove(ui.imageOverlay, QPoint(300, 300));
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                              inWindow(*form, ui.imageOverlay, {300, 300}));
        } else {
            ui.rightField->setText(typedRight);
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        }
        QVERIFY(driver.fired());
        QCOMPARE(shownMessage, message);
        QVERIFY(!(fieldsOf(*form) == shown));

        // Back goes to the picture on screen, and clears the busy flag the
        // failed render left, as the draw button does; the next Back goes
        // on from there. (The error box took the window's activation, and
        // with it the keys: forward is called directly.)
        const struct {
            std::function<void()> input;
            const FieldView &view;
        } steps[] = {
            {[&] { rightClick(*form); }, shown},
            {[&] { rightClick(*form); }, kDefaultView},
            {[&] { form->goForward(); }, shown},
        };
        for (const auto &step : steps) {
            writablePicture(*form).setPixel(0, 0, kMarker);
            step.input();
            QVERIFY(waitUntilIdle(*form));
            QCOMPARE(fieldsOf(*form), step.view);
            QVERIFY(!form->isRendering());
            QVERIFY(form->picture().pixel(0, 0) != kMarker);
        }
        // Nothing is ahead: the refused view is no entry.
        writablePicture(*form).setPixel(0, 0, kMarker);
        form->goForward();
        QCOMPARE(form->picture().pixel(0, 0), kMarker);
    }

    void toolTipOnlyWhileNoRenderRuns()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // What the toolkit sends when the pointer rests.
        auto restPointer = [&] {
            const QPoint at(300, 300);
            QHelpEvent rest(QEvent::ToolTip, at, ui.imageOverlay->mapToGlobal(at));
            QCoreApplication::sendEvent(ui.imageOverlay, &rest);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        auto hideToolTip = [] {
            QToolTip::hideText();
            return QTest::qWaitFor([] { return !QToolTip::isVisible(); });
        };
        const QString tip = QStringLiteral("Klepnutím přiblížíte, pravým tlačítkem se vrátíte zpět");

        QString duringRender = QStringLiteral("not asked");
        // Runs in the render's first event processing.
        QTimer::singleShot(0, form.get(), [&] { duringRender = restPointer(); });
        form->startupTimerFired();
        QCOMPARE(duringRender, QString());
        QCOMPARE(restPointer(), tip);
        QVERIFY(hideToolTip());

        // A render that failed runs no more, though it leaves form->isRendering() set.
        ui.leftField->setText(QStringLiteral("?"));
        ModalDriver driver([](QWidget *box) { acceptErrorBox(box); });
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        QVERIFY(form->isRendering());
        QCOMPARE(restPointer(), tip);
        QVERIFY(hideToolTip());
    }

    void theOldestGoBeyondAThousand()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // With the start-up view, two more than the bound.
        const int drawn = 1001;
        auto nthView = [](int n) { return FieldView{{"10", QString::number(12 + n), "-1", "1"}, 30}; };
        for (int n = 1; n <= drawn; ++n) {
            const FieldView view = nthView(n);
            setView(*form, view.texts[0], view.texts[1], view.texts[2], view.texts[3], view.limit);
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        }
        QVERIFY(!form->isRendering());
        int backs = 0;
        for (;;) {
            writablePicture(*form).setPixel(0, 0, kMarker);
            rightClick(*form);
            if (form->picture().pixel(0, 0) == kMarker)
                break;
            ++backs;
        }
        QCOMPARE(backs, 999);
        // The start-up view and the first one drawn have gone.
        QCOMPARE(fieldsOf(*form), nthView(2));
    }
};

QTEST_MAIN(BackForwardTest)
#include "tst_backforward.moc"
