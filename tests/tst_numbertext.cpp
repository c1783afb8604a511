/*
 * Checks the conversion between 80-bit extended numbers and decimal text, in both directions and
 * with three decimal separators. The data functions write their texts in comma notation and
 * inNotation rewrites them for each run, so one table serves all three separators. Parsed values
 * are compared bit by bit, formatted ones as text, and the round trip as text again. The last two
 * tests deal with state outside the calls: the current separator, which cleanup puts back, and the
 * C library's locale, which the test restores itself.
 */
#include "base/Errors.h"
#include "helpers/RejectedCoordinateTexts.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"

#include <QTest>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

// Qt has no built-in metatype for long double, and addColumn and QFETCH need one to keep it in a
// table. The macro has to stand at global scope, ahead of the first use of the type in a column.
Q_DECLARE_METATYPE(long double)

namespace {

// U+066B takes two bytes in UTF-8, D9 AB, so its run shows that a separator is handled as a string
// and not as a single character.
const char *const separators[] = {",", ".", "\u066B"};

// Rows are written in comma notation. Each run puts its own separator in place
// of the comma; a period stands for "some other separator" and becomes a
// comma in the period run, so it is wrong in every run.
QByteArray inNotation(const char *text, const std::string &separator)
{
    std::string result;
    for (const char *c = text; *c; ++c) {
        // "1.000,5" stays as it is in the comma run and becomes "1,000.5" in the period run. In
        // the third run the comma turns into two bytes and the period stays.
        if (*c == ',')
            result += separator;
        else if (*c == '.')
            result += separator == "." ? ',' : '.';
        else
            result += *c;
    }
    return QByteArray::fromStdString(result);
}

std::string_view view(const QByteArray &bytes)
{
    // The view borrows the bytes, so the array must outlive it. The tests pass local variables,
    // which last beyond the call.
    return {bytes.constData(), std::size_t(bytes.size())};
}

// Only the 80 value bits count; the padding bytes of a long double are junk.
bool sameBits(long double a, long double b)
{
    // Comparing bytes tells -0 from 0, which == would call equal, and catches an error in the last
    // bit.
    return std::memcmp(&a, &b, 10) == 0;
}

QByteArray describe(long double value)
{
    char buffer[64];
    // 21 significant digits tell any two 64-bit significands apart, and the hexadecimal form shows
    // the bits themselves. The longest result is just under 60 characters, so the buffer holds it.
    std::snprintf(buffer, sizeof buffer, "%.21Lg (%La)", value, value);
    return buffer;
}

// One zoom edge as the click computes it: the pixel offset is an integer,
// the quotient and product are extended, the width came back from a double.
long double zoomedLeft(long double left, long double right, int mouse)
{
    // Narrowing to double can change the last bits of the width, so it belongs to the result. For
    // -2..0.5 and mouse 300: -2 + 251 / 600 * 2.5 = -0.954166..., as format_data expects. A mouse
    // position below 49 puts the edge outside the old view.
    const double width = static_cast<double>(right - left);
    return left + (static_cast<long double>(mouse - 49) / 600.0L) * static_cast<long double>(width);
}

long double zoomedRight(long double left, long double right, int mouse)
{
    const double width = static_cast<double>(right - left);
    // Measured back from the right edge; another order of operations could round differently. For
    // -2..0.5 and mouse 300: 0.5 - (1 - 349 / 600) * 2.5 = -0.545833.... Above 551 the bracket
    // turns negative and the edge passes the old one.
    return right - (1.0L - static_cast<long double>(mouse + 49) / 600.0L) * static_cast<long double>(width);
}

} // namespace

class NumberTextTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test row, also a failed one, so the separator set by currentSeparator does
    // not leak into the next test.
    void cleanup() { setDecimalSeparator(","); }

    void parseAccepted_data();
    void parseAccepted();
    void parseRejected_data();
    void parseRejected();
    void format_data();
    void format();
    void roundTrip_data();
    void roundTrip();
    void currentSeparator();
    void processLocaleIgnored();
};

