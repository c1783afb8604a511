// The real program on a virtual X server, driven as a person drives it: the
// real pointer and keyboard through xdotool, the screen read back with
// ImageMagick's import and compared pixel by pixel with the independent
// reference render. Every test function gets a freshly started program, so
// each begins at the default view with the pointer never over the image.
#include "ReferenceRender.h"
#include "ToolkitArguments.h"
#include "text/NumberText.h"
#include "view/DeepZoom.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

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
constexpr int kPollMs = 50;
// Longer than the toolkit's double-click interval (400 ms by default).
constexpr int kDoubleClickPauseMs = 1000;
const QSize kScreenSize(1024, 768);
// Room for the window at twice its size.
const QSize kScaledScreenSize(1700, 1300);
constexpr int kScale = 2;

const ReferenceView kDefaultView{-2, 0.5L, -1.25L, 1.25L, 30};
const ReferenceView kZoomedView{-0.954166666666667L, -0.545833333333333L, -0.204166666666667L,
                                0.204166666666667L, 40};
const ReferenceView kLoadedView{-1, 0, -0.5L, 0.5L, 50, 3, 2, 1};
const QByteArray kLoadedViewFile = "[window]\ntopleft.rel=-1\ntopleft.img=0\nbottomright.rel=-0,5\n"
                                   "bottomright.img=0,5\niter=50\nr=3\ng=2\nb=1\n";
// The texts of kZoomedView as the zoom writes them.
const QByteArray kZoomedViewFile =
    "[window]\ntopleft.rel=-0,954166666666667\ntopleft.img=-0,545833333333333\n"
    "bottomright.rel=-0,204166666666667\nbottomright.img=0,204166666666667\n"
    "iter=40\nr=1\ng=2\nb=3\n";
const QByteArray kDefaultViewFile = "[window]\ntopleft.rel=-2\ntopleft.img=0,5\nbottomright.rel=-1,25\n"
                                    "bottomright.img=1,25\niter=30\nr=1\ng=2\nb=3\n";
// Its left edge is not a number, so its render fails.
const QByteArray kUnreadableViewFile = "[window]\ntopleft.rel=x\ntopleft.img=0,5\nbottomright.rel=-1,25\n"
                                       "bottomright.img=1,25\niter=30\nr=1\ng=2\nb=3\n";
// Near the neck at -0.75 with the largest limit a single pixel takes about a
// tenth of a second, the whole image hours.
const QByteArray kLongRenderFile = "[window]\ntopleft.rel=-0,7500001\ntopleft.img=-0,7499999\n"
                                   "bottomright.rel=0,0000001\nbottomright.img=0,0000003\n"
                                   "iter=2147483647\nr=1\ng=2\nb=3\n";
const QPoint kZoomPoint(300, 300);
// A 600 x 600 picture at 32 bits per pixel behind the two headers.
constexpr qint64 kPictureFileSize = 14 + 40 + qint64(kImageSize) * kImageSize * 4;

// Window titles as xdotool's regular expressions. The file dialogs are
// given no caption, so they carry Qt's own titles, in Czech where Qt's
// translations are installed ("Uložit jako", "Otevřít"; the legacy window
// name xdotool reads spells the accented letters in several bytes).
const QString kMainWindowTitle = QStringLiteral("^Quelvora v 1\\.2$");
const QString kSaveDialogTitle = QStringLiteral("^(Save As|Ulo.+ jako)$");
const QString kOpenDialogTitle = QStringLiteral("^(Open|Otev.+t)$");
const QString kAboutBoxTitle = QStringLiteral("^O programu\\.\\.\\.$");
// The error box is titled with the program's name.
const QString kErrorBoxTitle = QStringLiteral("^Quelvora$");

// Buttons of the main window, in its client coordinates.
const QRect kSavePositionButton(616, 224, 81, 25);
const QRect kLoadPositionButton(704, 224, 89, 25);
const QRect kSavePictureButton(648, 496, 113, 25);
const QRect kAboutButton(648, 568, 113, 33);
const QRect kDefaultsButton(648, 464, 113, 25);
const QRect kDrawButton(648, 536, 113, 33);

// The About box's first link, in its client coordinates: where its caption
// starts, and a point on it.
const QRect kFirstLinkArea(16, 80, 60, 13);
const QPoint kFirstLinkPoint(24, 86);
// Its OK button, in its client coordinates.
const QRect kAboutOkButton(160, 163, 81, 25);

// Test functions that run with a window manager that frames the windows
// (openbox); the others run on the bare server.
const QStringList kFramedTests{QStringLiteral("windowsAreCentredWithTheirFrames"),
                               QStringLiteral("zoomAfterAModalWindowIsUnderThePointer")};
const QRgb kLinkColour = qRgb(0, 0, 255);
const QRgb kLinkHoverColour = qRgb(0, 255, 255);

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

QString describe(const Difference &d)
{
    return QStringLiteral("%1 pixels differ; first at image (%2, %3): %4 instead of %5")
        .arg(d.count)
        .arg(d.first.x())
        .arg(d.first.y())
        .arg(colourName(d.actual), colourName(d.expected));
}

// The outline the program draws around the pointer: columns cx - 49 and
// cx + 48, rows cy - 49 and cy + 48, in white, as far as they fall inside
// the image.
QImage withSelectionSquare(QImage image, QPoint centre)
{
    const QRgb white = qRgb(255, 255, 255);
    const int left = centre.x() - 49, right = centre.x() + 48;
    const int top = centre.y() - 49, bottom = centre.y() + 48;
    auto plot = [&image, white](int x, int y) {
        if (image.valid(x, y))
            image.setPixel(x, y, white);
    };
    for (int i = 0; i < 98; ++i) {
        plot(left + i, top);
        plot(left + i, bottom);
        plot(left, top + i);
        plot(right, top + i);
    }
    return image;
}

int countPixels(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & RGB_MASK) == (colour & RGB_MASK);
    return count;
}

