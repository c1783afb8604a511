#pragma once

#include <stdexcept>
#include <string>

// Every failure a command can meet is one of these. The message is the text
// the user sees; the default error handler adds the final full stop. It may
// quote what the user typed or a file held, NUL bytes included, so it is
// kept whole in message(); what() is a C string and ends at the first NUL.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string &message) : std::runtime_error(message), m_message(message) {}
    explicit Error(const char *message) : Error(std::string(message)) {}

    const std::string &message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// A text that is not a number ("'%s' is not a valid floating point value").
class ConvertError : public Error {
public:
    using Error::Error;
};

// A value that does not fit the double format it must be stored in.
class FloatOverflowError : public Error {
public:
    FloatOverflowError() : Error("Floating point overflow") {}
};

// A position file that could not be written or read.
class IniFileError : public Error {
public:
    using Error::Error;
};

// A file read as a position file that has no section of one: whatever it
// is, it holds no view. Said after the file's name.
class NotAPositionFileError : public Error {
public:
    NotAPositionFileError() : Error("Není to soubor pozice, chybí v něm oddíl [window]") {}
};

// A picture file that could not be created.
class FileCreateError : public Error {
public:
    using Error::Error;
};

// A view too narrow for the deep path's extended-precision pixel offsets,
// or reaching too far from the set (DeepView.h, kDeepestSide and
// kFarthestCorner).
class DeepViewTooDeepError : public Error {
public:
    DeepViewTooDeepError() : Error("Výřez je příliš hluboký nebo leží příliš daleko, program ho nenakreslí")
    {
    }
};

// A deep view whose reference orbit would need more stored steps than the
// cap allows at its iteration limit (ReferenceOrbit.h, kMaxStoredSteps).
class DeepLimitTooHighError : public Error {
public:
    DeepLimitTooHighError() : Error("Pro tak hluboký výřez je mez iterací příliš vysoká") {}
};
