/*
 * Obtains the arguments that remain after toolkit options are removed, once from a helper process
 * and once from CommandLine in this process. Both drop the program's name, so the two lists can be
 * compared directly.
 */
#include "ToolkitArguments.h"

#include "CommandLine.h"

#include <QProcess>

#include <vector>

std::optional<QStringList> argumentsLeftByToolkit(const QStringList &arguments,
                                                  const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TOOLKIT_ARGUMENTS_BINARY), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        return std::nullopt;
    }
    QStringList left = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    // The program's name first, and after the last line an empty piece.
    if (left.size() < 2 || !left.last().isEmpty())
        return std::nullopt;
    // Output of name, a and b, each ending in a line end, splits into four pieces, and the middle
    // two are kept. With no arguments left the list is empty, which differs from nullopt.
    return left.mid(1, left.size() - 2);
}

QStringList argumentsLeftByCommandLine(const QStringList &arguments)
{
    QList<QByteArray> bytes{"Quelvora"};
    for (const QString &argument : arguments)
        bytes.append(argument.toLocal8Bit());
    // These pointers lead into bytes, which must stay alive and unchanged until the call below is
    // done.
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    return CommandLine::withoutToolkitOptions(static_cast<int>(argv.size()), argv.data()).mid(1);
}