// Reads the picture file the program writes: a 14-byte file header, a
// 40-byte information header, 32 bits per pixel (blue, green, red, unused)
// with no colour table, rows bottom-up.
QImage decodePicture(const QByteArray &bytes, QString *error)
{
    if (bytes.size() < 54) {
        *error = QStringLiteral("%1 bytes are fewer than the two headers").arg(bytes.size());
        return {};
    }
    const char *data = bytes.constData();
    const qint64 width = qFromLittleEndian<qint32>(data + 18), height = qFromLittleEndian<qint32>(data + 22);
    const struct {
        const char *name;
        qint64 actual, expected;
    } fields[] = {
        {"signature", qFromLittleEndian<quint16>(data), 0x4D42}, // "BM"
        {"file size", qFromLittleEndian<quint32>(data + 2), bytes.size()},
        {"offset of the pixels", qFromLittleEndian<quint32>(data + 10), 54},
        {"information header size", qFromLittleEndian<quint32>(data + 14), 40},
        {"width", width, kImageSize},
        {"height (positive: bottom-up)", height, kImageSize},
        {"planes", qFromLittleEndian<quint16>(data + 26), 1},
        {"bits per pixel", qFromLittleEndian<quint16>(data + 28), 32},
        {"compression", qFromLittleEndian<quint32>(data + 30), 0},
        {"length of the file", bytes.size(), 54 + width * height * 4},
    };
    for (const auto &field : fields) {
        if (field.actual != field.expected) {
            *error = QStringLiteral("%1 is %2, not %3")
                         .arg(QLatin1String(field.name))
                         .arg(field.actual)
                         .arg(field.expected);
            return {};
        }
    }
    QImage image(kImageSize, kImageSize, QImage::Format_RGB32);
    const auto *pixels = reinterpret_cast<const uchar *>(data + 54);
    for (int row = 0; row < kImageSize; ++row) {
        const uchar *in = pixels + qsizetype(row) * kImageSize * 4;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(kImageSize - 1 - row));
        for (int x = 0; x < kImageSize; ++x)
            out[x] = qRgb(in[4 * x + 2], in[4 * x + 1], in[4 * x]);
    }
    return image;
}

// Polls until done() holds or the time is up; says whether it held.
bool pollUntil(const std::function<bool()> &done, int timeoutMs = kToolTimeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
}

#ifdef QUELVORA_E2E_HAVE_XCB
// Processor time a process has used so far, in clock ticks.
qint64 processorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the parenthesised command name; utime and stime are
    // the 14th and 15th of the line.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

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

// A connection of the test's own to the server, for what xdotool does not
// tell: where a window manager's frame is.
class XConnection {
public:
    explicit XConnection(const QByteArray &display) : m_connection(xcb_connect(display.constData(), nullptr))
    {
    }
    ~XConnection() { xcb_disconnect(m_connection); }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    const xcb_screen_t &screen() const { return *xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data; }

    // The 32-bit values of a window's property; empty when it has none.
    std::vector<quint32> property32(xcb_window_t window, const char *name, xcb_atom_t type) const
    {
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        std::vector<quint32> values;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, atom->atom, type, 0, 16), nullptr);
            if (reply && reply->format == 32) {
                const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
                values.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        std::free(atom);
        return values;
    }

    // The window's client area in screen coordinates.
    std::optional<QRect> clientArea(xcb_window_t window) const
    {
        xcb_get_geometry_reply_t *size =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, screen().root, 0, 0), nullptr);
        std::optional<QRect> area;
        if (size && origin)
            area = QRect(origin->dst_x, origin->dst_y, size->width, size->height);
        std::free(size);
        std::free(origin);
        return area;
    }

private:
    xcb_connection_t *m_connection;
};

