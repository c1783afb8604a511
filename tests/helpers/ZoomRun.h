#pragma once

// What the tests of --zoom share: position files written for them, the
// zoom's command line, and a run stopped by a signal.
#include "ProgramRun.h"

#include <QSize>
#include <QTest>

#include <csignal>

inline const QStringList kSeahorse = {"-0.7453", "-0.7393", "0.1102", "0.1152"};

inline QByteArray positionOf(const QStringList &texts, int limit, const QString &scheme = "r=3\ng=1\nb=2\n")
{
    return QStringLiteral("[window]\ntopleft.rel=%1\ntopleft.img=%2\nbottomright.rel=%3\nbottomright.img=%4\n"
                          "iter=%5\n%6")
        .arg(texts[0], texts[1], texts[2], texts[3])
        .arg(limit)
        .arg(scheme)
        .toUtf8();
}

inline QStringList zoomArguments(const QString &target, const QString &output, int frames, QSize size)
{
    return {"--zoom",
            target,
            output,
            "--frames",
            QString::number(frames),
            "--size",
            QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
            "--quiet"};
}

// A zoom of 40 frames of 300 x 300 into targetFile (written here: deep
// inside the set at a high limit, its deep frames take hours), sent the
// signal two seconds after it started. The exit code is -1 when it was
// not running then or did not stop.
inline Run interruptedZoom(const QString &targetFile, const QString &output, int signal)
{
    Run run;
    if (!writeFile(
            targetFile,
            positionOf({"-0.2", "-0.2000000000000000000001", "0.1", "0.1000000000000000000001"}, 100000)))
        return run;
    QProcess process;
    process.setProcessEnvironment(displayless());
    process.start(QStringLiteral(QUELVORA_BINARY), zoomArguments(targetFile, output, 40, QSize(300, 300)));
    if (!process.waitForStarted())
        return run;
    QTest::qWait(2000);
    if (process.state() != QProcess::Running) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}
