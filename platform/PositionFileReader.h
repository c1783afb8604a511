#pragma once

#include "files/PositionFile.h"

#include <QString>

// What a file without the position section gives. The window has fields to
// keep, so for it such a file is one whose keys are all missing; a picture
// rendered from it would be the start view with no word of what went wrong.
enum class MissingSection { KeepsFields, Refused };

// Reads the view of a position file through IniFile (a regular file within
// its size bound, or an IniFileError): what each field gets, with the given
// texts as the fallbacks of missing coordinate keys. A file without the
// section, when refused, throws NotAPositionFileError. The file is closed
// on return.
PositionFile::Contents
readPositionFile(const QString &fileName,
                 const std::array<std::string, ViewFields::kCoordinateCount> &currentCoordinates,
                 MissingSection missingSection = MissingSection::KeepsFields);