// A window manager announces itself with a check window on the root.
bool windowManagerRunning(const QByteArray &display)
{
    const XConnection x(display);
    return x.ok() && !x.property32(x.screen().root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

struct FramedWindow {
    QRect client, frame, screen;
};

// A window's client area and the frame around it as the window manager
// reports it (left, right, top, bottom); without one, the client area.
std::optional<FramedWindow> framedWindow(const QByteArray &display, quint32 window)
{
    const XConnection x(display);
    if (!x.ok())
        return std::nullopt;
    const auto client = x.clientArea(window);
    if (!client)
        return std::nullopt;
    QRect frame = *client;
    const std::vector<quint32> extents = x.property32(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() == 4)
        frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    return FramedWindow{*client, frame, QRect(0, 0, x.screen().width_in_pixels, x.screen().height_in_pixels)};
}

// Whether the frame's centre is within a pixel of the screen's, in each
// direction; the sums are twice the centres, so odd sizes stay exact.
bool frameCentred(const FramedWindow &window)
{
    const QRect &f = window.frame, &s = window.screen;
    return qAbs(2 * f.x() + f.width() - (2 * s.x() + s.width())) <= 2 &&
           qAbs(2 * f.y() + f.height() - (2 * s.y() + s.height())) <= 2;
}

QString describe(const FramedWindow &window)
{
    auto rect = [](const QRect &r) {
        return QStringLiteral("%1 x %2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return QStringLiteral("frame %1, client area %2, screen %3")
        .arg(rect(window.frame), rect(window.client), rect(window.screen));
}
#endif

} // namespace

class E2eXvfbTest : public QObject {
    Q_OBJECT

public:
    ~E2eXvfbTest() override { stopAll(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { stopAll(); }

    void startUpShowsTheDefaultView();
    void clickZoomsIntoTheSquareAroundThePointer();
    void otherButtonsAndAltArrowsGoBackAndForward();
    void savePositionWritesTheView();
    void loadPositionShowsTheLoadedView_data();
    void loadPositionShowsTheLoadedView();
    void savePictureWritesTheImageWithoutTheSquare();
    void keyboardStartsAtTheDefaultsButton();
    void aboutBoxIgnoresEscAndClosesWithOk();
    void zoomAfterAModalWindowIsUnderThePointer_data();
    void zoomAfterAModalWindowIsUnderThePointer();
    void closingTheWindowEndsTheProgram_data();
    void closingTheWindowEndsTheProgram();
    void packagedProgramShowsTheFileGiven();
    void toolkitOptionsBesideTheFileGiven();
    void x11OptionsAreLeftToTheToolkit_data();
    void x11OptionsAreLeftToTheToolkit();
    void zoomOnAScaledDisplayGivesTheSameTexts();
    void windowsAreCentredWithTheirFrames();

private:
#ifdef QUELVORA_E2E_HAVE_XCB
    bool startWindowManager(const QString &openbox, QString *error);
    std::optional<FramedWindow> waitUntilCentred(const QString &windowId);
#endif
    bool startServer(QProcess &server, QSize screen, QByteArray *display, QString *error);
    void startProgram(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &extra = {});
    std::optional<QByteArray> runTool(const QString &program, const QStringList &arguments,
                                      bool quiet = false);
    bool xdotool(const QStringList &arguments)
    {
        return runTool(QStringLiteral("xdotool"), arguments).has_value();
    }
    bool movePointer(QPoint screen);
    bool clickButton(const QRect &clientRect);
    QStringList visibleWindows(const QString &titlePattern);
    QString waitForWindow(const QString &titlePattern);
    bool waitForWindowGone(const QString &titlePattern);
    bool waitForKeyboardFocus(const QString &windowId);
    bool giveKeyboard(const QString &windowId);
    std::optional<QRect> windowGeometry(const QString &windowId);
    void chooseFile(const QString &dialogTitle, const QString &typedPath);
    void pressEnterIn(const QString &windowTitle);
    void loadPositionFile(const QString &name, const QByteArray &contents);
    QByteArray savedPosition(const QString &name);
    QImage screenshot();
    void waitForScreen(const QList<QImage> &acceptable);
    void waitForScreen(const QImage &expected)
    {
        waitForScreen(QList<QImage>{expected});
    }
    QString failureStem() const;
    QString notWritten(const QString &path) const;
    QString programOutput();
    bool programEnded();
    QString programState();
    // The middle of the screen pixels that show an image pixel.
    QPoint screenPoint(QPoint imagePoint) const
    {
        return m_clientOrigin + imagePoint * m_scale + QPoint(m_scale / 2, m_scale / 2);
    }
    void stopAll();

    QProcess m_server;
    QProcess m_scaledServer;
    QProcess m_windowManager;
    QProcess m_program;
    QByteArray m_display;
    QByteArray m_mainDisplay;
    QByteArray m_scaledDisplay;
    QSize m_screenSize;
    // Screen pixels per window pixel.
    int m_scale = 1;
    QByteArray m_programOutput;
    QString m_windowId;
    QPoint m_clientOrigin;
    QTemporaryDir m_files{QDir::tempPath() + QStringLiteral("/quelvora-e2e-XXXXXX")};
};

bool E2eXvfbTest::startServer(QProcess &server, QSize screen, QByteArray *display, QString *error)
{
    // Xvfb picks a free display itself and writes its number to this pipe
    // once it accepts connections. Without -noreset it would reset whenever
    // its last client leaves, as between two runs of the program or two
    // xdotool calls, and refuse a program connecting meanwhile.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe2 failed");
        return false;
    }
    const int readEnd = fds[0], writeEnd = fds[1];
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setChildProcessModifier([writeEnd] {
        dieWithParent();
        fcntl(writeEnd, F_SETFD, 0);
    });
    server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                 {QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    close(writeEnd);
    const bool started = server.waitForStarted(kToolTimeoutMs);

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
        server.waitForFinished(100);
        *error = QStringLiteral("Xvfb did not report a display: ") + QString::fromLocal8Bit(server.readAll());
        return false;
    }
    *display = ':' + number.trimmed();
    return true;
}

std::optional<QByteArray> E2eXvfbTest::runTool(const QString &program, const QStringList &arguments,
                                               bool quiet)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    environment.remove(QStringLiteral("XAUTHORITY"));
    tool.setProcessEnvironment(environment);
    tool.setChildProcessModifier(dieWithParent);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kToolTimeoutMs)) {
        qWarning().noquote() << program << arguments.join(u' ') << "did not finish in" << kToolTimeoutMs
                             << "ms";
        stopProcess(tool);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        if (!quiet)
            qWarning().noquote() << program << arguments.join(u' ') << "failed with" << tool.exitCode() << ":"
                                 << tool.readAllStandardError();
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

// The pointer jumps; it crosses nothing on the way, so the program sees it
// only where it lands.
bool E2eXvfbTest::movePointer(QPoint screen)
{
    // mousemove --sync waits for the pointer to leave where it is, for
    // seconds when it is there already.
    const auto location =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    if (location &&
        location->startsWith(QStringLiteral("X=%1\nY=%2\n").arg(screen.x()).arg(screen.y()).toLatin1()))
        return true;
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screen.x()),
                    QString::number(screen.y())});
}

bool E2eXvfbTest::clickButton(const QRect &clientRect)
{
    return movePointer(m_clientOrigin + clientRect.center() * m_scale) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

QStringList E2eXvfbTest::visibleWindows(const QString &titlePattern)
{
    // xdotool fails when it finds none.
    const auto found = runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern},
        true);
    return found ? QString::fromLatin1(*found).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// The id of a shown window with that title, or empty when none has
// appeared in time.
QString E2eXvfbTest::waitForWindow(const QString &titlePattern)
{
    QString id;
    pollUntil([&] {
        id = visibleWindows(titlePattern).value(0);
        return !id.isEmpty() || programEnded();
    });
    return id;
}

bool E2eXvfbTest::waitForWindowGone(const QString &titlePattern)
{
    return pollUntil([&] { return visibleWindows(titlePattern).isEmpty(); });
}

// With no window manager, the program gives a window the keyboard itself
// when it shows it; keys sent before then would go elsewhere.
bool E2eXvfbTest::waitForKeyboardFocus(const QString &windowId)
{
    return pollUntil([&] {
        const auto focus = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, true);
        return focus && focus->trimmed() == windowId.toLatin1();
    });
}

// As a window manager does for the window the user picks, without a click
// that would move the focus within it.
bool E2eXvfbTest::giveKeyboard(const QString &windowId)
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}) &&
           waitForKeyboardFocus(windowId);
}

std::optional<QRect> E2eXvfbTest::windowGeometry(const QString &windowId)
{
    const auto shell = runTool(QStringLiteral("xdotool"),
                               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    if (!shell)
        return std::nullopt;
    QRect geometry(-1, -1, 0, 0);
    for (const QByteArray &line : shell->split('\n')) {
        const QByteArray value = line.mid(line.indexOf('=') + 1);
        if (line.startsWith("X="))
            geometry.moveLeft(value.toInt());
        else if (line.startsWith("Y="))
            geometry.moveTop(value.toInt());
        else if (line.startsWith("WIDTH="))
            geometry.setWidth(value.toInt());
        else if (line.startsWith("HEIGHT="))
            geometry.setHeight(value.toInt());
    }
    if (geometry.x() < 0 || geometry.y() < 0 || geometry.isEmpty())
        return std::nullopt;
    return geometry;
}

// Types the path into the file dialog that has just been asked for and
// accepts it with Enter. The name field has the focus when it opens.
void E2eXvfbTest::chooseFile(const QString &dialogTitle, const QString &typedPath)
{
    const QString dialog = waitForWindow(dialogTitle);
    QVERIFY2(!dialog.isEmpty(), qPrintable(QStringLiteral("no window titled %1 appeared").arg(dialogTitle)));
    QVERIFY2(waitForKeyboardFocus(dialog), "the file dialog did not get the keyboard");
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), typedPath}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(
        waitForWindowGone(dialogTitle),
        qPrintable(QStringLiteral("the file dialog is still open after typing %1 and Enter").arg(typedPath)));
}

