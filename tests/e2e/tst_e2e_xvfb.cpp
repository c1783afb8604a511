// The real program on a virtual X server: what reaches the screen after
// start-up and after a zoom by a real pointer, and that closing the window
// ends the process. The screen is read back with ImageMagick's import and
// compared pixel by pixel with the independent reference render.
#include "ReferenceRender.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifdef QUELVORA_E2E_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

constexpr int kImageSize = 600;
// The render is progressive and much slower under the sanitizers.
constexpr int kScreenTimeoutMs = 30000;
constexpr int kToolTimeoutMs = 20000;

const ReferenceView kDefaultView{-2, 0.5L, -1.25L, 1.25L, 30};
const ReferenceView kZoomedView{-0.954166666666667L, -0.545833333333333L, -0.204166666666667L,
                                0.204166666666667L, 40};
const QPoint kZoomPoint(300, 300);

// Children die with the test, even when it is killed on a timeout.
void dieWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

struct Difference {
    int count = 0;
    QPoint first{-1, -1};
    QRgb actual = 0, expected = 0;
};

Difference compareImages(const QImage &actual, const QImage &expected)
{
    Difference d;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y) & RGB_MASK, e = expected.pixel(x, y) & RGB_MASK;
            if (a == e)
                continue;
            if (d.count++ == 0) {
                d.first = QPoint(x, y);
                d.actual = a;
                d.expected = e;
            }
        }
    }
    return d;
}

QString colourName(QRgb rgb)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

// The outline the program draws around the pointer: columns cx - 49 and
// cx + 48, rows cy - 49 and cy + 48, in white.
QImage withSelectionSquare(QImage image, QPoint centre)
{
    const QRgb white = qRgb(255, 255, 255);
    const int left = centre.x() - 49, right = centre.x() + 48;
    const int top = centre.y() - 49, bottom = centre.y() + 48;
    for (int i = 0; i < 98; ++i) {
        image.setPixel(left + i, top, white);
        image.setPixel(left + i, bottom, white);
        image.setPixel(left, top + i, white);
        image.setPixel(right, top + i, white);
    }
    return image;
}

#ifdef QUELVORA_E2E_HAVE_XCB
// Sends the window the close request a window manager sends for the
// title-bar close button; there is no window manager on this server.
bool requestWindowClose(const QByteArray &display, quint32 window)
{
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char *name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // A round trip, so the message is through before we hang up.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const bool ok = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return ok;
}
#endif

} // namespace

class E2eXvfbTest : public QObject {
    Q_OBJECT

public:
    ~E2eXvfbTest() override { stopAll(); }

private slots:
    void initTestCase();
    void cleanupTestCase() { stopAll(); }

    void startUpShowsTheDefaultView();
    void pointerShowsTheSelectionSquare();
    void clickZoomsIntoTheSquare();
    void closingTheWindowEndsTheProgram();

private:
    bool startServer(QString *error);
    std::optional<QByteArray> runTool(const QString &program, const QStringList &arguments,
                                      int timeoutMs = kToolTimeoutMs);
    QImage screenshot();
    void waitForScreen(const QImage &expected);
    QPoint screenPoint(QPoint imagePoint) const { return m_clientOrigin + imagePoint; }
    void stopAll();

    QProcess m_server;
    QProcess m_program;
    QByteArray m_display;
    QByteArray m_programOutput;
    QString m_windowId;
    QPoint m_clientOrigin;
};

bool E2eXvfbTest::startServer(QString *error)
{
    // Xvfb picks a free display itself and writes its number to this pipe
    // once it accepts connections.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe2 failed");
        return false;
    }
    const int readEnd = fds[0], writeEnd = fds[1];
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setChildProcessModifier([writeEnd] {
        dieWithParent();
        fcntl(writeEnd, F_SETFD, 0);
    });
    m_server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                   {QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    close(writeEnd);
    const bool started = m_server.waitForStarted(kToolTimeoutMs);

    QByteArray number;
    QDeadlineTimer deadline(kToolTimeoutMs);
    while (started && !number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{readEnd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))) <= 0)
            continue;
        char buffer[16];
        const ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n <= 0)
            break; // Xvfb exited without a display
        number.append(buffer, n);
    }
    close(readEnd);
    if (!number.endsWith('\n')) {
        m_server.waitForFinished(100);
        *error =
            QStringLiteral("Xvfb did not report a display: ") + QString::fromLocal8Bit(m_server.readAll());
        return false;
    }
    m_display = ':' + number.trimmed();
    return true;
}

std::optional<QByteArray> E2eXvfbTest::runTool(const QString &program, const QStringList &arguments,
                                               int timeoutMs)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    environment.remove(QStringLiteral("XAUTHORITY"));
    tool.setProcessEnvironment(environment);
    tool.setChildProcessModifier(dieWithParent);
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        qWarning().noquote() << program << arguments.join(u' ') << "did not finish in" << timeoutMs << "ms";
        stopProcess(tool);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(u' ') << "failed with" << tool.exitCode() << ":"
                             << tool.readAllStandardError();
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