void NumberTextTest::parseAccepted_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<long double>("expected");

    // About 3.645E-4951. Half of it is 1.82E-4951, so 2E-4951 must round up to it and 1E-4951 down
    // to zero.
    const long double denormMin = std::numeric_limits<long double>::denorm_min();
    // 1 + 2^-64 exactly: a tie that must go to the even neighbour 1, while
    // anything beyond it, however far down, must round up.
    const std::string tie = "1,0000000000000000000542101086242752217003726400434970855712890625";
    // The deciding digit comes 3000 zeros after the tie, so a parser that drops digits past some
    // length would return 1 here. The right answer is the next value up, 1 + 2^-63.
    const std::string aboveTie = tie + std::string(3000, '0') + "1";
    // The digits alone mean 1E-5000 and the exponent alone 1E5000, both outside the extended
    // range, yet together they make exactly 1. The long integer below does the same from the other
    // side.
    const std::string longFraction = "0," + std::string(4999, '0') + "1E5000";
    const std::string longInteger = "1" + std::string(10000, '0') + "E-10000";

    const struct {
        const char *name;
        std::string text;
        long double expected;
    } rows[] = {
        {"plain", "1,5", 1.5L},
        {"inexact", "0,1", 0.1L},
        {"blanks and sign", "   -1,25  ", -1.25L},
        {"plus", "+2", 2.0L},
        {"negative zero", "-0", -0.0L},
        {"lone separator", ",", 0.0L},
        {"sign and separator", "-,", -0.0L},
        {"no fraction digits", "5,", 5.0L},
        {"no integer digits", ",5", 0.5L},
        {"separator and exponent", ",e5", 0.0L},
        {"negative exponent", "1,5E-3", 0.0015L},
        {"signed exponent", "1e+05", 1e5L},
        {"exponent without sign", "-2E3", -2000.0L},
        {"beyond double", "1E400", 1e400L},
        {"many digits", "123456789012345678901234567890", 123456789012345678901234567890.0L},
        {"tie to even", tie, 1.0L},
        {"just above tie", aboveTie, 1.0L + LDBL_EPSILON},
        {"long fraction", longFraction, 1.0L},
        {"long integer", longInteger, 1.0L},
        {"largest", "1,1897314953572317650535E4932", LDBL_MAX},
        {"smallest normal", "-3,36210314311209350626E-4932", -LDBL_MIN},
        {"smallest denormal", "3,6451995318824746025E-4951", denormMin},
        {"above half denormal", "2E-4951", denormMin},
        {"below half denormal", "1E-4951", 0.0L},
        {"underflow", "1e-5000", 0.0L},
        {"negative underflow", "-1e-5000", -0.0L},
        {"huge negative exponent", "1e-999999999999999999", 0.0L},
        {"zero with huge exponent", "0e99999999999", 0.0L},
    };
    for (const char *separator : separators) {
        for (const auto &row : rows) {
            // The separator is part of the tag, so a failure tells which of the three runs it came
            // from.
            QTest::addRow("%s %s", separator, row.name)
                << QByteArray(separator) << inNotation(row.text.c_str(), separator) << row.expected;
        }
    }
}

void NumberTextTest::parseAccepted()
{
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, text);
    QFETCH(long double, expected);

    const std::optional<long double> value = NumberText::parse(view(text), view(separator));
    // Must come before the comparison: on failure it leaves the function, so an empty optional is
    // not dereferenced.
    QVERIFY(value.has_value());
    QVERIFY2(sameBits(*value, expected), describe(*value) + " instead of " + describe(expected));
}

