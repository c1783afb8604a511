// The progress of a picture render on standard error: rewritten in place on
// a terminal, a line a tenth elsewhere, always ending at 100 %.
#include "RenderProgress.h"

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
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        QVERIFY(slave >= 0);
        std::FILE *terminal = ::fdopen(slave, "w");
        QVERIFY(terminal);
        {
            RenderProgress progress(10, 10, false, terminal);
            progress.update(37);
            progress.abandon();  // a failure's message comes on a line of its own
            progress.update(50); // within the interval: not shown
            progress.finish();
        }
        std::fclose(terminal);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        const QByteArray text = drain(master);
        ::close(master);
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
};

QTEST_GUILESS_MAIN(RenderProgressTest)
#include "tst_renderprogress.moc"
