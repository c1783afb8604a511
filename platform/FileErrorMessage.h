#pragma once

#include <QString>

#include <string>

// The message for a file the program could not open or create: the file's
// full name as the system writes names, then why, as in
// "Cannot open file "<full name>". <reason>". Position files and pictures
// report their files the same way.
enum class FileFailure { Open, Create };

std::string fileErrorMessage(FileFailure failure, const QString &fileName, const QString &reason);
