#include "WindowSystemStart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The toolkit may report from threads of its own while it starts.
std::mutex g_mutex;
QtMessageHandler g_previousHandler = nullptr;
QList<HeldMessage> g_held;

void holdOrFail(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard lock(g_mutex);
    if (type != QtFatalMsg) {
        g_held.append({type, QByteArray(context.category), text});
        return;
    }
    // The fatal text is the generic advice; the first warning of the
    // window-system layer held says what went wrong (debug output, when
    // asked for, and other warnings may come before it).
    const auto firstWarning = [](bool ofWindowSystem) {
        return std::find_if(g_held.cbegin(), g_held.cend(), [&](const HeldMessage &message) {
            return (message.type == QtWarningMsg || message.type == QtCriticalMsg) &&
                   (!ofWindowSystem || message.category.startsWith("qt.qpa"));
        });
    };
    auto warning = firstWarning(true);
    if (warning == g_held.cend())
        warning = firstWarning(false);
    const QString reason = warning != g_held.cend() ? warning->text : text.section(QLatin1Char('\n'), 0, 0);
    const QByteArray line = QStringLiteral("%1: Okno nelze otevřít: %2.\n")
                                .arg(QCoreApplication::applicationName(), reason.trimmed())
                                .toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    // Not exit(): the application object is half built, and nothing of the
    // program's own is open yet.
    std::_Exit(WindowSystemStart::kFailedStatus);
}

} // namespace

WindowSystemStart::WindowSystemStart()
{
    const std::lock_guard lock(g_mutex);
    g_previousHandler = qInstallMessageHandler(holdOrFail);
}

WindowSystemStart::~WindowSystemStart()
{
    QList<HeldMessage> held;
    {
        const std::lock_guard lock(g_mutex);
        qInstallMessageHandler(g_previousHandler);
        held.swap(g_held);
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}
