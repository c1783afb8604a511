// The progress of a picture render on standard error: rewritten in place on
// a terminal, a line a tenth elsewhere, always ending at 100 %. A zoom's:
// the frames done, the frame in progress and its share, in place on a
// terminal, a line a frame elsewhere.
#include "RenderProgress.h"
#include "ZoomProgress.h"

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
