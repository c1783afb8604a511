#pragma once

#include "PositionFile.h"

#include <QString>

// Reads the view of a position file through IniFile (a regular file within
// its size bound, or an IniFileError): what each field gets, with the given
// texts as the fallbacks of missing coordinate keys. The file is closed on
// return.
PositionFile::Contents
readPositionFile(const QString &fileName,
                 const std::array<std::string, ViewFields::kCoordinateCount> &currentCoordinates);