// Closes a window that has just been asked for with Enter on its focused
// button.
void E2eXvfbTest::pressEnterIn(const QString &windowTitle)
{
    const QString window = waitForWindow(windowTitle);
    QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no window titled %1 appeared").arg(windowTitle)));
    QVERIFY2(waitForKeyboardFocus(window),
             qPrintable(windowTitle + QStringLiteral(" did not get the keyboard")));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(waitForWindowGone(windowTitle),
             qPrintable(windowTitle + QStringLiteral(" is still open after Enter")));
}

// Writes a position file of that name into the test's folder and loads it
// with "Nahrát pozici".
void E2eXvfbTest::loadPositionFile(const QString &name, const QByteArray &contents)
{
    QFile file(m_files.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), qint64(contents.size()));
    file.close();
    QVERIFY(clickButton(kLoadPositionButton));
    chooseFile(kOpenDialogTitle, file.fileName());
}

// The view in the fields, as "Uložit pozici" writes it to a file of that
// name in the test's folder; empty when it was not written.
QByteArray E2eXvfbTest::savedPosition(const QString &name)
{
    const QString typed = m_files.filePath(name);
    const QString file = typed + QStringLiteral(".pos");
    QFile::remove(file);
    if (!clickButton(kSavePositionButton))
        return {};
    chooseFile(kSaveDialogTitle, typed);
    QFile saved(file);
    if (QTest::currentTestFailed() || !pollUntil([&] { return QFileInfo::exists(file); }) ||
        !saved.open(QIODevice::ReadOnly))
        return {};
    return saved.readAll();
}

QImage E2eXvfbTest::screenshot()
{
    const auto png = runTool(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    return png ? QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
}

QString E2eXvfbTest::failureStem() const
{
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *row = QTest::currentDataTag())
        name += u'-' + QString::fromLatin1(row).replace(u' ', u'_');
    return QDir(QStringLiteral(QUELVORA_E2E_OUTPUT_DIR)).filePath(name);
}

QString E2eXvfbTest::notWritten(const QString &path) const
{
    const QStringList present = QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden);
    return QStringLiteral("%1 was not written; the folder holds: %2")
        .arg(path, present.isEmpty() ? QStringLiteral("nothing") : present.join(QStringLiteral(", ")));
}

QString E2eXvfbTest::programOutput()
{
    m_programOutput += m_program.readAll();
    return QString::fromLocal8Bit(m_programOutput);
}

// The test runs no event loop, so the program's end is noticed only when
// asked for.
bool E2eXvfbTest::programEnded()
{
    if (m_program.state() != QProcess::NotRunning)
        m_program.waitForFinished(0);
    return m_program.state() == QProcess::NotRunning;
}

QString E2eXvfbTest::programState()
{
    if (!programEnded())
        return QStringLiteral("still runs");
    if (m_program.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed");
    return QStringLiteral("ended with exit code %1").arg(m_program.exitCode());
}

// Polls the screen until the image area shows exactly one of the
// acceptable pictures.
void E2eXvfbTest::waitForScreen(const QList<QImage> &acceptable)
{
    QDeadlineTimer deadline(kScreenTimeoutMs);
    QImage screen;
    Difference difference;
    for (;;) {
        if (programEnded())
            QFAIL(qPrintable(
                QStringLiteral("the program %1; output:\n%2").arg(programState(), programOutput())));
        screen = screenshot();
        if (!screen.isNull()) {
            const QImage area = screen.copy(QRect(m_clientOrigin, acceptable.first().size()));
            for (qsizetype i = 0; i < acceptable.size(); ++i) {
                const Difference d = compareImages(area, acceptable[i]);
                if (d.count == 0)
                    return;
                if (i == 0)
                    difference = d;
            }
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(kPollMs);
    }

    const QString stem = failureStem();
    screen.save(stem + QStringLiteral("-screen.png"));
    acceptable.first().save(stem + QStringLiteral("-expected.png"));
    QFAIL(qPrintable(QStringLiteral("after %1 ms the image area at (%2, %3) matches none of the %4 expected "
                                    "pictures; against the first, %5. Last screen: %6-screen.png, "
                                    "expected image: %6-expected.png. Program output:\n%7")
                         .arg(kScreenTimeoutMs)
                         .arg(m_clientOrigin.x())
                         .arg(m_clientOrigin.y())
                         .arg(acceptable.size())
                         .arg(screen.isNull() ? QStringLiteral("no screenshot") : describe(difference), stem,
                              programOutput())));
}

void E2eXvfbTest::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                                 .arg(QString::fromLatin1(tool))));
    }
    QVERIFY2(QFileInfo::exists(QStringLiteral(QUELVORA_BINARY)), QUELVORA_BINARY);
    QVERIFY2(m_files.isValid(), qPrintable(m_files.errorString()));
    // The paths are typed on a US keyboard.
    const QString folder = m_files.path();
    QVERIFY2(std::all_of(folder.cbegin(), folder.cend(),
                         [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; }),
             qPrintable(
                 QStringLiteral("the temporary folder %1 has characters xdotool may not type").arg(folder)));

    QString error;
    QVERIFY2(startServer(m_server, kScreenSize, &m_mainDisplay, &error), qPrintable(error));
    m_display = m_mainDisplay;
}

void E2eXvfbTest::init()
{
    // Left over when the last init() failed, as cleanup() then does not run.
    stopProcess(m_program);
    stopProcess(m_windowManager);
    m_display = m_mainDisplay;
    m_screenSize = kScreenSize;
    m_scale = 1;
    // These start the program themselves, in their own way.
    const QByteArray function = QTest::currentTestFunction();
    if (function == "packagedProgramShowsTheFileGiven" || function == "toolkitOptionsBesideTheFileGiven" ||
        function == "x11OptionsAreLeftToTheToolkit" || function == "zoomOnAScaledDisplayGivesTheSameTexts")
        return;
    if (kFramedTests.contains(QLatin1String(QTest::currentTestFunction()))) {
#ifdef QUELVORA_E2E_HAVE_XCB
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            QSKIP("openbox is not installed (scripts/install-deps.sh installs it)");
        QString error;
        QVERIFY2(startWindowManager(openbox, &error), qPrintable(error));
#else
        QSKIP("built without the xcb library, so the window manager's frames cannot be read");
#endif
    }
    startProgram(QStringLiteral(QUELVORA_BINARY), {});
}

