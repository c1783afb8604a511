// The render through the real window with its escape steps computed on
// several threads: the same image as the plain one-pixel reference for any
// number of threads, and the same behaviour mid-render (abandoning, nested
// renders, the defaults command, a saved picture, a failed nested render,
// closing) as with one.
#include "Bitmap.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "engine/RenderWorkers.h"
#include "text/DecimalSeparator.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 600;

struct IdentityCase {
    const char *name;
    const char *texts[4];
    ReferenceView view;
    int columnStep; // compare every column (1) or every columnStep-th one
};

// clang-format off
const IdentityCase kIdentityCases[] = {
    {"default",   {"-2", "0,5", "-1,25", "1,25"},   {-2, 0.5L, -1.25L, 1.25L, 256}, 1},
    {"mirrored",  {"0,5", "-2", "-1,25", "1,25"},   {0.5L, -2, -1.25L, 1.25L, 256}, 1},
    // 510 mod 255 = 0: the colour step of 255 div 255.
    {"limit 510", {"-2", "0,5", "-1,25", "1,25"},   {-2, 0.5L, -1.25L, 1.25L, 510}, 1},
    {"zoom 1e-12", {"-0,743643887037651", "-0,743643887036651", "0,13182590420483", "0,13182590420583"},
                  {-0.743643887037651L, -0.743643887036651L, 0.13182590420483L, 0.13182590420583L, 300}, 1},
    // Near the boundary a thousand steps turn any other rounding into
    // other escape steps.
    {"zoom 1e-6", {"-0,743644387", "-0,743643387", "0,131825404", "0,131826404"},
                  {-0.743644387L, -0.743643387L, 0.131825404L, 0.131826404L, 1000}, 1},
    {"no width",  {"-0,75", "-0,75", "-1,25", "1,25"}, {-0.75L, -0.75L, -1.25L, 1.25L, 256}, 1},
    {"no height", {"-2", "0,5", "0,1", "0,1"},        {-2, 0.5L, 0.1L, 0.1L, 256}, 1},
    {"tiny",      {"-1E-300", "1E-300", "-1E-300", "1E-300"}, {-1e-300L, 1e-300L, -1e-300L, 1e-300L, 64}, 1},
    {"huge",      {"1E300", "1,5E300", "-1E300", "1E300"},    {1e300L, 1.5e300L, -1e300L, 1e300L, 64}, 1},
    // Every pixel settles on a cycle, which the kernel finds early: the
    // reference runs every step, so only some columns are compared.
    {"cardioid",  {"-0,3", "-0,1", "-0,1", "0,1"},    {-0.3L, -0.1L, -0.1L, 0.1L, 500, 2, 3, 1}, 10},
    {"period-2 bulb", {"-1,1", "-0,9", "-0,1", "0,1"}, {-1.1L, -0.9L, -0.1L, 0.1L, 3000}, 15},
};
// clang-format on

const QImage &referenceOf(int index)
{
    static std::map<int, QImage> cache;
    QImage &image = cache[index];
    if (image.isNull())
        image = referenceImage(kIdentityCases[index].view);
    return image;
}

QString describe(QPoint p)
{
    return QStringLiteral("first difference at (%1, %2)").arg(p.x()).arg(p.y());
}

// The first pixel, in column order, where two images differ, or (-1, -1).
QPoint firstDifferenceOf(const QImage &a, const QImage &b)
{
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y)
            if (a.pixel(x, y) != b.pixel(x, y))
                return {x, y};
    return {-1, -1};
}

