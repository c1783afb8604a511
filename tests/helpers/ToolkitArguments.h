#pragma once

#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

// The program reads its command line before the toolkit has taken its own
// options out of it; these say what each leaves of the same arguments (the
// program's name not among them), so that tests can hold one against the
// other.

// What the toolkit's application object leaves, started in a program of its
// own under the given environment (its window system); none when that
// program failed.
std::optional<QStringList> argumentsLeftByToolkit(const QStringList &arguments,
                                                  const QProcessEnvironment &environment);

// What CommandLine::withoutToolkitOptions leaves.
QStringList argumentsLeftByCommandLine(const QStringList &arguments);
