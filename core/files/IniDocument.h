#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes of an initialisation file ("[section]" headers, "key=value"
// lines), read and edited the way the Windows profile-string functions do,
// so that editing a key leaves every other byte of the file as it was.
//
// Reading: lines end at CR, LF or CRLF; a leading UTF-8 byte-order mark is
// skipped; blanks (space, tab) around names and values are ignored; names
// match regardless of ASCII case; only the first matching section is looked
// at, and in it the first matching key wins; a line starting with ';' is a
// comment and a line without '=' holds no key; a value in a matching pair of
// quotes loses them and is cut to kValueLimit bytes.
class IniDocument {
public:
    // Values longer than any the program writes are cut: a coordinate
    // text of the deepest view the program draws fits (kMaxCoordinateLength,
    // ViewFields.h; at most 2 bytes a character in UTF-8, as the texts are
    // digits and a separator).
    static constexpr std::size_t kValueLimit = 40000;

    IniDocument() = default;
    static IniDocument fromBytes(std::string bytes);

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;

    // Whether readString() would look in a section of that name at all: a
    // file without it is not one the program wrote.
    bool hasSection(std::string_view section) const;

    // Replaces the value of an existing key in place, or adds "key=value"
    // after the last key line of the section, or adds the section with the
    // key at the end of the document. Added lines use the document's own line
    // ends (LF in a document that has none). A value that starts with a blank
    // replaces the blanks after "=" too, so writing it again changes nothing.
    // Refuses (false, document unchanged) a section, key or value that holds
    // a line end or a NUL: it would add lines or sections of its own.
    [[nodiscard]] bool writeString(std::string_view section, std::string_view key, std::string_view value);

    // Whether text can be stored as one name or value of a single line.
    static bool fitsOnOneLine(std::string_view text);

    const std::string &bytes() const { return m_bytes; }

private:
    struct Location;
    Location locate(std::string_view section, std::string_view key) const;
    std::string_view lineEnd() const;

    std::string m_bytes;
};
