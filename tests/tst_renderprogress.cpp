// The progress of a picture render on standard error: rewritten in place on
// a terminal, a line a tenth elsewhere, always ending at 100 %, with a deep
// view's pixels computed again. A zoom's: the frames done, the frame in
// progress and its share, in place on a terminal, a line a frame elsewhere,
// the last with the deep frames' pixels computed again.
#include "RenderProgress.h"
#include "ZoomProgress.h"

#include <QLocale>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What was written to a stream, read back from where it went.
QByteArray drain(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

// Everything a file stream was given.
QByteArray writtenTo(std::FILE *file)
{
    std::rewind(file);
    const QByteArray text = drain(::fileno(file));
    std::fclose(file);
    return text;
}

// A pseudo-terminal: what the program writes to `terminal` comes out at
// `master`.
struct Terminal {
    int master = -1;
    std::FILE *terminal = nullptr;

    bool open()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return false;
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        terminal = slave < 0 ? nullptr : ::fdopen(slave, "w");
        return terminal != nullptr;
    }
    // Closes the terminal and gives what was written.
    QByteArray written()
    {
        std::fclose(terminal);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        const QByteArray text = drain(master);
        ::close(master);
        return text;
    }
};

} // namespace

class RenderProgressTest : public QObject {
    Q_OBJECT

private slots:
    void linePerTenthWhenNotATerminal()
    {
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            RenderProgress progress(100, 50, false, file);
            for (std::int64_t done = 0; done <= 5000; done += 100)
                progress.update(done);
            progress.finish();
        }
        std::rewind(file);
        const QByteArray text = drain(::fileno(file));
        std::fclose(file);
        const QList<QByteArray> lines = text.trimmed().split('\n');
        QCOMPARE(lines.size(), 10);
        QVERIFY(lines.first().startsWith("Hotovo  10 %, "));
        QVERIFY(lines.last().startsWith("Hotovo 100 %, "));
        QVERIFY(!text.contains('\r'));
    }

    void rewrittenInPlaceOnATerminal()
    {
        Terminal pty;
        QVERIFY(pty.open());
        {
            RenderProgress progress(10, 10, false, pty.terminal);
            progress.update(37);
            progress.abandon();  // a failure's message comes on a line of its own
            progress.update(50); // within the interval: not shown
            progress.finish();
        }
        const QByteArray text = pty.written();
        QVERIFY2(text.startsWith("\rHotovo  37 %, "), text.constData());
        QVERIFY2(text.contains("\r\n\rHotovo 100 %, ") || text.contains("\n\rHotovo 100 %, "),
                 text.constData());
        QVERIFY(!text.contains(" 50 %"));
        QVERIFY(text.endsWith("\n"));
    }

    // The closing line's last words, for a deep view only, in the
    // program's decimal comma whatever the locale.
    void closingLineTellsTheRedonePixels_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("deep");
        QTest::addColumn<qint64>("redone");
        QTest::addColumn<qint64>("tied");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("ending"); // after the rows a second
        for (const char *locale : {"C", "cs_CZ"}) {
            QTest::addRow("%s, shallow", locale) << locale << false << 0ll << 0ll << 600 << " řádků/s";
            QTest::addRow("%s, deep, none redone", locale)
                << locale << true << 0ll << 0ll << 600 << " řádků/s, znovu spočteno 0 z 360000 pixelů (0 %)";
            // 43 / 360000 = 0.01194 %.
            QTest::addRow("%s, deep, a few", locale)
                << locale << true << 43ll << 0ll << 600
                << " řádků/s, znovu spočteno 43 z 360000 pixelů (0,012 %)";
            QTest::addRow("%s, deep, with ties", locale)
                << locale << true << 600ll << 2ll << 600
                << " řádků/s, znovu spočteno 600 z 360000 pixelů (0,167 %), z toho hraničních 2";
            // 1 / 65535^2 = 2.3e-8 %: above 0, below what three decimals show.
            QTest::addRow("%s, deep, one of the largest picture", locale)
                << locale << true << 1ll << 0ll << 65535
                << " řádků/s, znovu spočteno 1 z 4294836225 pixelů (pod 0,001 %)";
        }
    }

    void closingLineTellsTheRedonePixels()
    {
        QFETCH(QString, locale);
        QFETCH(bool, deep);
        QFETCH(qint64, redone);
        QFETCH(qint64, tied);
        QFETCH(int, width);
        QFETCH(QString, ending);
        QLocale::setDefault(QLocale(locale));
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            RenderProgress progress(width, width, false, file);
            progress.finish(deep ? std::optional<RedoCount>(RedoCount{redone, tied}) : std::nullopt);
        }
        QLocale::setDefault(QLocale::c());
        const QByteArray line = writtenTo(file).trimmed();
        QVERIFY2(line.startsWith("Hotovo 100 %, ") && line.endsWith(ending.toUtf8()), line.constData());
        QCOMPARE(line.count("řádků/s"), 1);
    }

    void quietSaysNothing()
    {
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            RenderProgress progress(10, 10, true, file);
            progress.update(50);
            progress.finish();
        }
        QCOMPARE(std::ftell(file), 0L);
        std::fclose(file);
    }

    // Frames kept from an earlier run count as done but not towards the
    // rate; each frame rendered is a line, the last says the rate alone.
    void zoomLinePerFrameWhenNotATerminal()
    {
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            ZoomProgress progress(3, false, file);
            progress.frameKept();
            for (const int k : {5, 6}) {
                progress.frameStarted(k);
                progress.update(0.5);
                progress.frameDone();
            }
            progress.finish();
        }
        std::rewind(file);
        const QByteArray text = drain(::fileno(file));
        std::fclose(file);
        const QList<QByteArray> lines = text.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("Hotovo 2 z 3 snímků, ") && lines[0].contains(" zbývá 0:00:"),
                 lines[0].constData());
        QVERIFY2(lines[1].startsWith("Hotovo 3 z 3 snímků, ") && lines[1].contains(" zbývá 0:00:00"),
                 lines[1].constData());
        QVERIFY2(lines[2].startsWith("Hotovo 3 z 3 snímků, ") && lines[2].endsWith(" snímků/min"),
                 lines[2].constData());
        QVERIFY(!text.contains('\r'));
    }

    // The closing line sums the deep frames' pixels and theirs alone.
    void zoomClosingLineTellsTheDeepFramesRedonePixels_data()
    {
        QTest::addColumn<QList<bool>>("deep"); // per frame
        QTest::addColumn<QString>("ending");
        QTest::newRow("shallow frames") << QList<bool>{false, false} << " snímků/min";
        QTest::newRow("into the deep")
            << QList<bool>{false, true, true}
            << " snímků/min, znovu spočteno 7 z 200 pixelů (3,500 %), z toho hraničních 2";
    }

    void zoomClosingLineTellsTheDeepFramesRedonePixels()
    {
        QFETCH(QList<bool>, deep);
        QFETCH(QString, ending);
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            ZoomProgress progress(static_cast<int>(deep.size()), false, file);
            for (int k = 0; k < deep.size(); ++k) {
                progress.frameStarted(k);
                // 100 pixels a frame; deep frame k redoes 2 + k, 1 of them a tie.
                progress.frameDone(deep[k] ? std::optional<RedoCount>(RedoCount{2 + k, 1}) : std::nullopt,
                                   100);
            }
            progress.finish();
        }
        const QList<QByteArray> lines = writtenTo(file).trimmed().split('\n');
        QVERIFY2(lines.last().endsWith(ending.toUtf8()), lines.last().constData());
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(!lines[i].contains("znovu"), lines[i].constData());
    }

    void zoomRewrittenInPlaceOnATerminal()
    {
        Terminal pty;
        QVERIFY(pty.open());
        {
            ZoomProgress progress(4, false, pty.terminal);
            progress.frameStarted(7);
            progress.update(0.25);
            progress.abandon();
            progress.update(0.5); // within the interval: not shown
        }
        const QByteArray text = pty.written();
        QVERIFY2(text.startsWith(QStringLiteral("\rHotovo 0 z 4 snímků, snímek 7:  25 %, ").toUtf8()),
                 text.constData());
        QVERIFY(!text.contains(" 50 %"));
        QVERIFY(text.endsWith("\n"));
    }

    void zoomQuietSaysNothing()
    {
        std::FILE *file = std::tmpfile();
        QVERIFY(file);
        {
            ZoomProgress progress(2, true, file);
            progress.frameStarted(0);
            progress.update(0.5);
            progress.frameDone();
            progress.finish();
        }
        QCOMPARE(std::ftell(file), 0L);
        std::fclose(file);
    }
};

QTEST_GUILESS_MAIN(RenderProgressTest)
#include "tst_renderprogress.moc"