void E2eXvfbTest::startProgram(const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &extra)
{
    stopProcess(m_program);
    // Parked off the window before it appears, the pointer moves nothing
    // until a test moves it.
    QVERIFY(movePointer(QPoint(0, 0)));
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
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    m_programOutput.clear();
    m_program.setProcessEnvironment(environment);
    // The file dialogs open here: a small folder of the test's own.
    m_program.setWorkingDirectory(m_files.path());
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setChildProcessModifier(dieWithParent);
    m_program.start(program, arguments);
    QVERIFY2(m_program.waitForStarted(kToolTimeoutMs), qPrintable(m_program.errorString()));

    m_windowId = waitForWindow(kMainWindowTitle);
#ifdef QUELVORA_E2E_HAVE_XCB
    // On a loaded machine a window mapped while openbox is still starting
    // up can stay unmapped, with the program idle in its event loop: start
    // both once more, and say so.
    if (m_windowId.isEmpty() && !programEnded() && m_windowManager.state() != QProcess::NotRunning) {
        qWarning("the window did not appear under openbox; starting openbox and the program again");
        stopProcess(m_program);
        stopProcess(m_windowManager);
        QString error;
        QVERIFY2(startWindowManager(QStandardPaths::findExecutable(QStringLiteral("openbox")), &error),
                 qPrintable(error));
        m_programOutput.clear();
        m_program.start(program, arguments);
        QVERIFY2(m_program.waitForStarted(kToolTimeoutMs), qPrintable(m_program.errorString()));
        m_windowId = waitForWindow(kMainWindowTitle);
    }
#endif
    QVERIFY2(
        !m_windowId.isEmpty(),
        qPrintable(QStringLiteral("the window \"Quelvora v 1.2\" did not appear; the program %1; output:\n%2")
                       .arg(programState(), programOutput())));
    // A window manager places a new window in steps (framing, then the
    // program's own centring), so the place is the one it settles on.
    std::optional<QRect> geometry;
    const bool onScreen = pollUntil([&] {
        geometry = windowGeometry(m_windowId);
        return geometry && QRect(QPoint(0, 0), m_screenSize)
                               .contains(QRect(geometry->topLeft(), m_scale * QSize(kImageSize, kImageSize)));
    });
    QVERIFY(geometry);
    QVERIFY2(onScreen,
             qPrintable(QStringLiteral("window at (%1, %2)").arg(geometry->x()).arg(geometry->y())));
    // With no window manager there is no frame: the window is its client area.
    m_clientOrigin = geometry->topLeft();
}

void E2eXvfbTest::cleanup()
{
    if (QTest::currentTestFailed()) {
        const QString file = failureStem() + QStringLiteral("-failure.png");
        if (screenshot().save(file))
            qInfo().noquote() << "screen at the failure:" << file;
        qInfo().noquote() << "program output:" << programOutput();
    }
    stopProcess(m_program);
    stopProcess(m_windowManager);
}

void E2eXvfbTest::startUpShowsTheDefaultView()
{
    waitForScreen(referenceImage(kDefaultView));
}

void E2eXvfbTest::clickZoomsIntoTheSquareAroundThePointer()
{
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(movePointer(screenPoint(kZoomPoint)));
    const QImage squared = withSelectionSquare(referenceImage(kDefaultView), kZoomPoint);
    QCOMPARE(squared.pixel(251, 251), qRgb(255, 255, 255));
    QCOMPARE(squared.pixel(348, 348), qRgb(255, 255, 255));
    waitForScreen(squared);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    // The pointer has not moved since, so no square is drawn on the new view.
    waitForScreen(referenceImage(kZoomedView));
}

void E2eXvfbTest::otherButtonsAndAltArrowsGoBackAndForward()
{
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(movePointer(screenPoint(kZoomPoint)));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    waitForScreen(referenceImage(kZoomedView));
    if (QTest::currentTestFailed())
        return;

    // X numbers the secondary button 3 and the Back and Forward buttons 8
    // and 9. The pointer stays put, so no square is drawn.
    const struct {
        QStringList input;
        const ReferenceView &view;
    } steps[] = {
        {{QStringLiteral("click"), QStringLiteral("3")}, kDefaultView},
        {{QStringLiteral("click"), QStringLiteral("9")}, kZoomedView},
        {{QStringLiteral("click"), QStringLiteral("8")}, kDefaultView},
        {{QStringLiteral("key"), QStringLiteral("alt+Right")}, kZoomedView},
        {{QStringLiteral("key"), QStringLiteral("alt+Left")}, kDefaultView},
    };
    QVERIFY2(waitForKeyboardFocus(m_windowId), "the main window did not get the keyboard");
    for (const auto &step : steps) {
        QVERIFY(xdotool(step.input));
        waitForScreen(referenceImage(step.view));
        if (QTest::currentTestFailed())
            return;
    }
}

void E2eXvfbTest::savePositionWritesTheView()
{
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;
    const QString typed = m_files.filePath(QStringLiteral("saved"));
    const QString file = typed + QStringLiteral(".pos");
    QFile::remove(file);

    QVERIFY(clickButton(kSavePositionButton));
    chooseFile(kSaveDialogTitle, typed);
    if (QTest::currentTestFailed())
        return;

    // The file is written whole under a temporary name and then renamed.
    QVERIFY2(pollUntil([&] { return QFileInfo::exists(file); }), qPrintable(notWritten(file)));
    QVERIFY2(!QFileInfo::exists(typed), "the default extension was not appended");
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), kDefaultViewFile);
}

void E2eXvfbTest::loadPositionShowsTheLoadedView_data()
{
    QTest::addColumn<QString>("typedName");
    QTest::newRow("full name") << QStringLiteral("view.pos");
    QTest::newRow("without the extension") << QStringLiteral("view");
}

