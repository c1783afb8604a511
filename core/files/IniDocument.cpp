#include "files/IniDocument.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t skipBlanks(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

std::size_t trimBlanksBack(std::string_view text, std::size_t begin, std::size_t end)
{
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return end;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t begin = skipBlanks(text, 0);
    return text.substr(begin, trimBlanksBack(text, begin, text.size()) - begin);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One physical line: [begin, end) is its text, next is where the following
// line starts (end plus the length of the line end, if there is one).
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

class LineScanner {
public:
    explicit LineScanner(const std::string &bytes)
        : m_bytes(bytes), m_pos(bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0)
    {
    }

    bool next(Line &line)
    {
        if (m_pos >= m_bytes.size())
            return false;
        line.begin = m_pos;
        line.end = m_bytes.find_first_of("\r\n", m_pos);
        if (line.end == std::string::npos) {
            line.end = line.next = m_bytes.size();
        } else {
            line.next = line.end + 1;
            if (m_bytes[line.end] == '\r' && line.next < m_bytes.size() && m_bytes[line.next] == '\n')
                ++line.next;
        }
        m_pos = line.next;
        return true;
    }

private:
    const std::string &m_bytes;
    std::size_t m_pos;
};

enum class LineKind { Other, Section, Key };

// What a line holds. For a section or key, name is its trimmed name; for a
// key, [valueBegin, valueEnd) is its trimmed value and afterEquals the
// position after its "=", relative to the line.
struct LineContent {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::size_t afterEquals = 0;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

LineContent parseLine(std::string_view text)
{
    LineContent content;
    const std::size_t first = skipBlanks(text, 0);
    if (first == text.size() || text[first] == ';')
        return content;
    if (text[first] == '[') {
        const std::size_t close = text.find(']', first + 1);
        const std::size_t nameEnd = close == std::string_view::npos ? text.size() : close;
        content.kind = LineKind::Section;
        content.name = trimmed(text.substr(first + 1, nameEnd - first - 1));
        return content;
    }
    const std::size_t equals = text.find('=', first);
    if (equals == std::string_view::npos)
        return content;
    content.kind = LineKind::Key;
    content.name = text.substr(first, trimBlanksBack(text, first, equals) - first);
    content.afterEquals = equals + 1;
    content.valueBegin = skipBlanks(text, equals + 1);
    content.valueEnd = trimBlanksBack(text, content.valueBegin, text.size());
    return content;
}

} // namespace

struct IniDocument::Location {
    bool sectionFound = false;
    bool keyFound = false;
    // Just after the key's "=", and its trimmed value.
    std::size_t afterEquals = 0;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
    // Where a rewritten value ends: the end of the key's line, so that
    // trailing blanks go with the old value.
    std::size_t lineTextEnd = 0;
    // Where a new key of the section goes: after its last key line, or after
    // its header when it has no keys; that line may lack a line end.
    std::size_t insertAt = 0;
    bool insertNeedsLineEnd = false;
};

IniDocument IniDocument::fromBytes(std::string bytes)
{
    IniDocument document;
    document.m_bytes = std::move(bytes);
    return document;
}

IniDocument::Location IniDocument::locate(std::string_view section, std::string_view key) const
{
    Location location;
    LineScanner scanner(m_bytes);
    Line line;
    while (scanner.next(line)) {
        const std::string_view text = std::string_view(m_bytes).substr(line.begin, line.end - line.begin);
        const LineContent content = parseLine(text);
        if (content.kind == LineKind::Section) {
            // Only the first section of that name counts.
            if (location.sectionFound)
                break;
            if (!equalsIgnoringCase(content.name, section))
                continue;
            location.sectionFound = true;
        } else if (content.kind == LineKind::Key && location.sectionFound) {
            if (equalsIgnoringCase(content.name, key)) {
                location.keyFound = true;
                location.afterEquals = line.begin + content.afterEquals;
                location.valueBegin = line.begin + content.valueBegin;
                location.valueEnd = line.begin + content.valueEnd;
                location.lineTextEnd = line.end;
                break;
            }
        } else {
            continue;
        }
        // The section's header or one of its keys: a new key goes after it.
        location.insertAt = line.next;
        location.insertNeedsLineEnd = line.next == line.end;
    }
    return location;
}

std::string_view IniDocument::lineEnd() const
{
    const std::size_t pos = m_bytes.find_first_of("\r\n");
    if (pos == std::string::npos || m_bytes[pos] == '\n')
        return "\n";
    return pos + 1 < m_bytes.size() && m_bytes[pos + 1] == '\n' ? "\r\n" : "\r";
}

std::string IniDocument::readString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    const Location location = locate(section, key);
    if (!location.keyFound)
        return std::string(defaultValue);

    std::string_view value =
        std::string_view(m_bytes).substr(location.valueBegin, location.valueEnd - location.valueBegin);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kValueLimit) {
        // Cut before a UTF-8 sequence rather than through it.
        std::size_t cut = kValueLimit;
        while (cut > kValueLimit - 3 && isUtf8Continuation(value[cut]))
            --cut;
        if (isUtf8Continuation(value[cut]))
            cut = kValueLimit;
        value = value.substr(0, cut);
    }
    return std::string(value);
}

bool IniDocument::hasSection(std::string_view section) const
{
    return locate(section, {}).sectionFound;
}

bool IniDocument::fitsOnOneLine(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool IniDocument::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!fitsOnOneLine(section) || !fitsOnOneLine(key) || !fitsOnOneLine(value))
        return false;
    const Location location = locate(section, key);
    if (location.keyFound) {
        // The blanks after "=" stay unless the new value brings its own.
        const std::size_t from =
            !value.empty() && isBlank(value.front()) ? location.afterEquals : location.valueBegin;
        m_bytes.replace(from, location.lineTextEnd - from, value);
        return true;
    }

    const std::string_view eol = lineEnd();
    std::string added;
    std::size_t insertAt = m_bytes.size();
    if (location.sectionFound) {
        insertAt = location.insertAt;
        if (location.insertNeedsLineEnd)
            added += eol;
    } else {
        const bool lastLineOpen =
            m_bytes.size() > (m_bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0) &&
            m_bytes.back() != '\n' && m_bytes.back() != '\r';
        if (lastLineOpen)
            added += eol;
        added.append("[").append(section).append("]").append(eol);
    }
    added.append(key).append("=").append(value).append(eol);
    m_bytes.insert(insertAt, added);
    return true;
}
