/*
 * Starts the program as a child process with a controlled environment, and offers small file
 * helpers to prepare its input and inspect its output. runProgram blocks until the child ends or
 * its time is up, and returns the exit code with the error output.
 */
#pragma once

// The program itself started by a test, without a display, and the files
// it reads and writes. QUELVORA_BINARY names the program.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct Run {
    int exitCode = -1; // -1: killed or timed out
    QByteArray err;
};

// The locale of a run: the C locale's full stop, or the comma of Czech.
inline const QString kFullStopLocale = QStringLiteral("C.UTF-8");
inline const QString kCommaLocale = QStringLiteral("cs_CZ.UTF-8");

inline QProcessEnvironment displayless(const QString &threads = QString(),
                                       const QString &locale = kFullStopLocale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these a run cannot inherit a display or platform choice from the desktop or test
    // runner.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), locale);
    // Empty threads leave an inherited QUELVORA_THREADS in force.
    if (!threads.isEmpty())
        environment.insert(QStringLiteral("QUELVORA_THREADS"), threads);
    return environment;
}

inline Run runProgram(const QStringList &arguments, const QString &threads = QString(),
                      int timeoutMs = 120000, const QString &locale = kFullStopLocale)
{
    QProcess process;
    process.setProcessEnvironment(displayless(threads, locale));
    process.start(QStringLiteral(QUELVORA_BINARY), arguments);
    Run run;
    // Also false when the program could not be started. The error output is not collected on this
    // path, so err stays empty.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash keeps exitCode at -1, but its error output is still returned.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

inline bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    // A missing or unreadable file gives the same empty array as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList entries(const QString &folder)
{
    // System brings in FIFOs and dangling links, and Hidden the dot files, so that stray leftovers
    // show up too; sorting by name makes lists comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

inline QImage readBack(const QString &fileName)
{
    // One common format lets images from different file types be compared; a file that cannot be
    // read gives a null image.
    return QImage(fileName).convertToFormat(QImage::Format_RGB32);
}