void E2eXvfbTest::loadPositionShowsTheLoadedView()
{
    QFETCH(QString, typedName);
    QFile file(m_files.filePath(QStringLiteral("view.pos")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(kLoadedViewFile), qint64(kLoadedViewFile.size()));
    file.close();

    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(clickButton(kLoadPositionButton));
    chooseFile(kOpenDialogTitle, m_files.filePath(typedName));
    if (QTest::currentTestFailed())
        return;

    const QImage loaded = referenceImage(kLoadedView);
    // A repaint of the area the dialog covered that comes after the render
    // adds the square around the pointer's last position over the image,
    // (0, 0) while it has never been there.
    waitForScreen({loaded, withSelectionSquare(loaded, QPoint(0, 0))});
}

void E2eXvfbTest::savePictureWritesTheImageWithoutTheSquare()
{
    const QImage image = referenceImage(kDefaultView);
    waitForScreen(image);
    if (QTest::currentTestFailed())
        return;
    // The square is on the screen, and stays there as the pointer jumps to
    // the button.
    QVERIFY(movePointer(screenPoint(kZoomPoint)));
    waitForScreen(withSelectionSquare(image, kZoomPoint));
    if (QTest::currentTestFailed())
        return;

    const QString typed = m_files.filePath(QStringLiteral("picture"));
    const QString path = typed + QStringLiteral(".bmp");
    QFile::remove(path);
    QVERIFY(clickButton(kSavePictureButton));
    chooseFile(kSaveDialogTitle, typed);
    if (QTest::currentTestFailed())
        return;

    // The file is written whole under a temporary name and then renamed.
    QVERIFY2(pollUntil([&] { return QFileInfo::exists(path); }), qPrintable(notWritten(path)));
    QVERIFY2(!QFileInfo::exists(typed), "the default extension was not appended");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), kPictureFileSize);
    QString error;
    const QImage saved = decodePicture(bytes, &error);
    QVERIFY2(!saved.isNull(), qPrintable(error));
    const Difference difference = compareImages(saved, image);
    if (difference.count != 0) {
        const QString stem = failureStem();
        saved.save(stem + QStringLiteral("-saved.png"));
        image.save(stem + QStringLiteral("-expected.png"));
        QFAIL(qPrintable(QStringLiteral("the saved picture is not the image: %1. Decoded: %2-saved.png, "
                                        "expected: %2-expected.png")
                             .arg(describe(difference), stem)));
    }
}

void E2eXvfbTest::keyboardStartsAtTheDefaultsButton()
{
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(giveKeyboard(m_windowId));
    // Enter presses "Výchozí hodnoty", which leaves the default view as it
    // is; Shift+Tab goes back to the picture, Home puts the square at its
    // centre and Enter zooms there. With the focus anywhere else at the
    // start, these keys end elsewhere.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("shift+Tab"),
                     QStringLiteral("Home"), QStringLiteral("Return")}));
    waitForScreen(referenceImage(kZoomedView));
}

void E2eXvfbTest::aboutBoxIgnoresEscAndClosesWithOk()
{
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(giveKeyboard(m_windowId));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F1")}));
    const QString box = waitForWindow(kAboutBoxTitle);
    QVERIFY2(!box.isEmpty(), "F1 did not show the About box");
    QVERIFY2(waitForKeyboardFocus(box), "the About box did not get the keyboard");
    const auto geometry = windowGeometry(box);
    QVERIFY(geometry);
    const QRect linkArea = kFirstLinkArea.translated(geometry->topLeft());
    auto linkShows = [&](QRgb colour) {
        return pollUntil([&] { return countPixels(screenshot().copy(linkArea), colour) > 0; },
                         kScreenTimeoutMs);
    };
    QVERIFY2(linkShows(kLinkColour), "the first link is not blue");

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // Events are handled in order: once the link under the pointer has
    // turned aqua, Esc has been handled too.
    QVERIFY(movePointer(geometry->topLeft() + kFirstLinkPoint));
    bool closed = false;
    const bool hovered = pollUntil(
        [&] {
            closed = visibleWindows(kAboutBoxTitle).isEmpty();
            return closed || countPixels(screenshot().copy(linkArea), kLinkHoverColour) > 0;
        },
        kScreenTimeoutMs);
    QVERIFY2(!closed, "Esc closed the About box");
    QVERIFY2(hovered, "the link under the pointer did not turn aqua");

    // The OK button has had the focus since the box opened, Esc or not.
    QVERIFY(movePointer(QPoint(0, 0)));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(waitForWindowGone(kAboutBoxTitle), "Enter did not close the About box: OK has no focus?");

    // The main window takes clicks again, and the box comes back as the
    // pointer left it; the title bar's close button closes it too.
    QVERIFY(clickButton(kAboutButton));
    const QString again = waitForWindow(kAboutBoxTitle);
    QVERIFY2(!again.isEmpty(), "the About box did not appear a second time");
    QVERIFY2(linkShows(kLinkColour), "the first link is not blue again");
#ifdef QUELVORA_E2E_HAVE_XCB
    QVERIFY(requestWindowClose(m_display, again.toUInt()));
    QVERIFY2(waitForWindowGone(kAboutBoxTitle), "the close request did not close the About box");
#else
    QVERIFY2(waitForKeyboardFocus(again), "the About box did not get the keyboard a second time");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(waitForWindowGone(kAboutBoxTitle), "Enter did not close the About box a second time");
#endif
}

void E2eXvfbTest::zoomAfterAModalWindowIsUnderThePointer_data()
{
    // How the modal window is opened and closed, and whether the pointer
    // then jumps onto the image at kZoomPoint (true) or stays where it
    // closed the window.
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("jump");
    QTest::newRow("position saved") << "save position" << true;
    QTest::newRow("position dialog cancelled") << "cancel loading" << true;
    QTest::newRow("picture saved") << "save picture" << true;
    QTest::newRow("About box closed with Enter") << "About box" << true;
    QTest::newRow("error box, then a draw") << "error box" << true;
    QTest::newRow("OK of the About box over the image") << "About box over the image" << false;
}

