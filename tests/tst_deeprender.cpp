// Views past the reach of extended arithmetic, drawn through the real
// window: the picture against a plain per-pixel MPFR computation, on one
// thread and on several, and the render's behaviour around it (nesting,
// closing, a limit raised mid-render, position files, zooming on).
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "MpfrReference.h"
#include "ReferenceRender.h"
#include "engine/RenderWorkers.h"
#include "text/DecimalSeparator.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <chrono>

namespace {

// A spiral near the neck, 1e-30 wide and high (the corners in C notation).
const QStringList kSpiral = {
    "-0.7748681296456289251574194756201236874899", "-0.7748681296456289251574194756191236874899",
    "0.1346228068425293525850473677660501520234", "0.1346228068425293525850473677670501520234"};
constexpr int kSpiralLimit = 1000;

// The texts as a user of the locale types them.
QStringList inLocale(const QStringList &texts, const QString &separator)
{
    QStringList typed;
    for (QString text : texts)
        typed << text.replace('.', separator);
    return typed;
}

void setDeepView(MainWindow &form, const QStringList &cTexts, int limit)
{
    const QStringList texts = inLocale(cTexts, QString::fromStdString(decimalSeparator()));
    setView(form, texts[0], texts[1], texts[2], texts[3], limit);
}

// Every stride-th pixel of the picture against the MPFR loop at precision
// bits (well past what the views need). Returns the number that differ.
int differencesFromMpfr(const QImage &picture, const QStringList &cTexts, int limit, int stride)
{
    const QByteArray left = cTexts[0].toLatin1(), right = cTexts[1].toLatin1(), top = cTexts[2].toLatin1(),
                     bottom = cTexts[3].toLatin1();
    const MpfrCornerTexts corners{left.constData(), right.constData(), top.constData(), bottom.constData(),
                                  256};
    const ReferenceView colours{0, 0, 0, 0, limit};
    int differences = 0;
    for (int x = stride / 2; x < 600; x += stride)
        for (int y = stride / 3; y < 600; y += stride)
            differences +=
                picture.pixel(x, y) != referenceColour(colours, mpfrReferenceStep(corners, x, y, limit, 320));
    return differences;
}

} // namespace

class DeepRenderTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        qunsetenv("QUELVORA_THREADS");
        setDecimalSeparator(",");
    }

    void agreesWithMpfr_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QString>("separator");
        QTest::newRow("1 thread, comma") << 1 << ",";
        QTest::newRow("3 threads, full stop") << 3 << ".";
    }

    // On the extended path this view is blocks of one colour; the deep
    // path draws its spiral, pixel by pixel as the MPFR loop does.
    void agreesWithMpfr()
    {
        QFETCH(int, threads);
        QFETCH(QString, separator);
        setDecimalSeparator(separator.toStdString());
        qputenv("QUELVORA_THREADS", QByteArray::number(threads));
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setDeepView(*form, kSpiral, kSpiralLimit);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(form->renderWorkers().threads(), static_cast<unsigned>(threads));
        const QImage picture = bitmapCopy(*form);
        QCOMPARE(differencesFromMpfr(picture, kSpiral, kSpiralLimit, 20), 0);
        // Not one colour: the view has structure at this depth.
        QVERIFY(picture.pixel(0, 0) != picture.pixel(599, 599) ||
                picture.pixel(0, 599) != picture.pixel(599, 0));
    }

    void sameOnAnyNumberOfThreads()
    {
        QImage pictures[2];
        int k = 0;
        for (const int threads : {1, 2}) {
            qputenv("QUELVORA_THREADS", QByteArray::number(threads));
            auto form = startMainWindow();
            QVERIFY(form);
            const WindowControls ui(*form);
            setDeepView(*form, kSpiral, 300);
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
            QVERIFY(waitUntilIdle(*form));
            pictures[k++] = bitmapCopy(*form);
        }
        QCOMPARE(pictures[0], pictures[1]);
    }

    // A deep render started from within another (here the draw button, in
    // the first render's event processing) runs to its end; the outer one
    // is abandoned, and the picture is the nested view's.
    void nestedDeepRender()
    {
        qputenv("QUELVORA_THREADS", "2");
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setDeepView(*form, kSpiral, 300);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        const QImage alone = bitmapCopy(*form);

        setView(*form, "-2", "0,5", "-1,25", "1,25", 2000000);
        // The draw button lets events in once before its render starts; the
        // nested press waits for the render itself, however slow the machine.
        bool nestedRan = false;
        QTimer waitForRender;
        waitForRender.setInterval(0);
        QObject::connect(&waitForRender, &QTimer::timeout, form.get(), [&] {
            if (form->renderDepth() != 1)
                return;
            waitForRender.stop();
            nestedRan = true;
            setDeepView(*form, kSpiral, 300);
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        });
        waitForRender.start();
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        QVERIFY(nestedRan);
        QCOMPARE(bitmapCopy(*form), alone);
    }

    // Closing abandons a deep render at once, its orbit too. The view is
    // 1e-30 wide inside the main cardioid: neither the reference nor any
    // pixel escapes, so the orbit runs to the limit (seconds at 4,000,000)
    // and every pixel too.
    void closeDuringDeepRender_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("while the orbit is computed") << 4000000 << 100;
        QTest::newRow("while the pixels are computed") << 1000000 << 2500;
    }

    void closeDuringDeepRender()
    {
        QFETCH(int, limit);
        QFETCH(int, afterMs);
        qputenv("QUELVORA_THREADS", "2");
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-0,1", "-0,0" + QString(29, '9'), "0,1", "0,1" + QString(29, '0') + "1", limit);
        using Clock = std::chrono::steady_clock;
        Clock::time_point closedAt;
        QTimer::singleShot(afterMs, form.get(), [&] {
            QVERIFY(form->renderDepth() == 1);
            closedAt = Clock::now();
            form->close();
        });
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        const auto returned = Clock::now();
        QVERIFY(closedAt != Clock::time_point());
        QVERIFY(returned - closedAt < std::chrono::milliseconds(500));
        QVERIFY(!form->hasRenderWorkers());
    }

    // The defaults command raises the limit from 20 to 30 mid-render: the
    // orbit is extended, and the pixels from there on use the new limit.
    void limitRaisedMidRender()
    {
        qputenv("QUELVORA_THREADS", "2");
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setDeepView(*form, kSpiral, 20);
        // The draw button lets events in before it renders: the click comes
        // at the render's first events.
        QTimer::singleShot(0, form.get(), [&] {
            QTimer::singleShot(0, form.get(), [&] { QTest::mouseClick(ui.defaultsButton, Qt::LeftButton); });
        });
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(form->renderLimit(), 30);
        const QImage picture = bitmapCopy(*form);
        // The last column is drawn at the new limit. (Its colours depend on
        // the limit too, so compare it with a render at 30 alone.)
        setDeepView(*form, kSpiral, 30);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        const QImage at30 = bitmapCopy(*form);
        for (int y = 0; y < 600; ++y)
            QCOMPARE(picture.pixel(599, y), at30.pixel(599, y));
    }

    // A view 1e-300 wide saved and loaded draws the same picture: the
    // position file holds all of its digits.
    void positionFileKeepsTheDigits()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // 1e-301 wide and high at -0.75 + 0.1i.
        setView(*form, "-0,75", "-0,74" + QString(299, '9'), "0,1", "0,1" + QString(299, '0') + "1", 200);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        const QImage drawn = bitmapCopy(*form);
        const QStringList fields = fieldTexts(*form);

        QTemporaryDir dir;
        const QString fileName = dir.filePath("deep.pos");
        {
            ModalDriver driver([&](QWidget *dialog) { chooseFile(dialog, fileName); });
            QTest::mouseClick(ui.savePositionButton, Qt::LeftButton);
            QVERIFY(driver.fired());
        }
        QTest::mouseClick(ui.defaultsButton, Qt::LeftButton);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        QVERIFY(bitmapCopy(*form) != drawn);

        form->loadPosition(fileName);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(fieldTexts(*form), fields);
        QCOMPARE(bitmapCopy(*form), drawn);
    }

    // From a view 1e-12 wide about c = i, 25 clicks at the centre go past
    // the wall without a seam: each click's view is drawn as the MPFR loop
    // draws it.
    void zoomingPastTheWall()
    {
        qputenv("QUELVORA_THREADS", "2");
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-0,0000000000005", "0,0000000000005", "0,9999999999995", "1,0000000000005", 30);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*form));
        QTest::mouseMove(ui.imageOverlay, QPoint(300, 300));
        for (int click = 1; click <= 25; ++click) {
            QTest::mouseClick(ui.imageOverlay, Qt::LeftButton, {}, QPoint(300, 300));
            QVERIFY(waitUntilIdle(*form));
            if (click % 8 != 1)
                continue;
            QStringList cTexts = fieldTexts(*form).mid(0, 4);
            for (QString &text : cTexts)
                text.replace(',', '.');
            QCOMPARE(differencesFromMpfr(bitmapCopy(*form), cTexts, 30 + 10 * click, 40), 0);
        }
        QCOMPARE(form->renderLimit(), 280);
        // 25 clicks of 98/600 each from 1e-12: about 2e-32 wide, so the top
        // edge, near 1, needs over 30 digits.
        QVERIFY(fieldTexts(*form)[2].size() > 30);
    }

    // A field takes the digits of the deepest view; a longer paste is cut
    // at kMaxCoordinateLength, and the user is told beside the field.
    void longPasteIsCut()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QGuiApplication::clipboard()->setText("0," + QString(kMaxCoordinateLength + 5000, '3'));
        ui.leftField->setFocus();
        ui.leftField->selectAll();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(ui.leftField, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        qInfo("paste of %d characters: %lld ms", kMaxCoordinateLength + 5002, timer.elapsed());
        QCOMPARE(ui.leftField->text().size(), kMaxCoordinateLength);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Text byl zkrácen: pole pojme nejvýše 20000 znaků."));
    }

    void tooDeepIsRefused()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QString tiny = "1E-4500";
        setView(*form, "0", tiny, "1", "1,0000000000000000001", 100);
        const QImage before = bitmapCopy(*form);
        QString shown;
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); });
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        QCOMPARE(shown,
                 QStringLiteral("Výřez je příliš hluboký nebo leží příliš daleko, program ho nenakreslí."));
        // Nothing was drawn.
        QCOMPARE(bitmapCopy(*form), before);
    }
};

QTEST_MAIN(DeepRenderTest)
#include "tst_deeprender.moc"