// Runs action in the n-th event processing from now, which a render does
// after every second column (and inside columns that take long).
void atEventProcessing(QObject *context, int n, std::function<void()> action)
{
    auto *timer = new QTimer(context);
    timer->setInterval(0);
    auto count = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, context, [timer, count, n, action] {
        if (++*count < n)
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Whether image is before, in column order, up to some pixel, and after from
// there on (the pixel itself may be black, as a pixel in progress is).
bool switchesOnce(const QImage &image, const QImage &before, const QImage &after, int *at)
{
    int p = 0;
    while (p < kSize * kSize && image.pixel(p / kSize, p % kSize) == before.pixel(p / kSize, p % kSize))
        ++p;
    *at = p;
    for (int q = p; q < kSize * kSize; ++q) {
        const QRgb pixel = image.pixel(q / kSize, q % kSize);
        if (pixel != after.pixel(q / kSize, q % kSize) && !(q == p && pixel == qRgb(0, 0, 0)))
            return false;
    }
    return true;
}

} // namespace

class RenderThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(","); }
    void cleanup() { qunsetenv("QUELVORA_THREADS"); }

    void sameImageWithAnyThreadCount_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("index");
        for (int index = 0; index < static_cast<int>(std::size(kIdentityCases)); ++index)
            for (const int threads : {1, 2, 3, 8})
                QTest::addRow("%s, %d threads", kIdentityCases[index].name, threads) << threads << index;
    }
    void sameImageWithAnyThreadCount()
    {
        QFETCH(int, threads);
        QFETCH(int, index);
        const IdentityCase &c = kIdentityCases[index];
        auto form = start(threads);
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.view.limit);
        ui.redField->setValue(c.view.r);
        ui.greenField->setValue(c.view.g);
        ui.blueField->setValue(c.view.b);
        QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        QVERIFY(!form->isRendering());
        const QImage image = bitmapCopy(*form);
        if (c.columnStep == 1) {
            const QImage &want = referenceOf(index);
            if (image != want)
                QFAIL(qPrintable(describe(firstDifferenceOf(image, want))));
        } else {
            std::vector<int> columns;
            for (int x = 0; x < kSize; x += c.columnStep)
                columns.push_back(x);
            columns.push_back(kSize - 1);
            for (const int x : columns)
                for (int y = 0; y < kSize; ++y)
                    if (image.pixel(x, y) != referencePixel(c.view, x, y))
                        QFAIL(qPrintable(describe({x, y})));
        }
        QCOMPARE(ui.displaySurface->canvas().copy(0, 0, kSize, kSize), image);
    }

    // The draw button mid-render: the nested render's image replaces the
    // outer one's, of which nothing computed ahead reaches the bitmap.
    void drawButtonAbandonsMidRender_data() { addThreadCounts(); }
    void drawButtonAbandonsMidRender()
    {
        QFETCH(int, threads);
        auto form = start(threads);
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-0,743644387", "-0,743643387", "0,131825404", "0,131826404", 1000);
        atEventProcessing(form.get(), 100, [&] {
            setView(*form, "-1", "0", "-0,5", "0,5", 40);
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        });
        form->startupTimerFired();
        QVERIFY(!form->isRendering());
        QCOMPARE(firstDifference(bitmapCopy(*form), {-1, 0, -0.5L, 0.5L, 40}), QPoint(-1, -1));
    }

    // A nested render that fails mid-render: the outer one carries on with
    // its own view, its steps computed ahead and after alike.
    void failingNestedRenderMidRender_data() { addThreadCounts(); }
    void failingNestedRenderMidRender()
    {
        QFETCH(int, threads);
        auto form = start(threads);
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-0,743644387", "-0,743643387", "0,131825404", "0,131826404", 300);
        QString shown;
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); });
        atEventProcessing(form.get(), 100, [&] {
            setView(*form, "-2", "0,5", "-1,25", "x", 50);
            QTest::mouseClick(ui.drawButton, Qt::LeftButton);
        });
        form->startupTimerFired();
        QVERIFY(driver.fired());
        QCOMPARE(shown, QStringLiteral("'x' is not a valid floating point value."));
        QVERIFY(!form->isRendering());
        QCOMPARE(firstDifference(bitmapCopy(*form),
                                 {-0.743644387L, -0.743643387L, 0.131825404L, 0.131826404L, 300}),
                 QPoint(-1, -1));
    }

    // The defaults command mid-render: the image has the old limit up to
    // some pixel well inside it and the new one from there on, also where
    // the workers had computed ahead with the old one.
    void defaultsMidRenderChangeTheLimit_data() { addThreadCounts(); }
    void defaultsMidRenderChangeTheLimit()
    {
        QFETCH(int, threads);
        auto form = start(threads);
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-2", "0,5", "-1,25", "1,25", 300);
        atEventProcessing(form.get(), 100, [&] { QTest::mouseClick(ui.defaultsButton, Qt::LeftButton); });
        form->startupTimerFired();
        QVERIFY(!form->isRendering());
        QCOMPARE(form->renderLimit(), 30);
        const QImage before = referenceImage({-2, 0.5L, -1.25L, 1.25L, 300});
        const QImage after = referenceImage({-2, 0.5L, -1.25L, 1.25L, 30});
        int at = 0;
        QVERIFY(switchesOnce(bitmapCopy(*form), before, after, &at));
        QVERIFY2(at / kSize >= 150 && at / kSize <= 250, qPrintable(QString::number(at / kSize)));
    }

    // A picture saved mid-render holds the columns drawn so far and the
    // previous image beyond them, not what the workers computed ahead.
    void savedPictureMidRender_data() { addThreadCounts(); }
    void savedPictureMidRender()
    {
        QFETCH(int, threads);
        auto form = start(threads);
        QVERIFY(form);
        const WindowControls ui(*form);
        const QImage previous = bitmapCopy(*form);
        setView(*form, "-2", "0,5", "-1,25", "1,25", 200);
        ui.redField->setValue(3);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("partial.bmp");
        QImage atSave;
        atEventProcessing(form.get(), 100, [&] {
            atSave = bitmapCopy(*form);
            ModalDriver driver([&](QWidget *dialog) { chooseFile(dialog, fileName); });
            QTest::mouseClick(ui.savePictureButton, Qt::LeftButton);
        });
        form->startupTimerFired();
        QVERIFY(!form->isRendering());
        const QImage saved = QImage(fileName).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved, atSave);
        const QImage drawn = referenceImage({-2, 0.5L, -1.25L, 1.25L, 200, 3, 2, 3});
        int at = 0;
        QVERIFY(switchesOnce(saved, drawn, previous, &at));
        QVERIFY2(at / kSize >= 150 && at / kSize <= 250, qPrintable(QString::number(at / kSize)));
        QCOMPARE(bitmapCopy(*form), drawn);
    }

    // Closing mid-render abandons the render at once; once it has returned,
    // the workers are stopped and joined.
    void closeMidRender_data() { addThreadCounts(); }
    void closeMidRender()
    {
        QFETCH(int, threads);
        auto form = start(threads);
        QVERIFY(form);
        QVERIFY(form->hasRenderWorkers());
        const ReferenceView view{-2, 0.5L, -1.25L, 1.25L, 60};
        setView(*form, "-2", "0,5", "-1,25", "1,25", 60);
        bool visibleAfterClose = true;
        atEventProcessing(form.get(), 100, [&] {
            form->close();
            visibleAfterClose = form->isVisible();
        });
        form->startupTimerFired();
        QVERIFY(!visibleAfterClose);
        QVERIFY(!form->isRenderRunning());
        QVERIFY(firstDifference(bitmapCopy(*form), view) != QPoint(-1, -1));
        QVERIFY(!form->hasRenderWorkers());
    }

private:
    // The behaviour mid-render matters where there are workers.
    static void addThreadCounts()
    {
        QTest::addColumn<int>("threads");
        for (const int threads : {2, 3, 8})
            QTest::addRow("%d threads", threads) << threads;
    }

    std::unique_ptr<MainWindow> start(int threads)
    {
        qputenv("QUELVORA_THREADS", QByteArray::number(threads));
        auto form = startMainWindow();
        if (form && form->renderWorkers().threads() != static_cast<unsigned>(threads))
            return nullptr;
        return form;
    }
};

QTEST_MAIN(RenderThreadsTest)
#include "tst_renderthreads.moc"