void NumberTextTest::parseRejected_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("text");

    for (const char *separator : separators) {
        // The shared list is in comma notation too, so it goes through inNotation. The quotes in
        // the tag make leading and trailing blanks visible.
        for (const std::string &row : kRejectedCoordinateTexts)
            QTest::addRow("%s '%s'", separator, row.c_str())
                << QByteArray(separator) << inNotation(row.c_str(), separator);
    }
    // Half of a multi-byte separator is not a separator.
    QTest::addRow("truncated separator") << QByteArray("\u066B") << QByteArray("1\xD9");
}

void NumberTextTest::parseRejected()
{
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, text);

    const std::optional<long double> value = NumberText::parse(view(text), view(separator));
    // value_or keeps the message valid to build when there is no value, which is the expected
    // case.
    QVERIFY2(!value.has_value(), describe(value.value_or(0.0L)));
}

void NumberTextTest::format_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<long double>("value");
    QTest::addColumn<QByteArray>("expected");

    // The default view: -2..0.5 by -1.25..1.25, zoomed at (300, 300) and (0, 300).
    const long double left = -2.0L, right = 0.5L, top = -1.25L, bottom = 1.25L;

    // The text has 15 significant digits, and the choice of notation follows the rounding:
    // 9.9999999999999999e14 rounds up to 1E15 and turns scientific, while 9.99999999999999999e-5
    // rounds up to 0,0001 and stays fixed.
    const struct {
        const char *name;
        long double value;
        const char *expected;
    } rows[] = {
        {"half", 0.5L, "0,5"},
        {"negative", -1.25L, "-1,25"},
        {"third", 1.0L / 3.0L, "0,333333333333333"},
        {"fixed lower end", 0.0001L, "0,0001"},
        {"scientific below", 0.00001L, "1E-5"},
        {"scientific with fraction", 1.5e-7L, "1,5E-7"},
        {"scientific above", 1e15L, "1E15"},
        {"rounded to 15 digits", 1.23456789012345678e17L, "1,23456789012346E17"},
        {"fixed upper end", 123456789012345.0L, "123456789012345"},
        {"integer padded with zeros", 1e14L, "100000000000000"},
        {"zero", 0.0L, "0"},
        {"negative zero", -0.0L, "0"},
        {"fraction after integer", 1234.5L, "1234,5"},
        {"zeros after separator", -0.00015L, "-0,00015"},
        {"carry into integer", 9.999999999999999e5L, "1000000"},
        {"carry to one", 0.99999999999999999L, "1"},
        {"carry out of fixed", 9.9999999999999999e14L, "1E15"},
        {"carry into fixed", 9.99999999999999999e-5L, "0,0001"},
        {"negative exponent of two digits", -2.5e-10L, "-2,5E-10"},
        {"beyond double", 2.5e400L, "2,5E400"},
        {"largest", LDBL_MAX, "1,18973149535723E4932"},
        {"smallest normal", -LDBL_MIN, "-3,36210314311209E-4932"},
        {"smallest denormal", std::numeric_limits<long double>::denorm_min(), "3,64519953188247E-4951"},
        {"zoom left", zoomedLeft(left, right, 300), "-0,954166666666667"},
        {"zoom right", zoomedRight(left, right, 300), "-0,545833333333333"},
        {"zoom top", zoomedLeft(top, bottom, 300), "-0,204166666666667"},
        {"zoom bottom", zoomedRight(top, bottom, 300), "0,204166666666667"},
        {"zoom left at edge", zoomedLeft(left, right, 0), "-2,20416666666667"},
    };
    for (const char *separator : separators) {
        for (const auto &row : rows) {
            QTest::addRow("%s %s", separator, row.name)
                << QByteArray(separator) << row.value << inNotation(row.expected, separator);
        }
    }
}

void NumberTextTest::format()
{
    QFETCH(QByteArray, separator);
    QFETCH(long double, value);
    QFETCH(QByteArray, expected);

    QCOMPARE(QByteArray::fromStdString(NumberText::format(value, view(separator))), expected);
}