void E2eXvfbTest::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                                 .arg(QString::fromLatin1(tool))));
    }
    QVERIFY2(QFileInfo::exists(QStringLiteral(QUELVORA_BINARY)), QUELVORA_BINARY);

    QString error;
    QVERIFY2(startServer(&error), qPrintable(error));

    // The pointer starts in the middle of the screen, over the image; parked
    // off the window, it moves nothing until the test moves it.
    QVERIFY(runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                QStringLiteral("0"), QStringLiteral("0")}));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QString());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("cs_CZ.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_NUMERIC"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    // Only matters for a sanitizer build of the program.
    QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
    if (!leakOptions.isEmpty())
        leakOptions += u':';
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       leakOptions + QStringLiteral("suppressions=" QUELVORA_E2E_LSAN_SUPPRESSIONS));
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setChildProcessModifier(dieWithParent);
    m_program.start(QStringLiteral(QUELVORA_BINARY), {});
    QVERIFY2(m_program.waitForStarted(kToolTimeoutMs), qPrintable(m_program.errorString()));

    const auto found =
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Quelvora v 1\\.2$")});
    QVERIFY2(found, "the window \"Quelvora v 1.2\" did not appear");
    m_windowId = QString::fromLatin1(found->split('\n').value(0)).trimmed();

    const auto geometry = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                              QStringLiteral("--shell"), m_windowId});
    QVERIFY(geometry);
    int x = -1, y = -1;
    for (const QByteArray &line : geometry->split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        else if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    QVERIFY2(x >= 0 && y >= 0 && x + kImageSize <= 1024 && y + kImageSize <= 768, geometry->constData());
    // With no window manager there is no frame: the window is its client area.
    m_clientOrigin = QPoint(x, y);
}

QImage E2eXvfbTest::screenshot()
{
    const auto png = runTool(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    return png ? QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
}

// Polls the screen until the image area shows exactly the expected picture.
void E2eXvfbTest::waitForScreen(const QImage &expected)
{
    QDeadlineTimer deadline(kScreenTimeoutMs);
    QImage screen;
    Difference difference;
    for (;;) {
        if (m_program.state() == QProcess::NotRunning)
            QFAIL(qPrintable(QStringLiteral("the program ended (exit code %1):\n%2")
                                 .arg(m_program.exitCode())
                                 .arg(QString::fromLocal8Bit(m_program.readAll()))));
        screen = screenshot();
        if (!screen.isNull()) {
            difference = compareImages(screen.copy(QRect(m_clientOrigin, expected.size())), expected);
            if (difference.count == 0)
                return;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }

    const QString stem = QDir(QStringLiteral(QUELVORA_E2E_OUTPUT_DIR))
                             .filePath(QString::fromLatin1(QTest::currentTestFunction()));
    screen.save(stem + QStringLiteral("-screen.png"));
    expected.save(stem + QStringLiteral("-expected.png"));
    m_programOutput += m_program.readAll();
    QFAIL(qPrintable(
        QStringLiteral("after %1 ms the image area at (%2, %3) still differs in %4 pixels; first at "
                       "image (%5, %6): %7 instead of %8. Last screen: %9-screen.png, expected "
                       "image: %9-expected.png. Program output:\n%10")
            .arg(kScreenTimeoutMs)
            .arg(m_clientOrigin.x())
            .arg(m_clientOrigin.y())
            .arg(screen.isNull() ? -1 : difference.count)
            .arg(difference.first.x())
            .arg(difference.first.y())
            .arg(colourName(difference.actual), colourName(difference.expected), stem,
                 QString::fromLocal8Bit(m_programOutput))));
}

void E2eXvfbTest::startUpShowsTheDefaultView()
{
    waitForScreen(referenceImage(kDefaultView));
}

void E2eXvfbTest::pointerShowsTheSelectionSquare()
{
    const QPoint at = screenPoint(kZoomPoint);
    QVERIFY(runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                QString::number(at.x()), QString::number(at.y())}));
    const QImage expected = withSelectionSquare(referenceImage(kDefaultView), kZoomPoint);
    QCOMPARE(expected.pixel(251, 251), qRgb(255, 255, 255));
    QCOMPARE(expected.pixel(348, 348), qRgb(255, 255, 255));
    waitForScreen(expected);
}

void E2eXvfbTest::clickZoomsIntoTheSquare()
{
    QVERIFY(runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}));
    // The pointer has not moved since, so no square is drawn on the new view.
    waitForScreen(referenceImage(kZoomedView));
}

void E2eXvfbTest::closingTheWindowEndsTheProgram()
{
#ifdef QUELVORA_E2E_HAVE_XCB
    QVERIFY(requestWindowClose(m_display, m_windowId.toUInt()));
    const bool finished = m_program.waitForFinished(kScreenTimeoutMs);
    m_programOutput += m_program.readAll();
    QVERIFY2(finished, qPrintable(QStringLiteral("still running after the close request; output:\n") +
                                  QString::fromLocal8Bit(m_programOutput)));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_program.exitCode() == 0, qPrintable(QStringLiteral("exit code %1; output:\n%2")
                                                       .arg(m_program.exitCode())
                                                       .arg(QString::fromLocal8Bit(m_programOutput))));
#else
    QSKIP("built without the xcb library, so the window cannot be asked to close");
#endif
}

void E2eXvfbTest::stopAll()
{
    stopProcess(m_program);
    stopProcess(m_server);
}

QTEST_GUILESS_MAIN(E2eXvfbTest)
#include "tst_e2e_xvfb.moc"
