/*
 * Connects the INI file to PositionFile::read(), which asks for values by key through a callback,
 * converting between UTF-8 standard strings and QString on the way.
 */
#include "PositionFileReader.h"

#include "IniFile.h"

namespace {

QString qText(std::string_view text)
{
    // A string_view need not end in a null, so the length is passed.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

PositionFile::Contents
readPositionFile(const QString &fileName,
                 const std::array<std::string, ViewFields::kCoordinateCount> &currentCoordinates,
                 MissingSection missingSection)
{
    const IniFile file(fileName);
    const QString section = qText(PositionFile::kSection);
    // Checked before reading, because a missing key would just yield its fallback.
    if (missingSection == MissingSection::Refused && !file.hasSection(section))
        throw NotAPositionFileError();
    return PositionFile::read(currentCoordinates, [&](std::string_view key, const std::string &fallback) {
        return file.readString(section, qText(key), qText(fallback)).toStdString();
    });
}