// The pointer comes onto the image in one step, as a tablet tap or a
// fast hand moves it, right after a modal window; or the window closes
// under it where it covered the image. The click zooms around that place.
void E2eXvfbTest::zoomAfterAModalWindowIsUnderThePointer()
{
#ifdef QUELVORA_E2E_HAVE_XCB
    QFETCH(QString, window);
    QFETCH(bool, jump);
    // init() started openbox before the program.
    const auto main = waitUntilCentred(m_windowId);
    QVERIFY(main);
    m_clientOrigin = main->client.topLeft();
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;

    QPoint zoomPoint = kZoomPoint;
    if (window == u"save position") {
        QVERIFY(clickButton(kSavePositionButton));
        chooseFile(kSaveDialogTitle, m_files.filePath(QStringLiteral("before")));
    } else if (window == u"cancel loading") {
        QVERIFY(clickButton(kLoadPositionButton));
        const QString dialog = waitForWindow(kOpenDialogTitle);
        QVERIFY2(!dialog.isEmpty(), "the load dialog did not appear");
        QVERIFY2(waitForKeyboardFocus(dialog), "the load dialog did not get the keyboard");
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY2(waitForWindowGone(kOpenDialogTitle), "Esc did not cancel the load dialog");
    } else if (window == u"save picture") {
        QVERIFY(clickButton(kSavePictureButton));
        chooseFile(kSaveDialogTitle, m_files.filePath(QStringLiteral("before")));
    } else if (window == u"About box") {
        QVERIFY(clickButton(kAboutButton));
        pressEnterIn(kAboutBoxTitle);
    } else if (window == u"error box") {
        loadPositionFile(QStringLiteral("unreadable.pos"), kUnreadableViewFile);
        if (QTest::currentTestFailed())
            return;
        pressEnterIn(kErrorBoxTitle);
        if (QTest::currentTestFailed())
            return;
        // The failed render leaves the program busy until a draw.
        QVERIFY(clickButton(kDefaultsButton));
        QVERIFY(clickButton(kDrawButton));
        waitForScreen(referenceImage(kDefaultView));
    } else {
        // The square is at a place of its own first, where the click must
        // not go.
        QVERIFY(movePointer(screenPoint(QPoint(100, 100))));
        waitForScreen(withSelectionSquare(referenceImage(kDefaultView), QPoint(100, 100)));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitForKeyboardFocus(m_windowId), "the main window did not get the keyboard");
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F1")}));
        const QString box = waitForWindow(kAboutBoxTitle);
        QVERIFY2(!box.isEmpty(), "F1 did not show the About box");
        const auto shown = waitUntilCentred(box);
        QVERIFY(shown);
        const QPoint ok = shown->client.topLeft() + kAboutOkButton.center();
        zoomPoint = ok - m_clientOrigin;
        QVERIFY2(QRect(0, 0, kImageSize, kImageSize).contains(zoomPoint),
                 qPrintable(QStringLiteral("the About box's OK is not over the image but at (%1, %2) in it")
                                .arg(zoomPoint.x())
                                .arg(zoomPoint.y())));
        QVERIFY(movePointer(ok));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY2(waitForWindowGone(kAboutBoxTitle), "a click on OK did not close the About box");
        // A press soon after at the same place would be the second half of a
        // double-click, which is no click.
        QThread::msleep(kDoubleClickPauseMs);
    }
    if (QTest::currentTestFailed())
        return;

    if (jump)
        QVERIFY(movePointer(screenPoint(zoomPoint)));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));

    const ZoomedView zoomed = zoomTexts("-2", "0,5", "-1,25", "1,25", zoomPoint.x(), zoomPoint.y(), ",");
    auto value = [](const std::string &text) { return NumberText::parse(text, ",").value(); };
    const ReferenceView view{value(zoomed.left), value(zoomed.right), value(zoomed.top), value(zoomed.bottom),
                             40};
    const QImage image = referenceImage(view);
    // A repaint after the render may add the square around the pointer.
    waitForScreen({image, withSelectionSquare(image, zoomPoint)});
    if (QTest::currentTestFailed())
        return;
    const QByteArray expected =
        QStringLiteral("[window]\ntopleft.rel=%1\ntopleft.img=%2\nbottomright.rel=%3\n"
                       "bottomright.img=%4\niter=40\nr=1\ng=2\nb=3\n")
            .arg(QString::fromStdString(zoomed.left), QString::fromStdString(zoomed.right),
                 QString::fromStdString(zoomed.top), QString::fromStdString(zoomed.bottom))
            .toUtf8();
    QCOMPARE(savedPosition(QStringLiteral("after")), expected);
#else
    QSKIP("built without the xcb library, so the window manager's frames cannot be read");
#endif
}

void E2eXvfbTest::closingTheWindowEndsTheProgram_data()
{
    QTest::addColumn<bool>("duringRender");
    QTest::newRow("idle") << false;
    QTest::newRow("during a long render") << true;
}

void E2eXvfbTest::closingTheWindowEndsTheProgram()
{
#ifdef QUELVORA_E2E_HAVE_XCB
    QFETCH(bool, duringRender);
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;
    int timeoutMs = kScreenTimeoutMs;
    if (duringRender) {
        loadPositionFile(QStringLiteral("long.pos"), kLongRenderFile);
        if (QTest::currentTestFailed())
            return;
        // The render is under way once the program keeps a processor busy.
        const qint64 pid = m_program.processId();
        const qint64 before = processorTicks(pid);
        QVERIFY(before >= 0);
        QVERIFY2(pollUntil([&] { return processorTicks(pid) - before >= 30; }, kScreenTimeoutMs),
                 "the render of the loaded view did not start");
        // Ended within a fraction of a second, not when the render would.
        timeoutMs = 1000;
    }
    QVERIFY(requestWindowClose(m_display, m_windowId.toUInt()));
    const bool finished = m_program.waitForFinished(timeoutMs);
    QVERIFY2(
        finished,
        qPrintable(QStringLiteral("still running %1 ms after the close request; output:\n").arg(timeoutMs) +
                   programOutput()));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_program.exitCode() == 0,
             qPrintable(
                 QStringLiteral("exit code %1; output:\n%2").arg(m_program.exitCode()).arg(programOutput())));
#else
    QSKIP("built without the xcb library, so the window cannot be asked to close");
#endif
}

// The program a package installs, when the package test names it; the
// build's own otherwise.
void E2eXvfbTest::packagedProgramShowsTheFileGiven()
{
    const QString packaged = qEnvironmentVariable("QUELVORA_E2E_PROGRAM");
    const QString program = packaged.isEmpty() ? QStringLiteral(QUELVORA_BINARY) : packaged;
    const QString fileName = m_files.filePath(QStringLiteral("given.pos"));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(kLoadedViewFile), qint64(kLoadedViewFile.size()));
    file.close();

    startProgram(program, {fileName});
    if (QTest::currentTestFailed())
        return;
    waitForScreen(referenceImage(kLoadedView));
}