void NumberTextTest::roundTrip_data()
{
    QTest::addColumn<long double>("value");

    // LDBL_MAX is a safe member here because its 15 digits round down: 1,18973149535723E4932 still
    // lies within the range and can be read back.
    const long double fixed[] = {
        0.1L,
        -1.0L / 3.0L,
        2.0L / 3.0L * 1e-4L,
        zoomedLeft(-2.0L, 0.5L, 300),
        zoomedRight(-2.0L, 0.5L, 599),
        LDBL_MAX,
        LDBL_MIN,
        std::numeric_limits<long double>::denorm_min(),
        7 * std::numeric_limits<long double>::denorm_min(),
        LDBL_MIN / 3.0L,
    };
    int index = 0;
    for (long double value : fixed)
        QTest::addRow("fixed %d", index++) << value;

    // Full 64-bit significands at exponents across the whole range, denormals included.
    std::mt19937_64 random(20240611);
    // The significands lie from 2^63 up to 2^64. The lowest exponent gives values near 2^-16437,
    // where a denormal has only a few bits left; the highest stays just below 2^16384, where
    // overflow begins.
    std::uniform_int_distribution<int> exponent(-16500, 16320);
    for (int i = 0; i < 300; ++i) {
        // Setting the top bit gives every significand its full 64 bits, which long double holds
        // exactly. The two draws stand in separate statements, so their order is fixed.
        const auto significand = static_cast<long double>(random() | (1ULL << 63));
        const long double value = ldexpl(significand, exponent(random));
        QTest::addRow("random %d", i) << (i % 2 ? -value : value);
    }
}

void NumberTextTest::roundTrip()
{
    QFETCH(long double, value);

    for (const char *separator : separators) {
        const std::string text = NumberText::format(value, separator);
        const std::optional<long double> read = NumberText::parse(text, separator);
        QVERIFY2(read.has_value(), text.c_str());
        // Compares texts, not values: 15 digits cannot hold 64 bits, so the number read back may
        // differ from the one formatted. What must hold is that formatting it again changes
        // nothing.
        QCOMPARE(NumberText::format(*read, separator), text);
    }
}

void NumberTextTest::currentSeparator()
{
    setDecimalSeparator(".");
    QVERIFY(sameBits(NumberText::toExtended(" 1.5"), 1.5L));
    QCOMPARE(NumberText::toText(-0.25L), "-0.25");
    // QFAIL returns from the test instead of throwing, so the handler below sees just the parser's
    // error. The message quotes the text as it was typed.
    try {
        NumberText::toExtended("1,5");
        QFAIL("no error for the comma");
    } catch (const ConvertError &error) {
        QCOMPARE(error.what(), "'1,5' is not a valid floating point value");
    }

    // Switching back within one test shows that the separator is looked up at each call and not
    // kept from the first.
    setDecimalSeparator(",");
    QVERIFY(sameBits(NumberText::toExtended("1,5"), 1.5L));
    QCOMPARE(NumberText::toText(-0.25L), "-0,25");
}

// The toolkit switches the C library to the user's locale, whose decimal
// point may be a comma; the texts must not notice.
void NumberTextTest::processLocaleIgnored()
{
    // Copied into a string because the next setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "cs_CZ.UTF-8"))
        QSKIP("the cs_CZ.UTF-8 locale is not installed");
    const std::optional<long double> period = NumberText::parse("1.5", ".");
    const std::optional<long double> comma = NumberText::parse("1,5", ",");
    const std::string text = NumberText::format(1.5L, ".");
    // Restored before the checks, since a failing QVERIFY returns at once and would leave the
    // Czech locale to whatever runs next.
    std::setlocale(LC_ALL, previous.c_str());

    QVERIFY(period && sameBits(*period, 1.5L));
    QVERIFY(comma && sameBits(*comma, 1.5L));
    QCOMPARE(text, "1.5");
}

QTEST_APPLESS_MAIN(NumberTextTest)
#include "tst_numbertext.moc"
