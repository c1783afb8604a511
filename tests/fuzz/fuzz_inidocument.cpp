// Reading and updating an initialisation document, on any bytes:
// - a written key reads back as the value (blanks around it and a pair of
//   quotes dropped, cut to kValueLimit bytes);
// - every other key of every section reads as before;
// - the bytes outside the edited line are identical;
// - writing the same value again changes nothing;
// - a section, key or value with a line end or NUL is refused and changes
//   nothing.
// Section and key names are drawn from what the program could use: no
// blanks around them, no line ends, "=" or "]", not starting a comment or a
// section.
#include "FuzzCheck.h"
#include "files/IniDocument.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {
constexpr std::string_view kNameCharacters = "abAB.1 ";

std::string name(FuzzedDataProvider &input)
{
    std::string text;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(1, 4);
    for (std::size_t i = 0; i < length; ++i)
        text += kNameCharacters[input.ConsumeIntegralInRange<std::size_t>(0, kNameCharacters.size() - 1)];
    // No blanks around it.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "a";
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string readBack(std::string_view value)
{
    std::string text = trimmed(value);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// Every (section, key) that the document mentions, found by a plain split
// into lines, plus the ones written.
std::vector<std::pair<std::string, std::string>> namesIn(const std::string &bytes)
{
    std::vector<std::string> sections{""}, keys;
    std::size_t begin = 0;
    while (begin <= bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", begin);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = trimmed(std::string_view(bytes).substr(begin, end - begin));
        if (!line.empty() && line.front() == '[')
            sections.push_back(trimmed(line.substr(
                1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1)));
        else if (line.find('=') != std::string::npos)
            keys.push_back(trimmed(line.substr(0, line.find('='))));
        begin = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> names;
    for (const std::string &section : sections)
        for (const std::string &key : keys)
            names.emplace_back(section, key);
    return names;
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool hasLineEnd(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = name(input);
    const std::string key = name(input);
    const std::string value = input.ConsumeRandomLengthString(3000);
    const std::string before = input.ConsumeRemainingBytesAsString();

    IniDocument document = IniDocument::fromBytes(before);
    if (hasLineEnd(value)) {
        FUZZ_CHECK(!document.writeString(section, key, value));
        FUZZ_CHECK(document.bytes() == before);
        return 0;
    }

    auto names = namesIn(before);
    names.emplace_back(section, "other");
    names.emplace_back("other", key);
    std::vector<std::string> readBefore;
    for (const auto &[s, k] : names)
        readBefore.push_back(document.readString(s, k, "\x01missing"));

    FUZZ_CHECK(document.writeString(section, key, value));
    const std::string after = document.bytes();

    const std::string read = document.readString(section, key, "\x01missing");
    const std::string expected = readBack(value);
    if (expected.size() <= IniDocument::kValueLimit)
        FUZZ_CHECK(read == expected);
    else
        FUZZ_CHECK(read.size() + 3 >= IniDocument::kValueLimit && expected.starts_with(read));

    for (std::size_t i = 0; i < names.size(); ++i) {
        if (sameName(names[i].first, section) && sameName(names[i].second, key))
            continue;
        FUZZ_CHECK(document.readString(names[i].first, names[i].second, "\x01missing") == readBefore[i]);
    }

    // What changed lies within one line of the old bytes.
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::string_view replaced =
        std::string_view(before).substr(prefix, before.size() - prefix - suffix);
    FUZZ_CHECK(replaced.find_first_of("\r\n") == std::string_view::npos);

    FUZZ_CHECK(document.writeString(section, key, value));
    FUZZ_CHECK(document.bytes() == after);
    return 0;
}