// The X11 plugin's options, read past by the program's own command line,
// reach the toolkit: the window opens on the display named, with the file.
void E2eXvfbTest::toolkitOptionsBesideTheFileGiven()
{
    const QString fileName = m_files.filePath(QStringLiteral("given.pos"));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(kLoadedViewFile), qint64(kLoadedViewFile.size()));
    file.close();

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0.nowhere"));
    startProgram(QStringLiteral(QUELVORA_BINARY),
                 {QStringLiteral("-display"), QString::fromLatin1(m_display), QStringLiteral("--name"),
                  QStringLiteral("quelvora"), fileName, QStringLiteral("-nograb")},
                 environment);
    if (QTest::currentTestFailed())
        return;
    waitForScreen(referenceImage(kLoadedView));
}

void E2eXvfbTest::x11OptionsAreLeftToTheToolkit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("display and name")
        << QStringList{"-display", QString::fromLatin1(m_mainDisplay), "--name", "n", "a.pos"};
    QTest::newRow("first window") << QStringList{"-geometry", "10x10", "-title", "t", "--icon", "i.png"};
    QTest::newRow("visual and grabs") << QStringList{"-visual", "0x21", "-nograb", "a.pos", "-dograb"};
    QTest::newRow("not the plugin's") << QStringList{"-sync", "-cmap", "a.pos"};
    QTest::newRow("a value missing at the end") << QStringList{"a.pos", "-display"};
}

void E2eXvfbTest::x11OptionsAreLeftToTheToolkit()
{
    QFETCH(QStringList, arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const std::optional<QStringList> leftByToolkit = argumentsLeftByToolkit(arguments, environment);
    QVERIFY(leftByToolkit);
    QCOMPARE(argumentsLeftByCommandLine(arguments), *leftByToolkit);
}

// Twice the size on the screen, the window still works in image pixels:
// the pointer over a screen pixel means the image pixel shown there, the
// square follows it, and a click zooms to the same view as unscaled.
void E2eXvfbTest::zoomOnAScaledDisplayGivesTheSameTexts()
{
    if (m_scaledServer.state() == QProcess::NotRunning) {
        QString error;
        QVERIFY2(startServer(m_scaledServer, kScaledScreenSize, &m_scaledDisplay, &error), qPrintable(error));
    }
    m_display = m_scaledDisplay;
    m_screenSize = kScaledScreenSize;
    m_scale = kScale;
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(kScale));
    startProgram(QStringLiteral(QUELVORA_BINARY), {}, scaled);
    if (QTest::currentTestFailed())
        return;
    const auto geometry = windowGeometry(m_windowId);
    QVERIFY(geometry);
    QCOMPARE(geometry->size(), kScale * QSize(805, 602));

    auto shown = [](const QImage &image) {
        return image.scaled(image.size() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    waitForScreen(shown(referenceImage(kDefaultView)));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(movePointer(screenPoint(kZoomPoint)));
    waitForScreen(shown(withSelectionSquare(referenceImage(kDefaultView), kZoomPoint)));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    waitForScreen(shown(referenceImage(kZoomedView)));
    if (QTest::currentTestFailed())
        return;

    const QString typed = m_files.filePath(QStringLiteral("scaled"));
    const QString saved = typed + QStringLiteral(".pos");
    QFile::remove(saved);
    QVERIFY(clickButton(kSavePositionButton));
    chooseFile(kSaveDialogTitle, typed);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(pollUntil([&] { return QFileInfo::exists(saved); }), qPrintable(notWritten(saved)));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kZoomedViewFile);
}

#ifdef QUELVORA_E2E_HAVE_XCB
bool E2eXvfbTest::startWindowManager(const QString &openbox, QString *error)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    environment.remove(QStringLiteral("XAUTHORITY"));
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.setChildProcessModifier(dieWithParent);
    m_windowManager.start(openbox, {QStringLiteral("--sm-disable")});
    auto ended = [this] {
        if (m_windowManager.state() != QProcess::NotRunning)
            m_windowManager.waitForFinished(0);
        return m_windowManager.state() == QProcess::NotRunning;
    };
    const bool running = m_windowManager.waitForStarted(kToolTimeoutMs) &&
                         pollUntil([&] { return windowManagerRunning(m_display) || ended(); }) && !ended();
    if (!running)
        *error =
            QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(m_windowManager.readAll());
    return running;
}

// The window once its frame is centred on the screen, or, when it is not
// within the time, as it was last; nullopt when it cannot be read.
std::optional<FramedWindow> E2eXvfbTest::waitUntilCentred(const QString &windowId)
{
    std::optional<FramedWindow> window;
    pollUntil([&] {
        window = framedWindow(m_display, windowId.toUInt());
        return window && window->frame != window->client && frameCentred(*window);
    });
    return window;
}
#endif

void E2eXvfbTest::windowsAreCentredWithTheirFrames()
{
#ifdef QUELVORA_E2E_HAVE_XCB
    // init() started openbox before the program.
    const auto main = waitUntilCentred(m_windowId);
    QVERIFY(main);
    QVERIFY2(main->frame != main->client, "the window manager gave the main window no frame");
    QVERIFY2(frameCentred(*main), qPrintable(QStringLiteral("main window: ") + describe(*main)));
    m_clientOrigin = main->client.topLeft();
    waitForScreen(referenceImage(kDefaultView));
    if (QTest::currentTestFailed())
        return;

    // The box is framed only once it first appears; it must look the same
    // then as every later time.
    for (const QString &opening : {QStringLiteral("first"), QStringLiteral("second")}) {
        QVERIFY(clickButton(kAboutButton));
        const QString box = waitForWindow(kAboutBoxTitle);
        QVERIFY2(!box.isEmpty(),
                 qPrintable(QStringLiteral("the About box did not appear the %1 time").arg(opening)));
        const auto shown = waitUntilCentred(box);
        QVERIFY(shown);
        QVERIFY2(frameCentred(*shown),
                 qPrintable(QStringLiteral("About box, %1 opening: ").arg(opening) + describe(*shown)));
        QVERIFY(movePointer(shown->client.topLeft() + kAboutOkButton.center()));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY2(waitForWindowGone(kAboutBoxTitle),
                 qPrintable(QStringLiteral("the About box did not close the %1 time").arg(opening)));
    }
#else
    QSKIP("built without the xcb library, so the window manager's frames cannot be read");
#endif
}

void E2eXvfbTest::stopAll()
{
    stopProcess(m_program);
    stopProcess(m_scaledServer);
    stopProcess(m_windowManager);
    stopProcess(m_server);
}

QTEST_GUILESS_MAIN(E2eXvfbTest)
#include "tst_e2e_xvfb.moc"
