// Coordinate texts read into and written from arbitrary precision.
#include "helpers/DecimalRational.h"
#include "helpers/SeparatorNotation.h"

#include "base/Errors.h"
#include "helpers/RejectedCoordinateTexts.h"
#include "text/DecimalSeparator.h"
#include "text/ExactText.h"
#include "text/NumberText.h"

#include <QTest>

#include <cfloat>
#include <limits>
#include <random>
#include <string>

// QTest::addColumn and QFETCH pass values through QVariant, so long double has to be declared as a
// metatype at global scope before the tests use it as a column.
Q_DECLARE_METATYPE(long double)

namespace {

// U+066B takes two bytes in UTF-8, so a reader that assumes a separator of a single char fails on
// the third entry.
const char *const separators[] = {",", ".", "\u066B"};

// The view borrows the bytes, so the QByteArray must outlive it. The length comes from size(), not
// from a search for a terminating zero.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// Failure text for a value: 40 significant decimal digits for reading, then the hexadecimal form,
// which shows a difference in the last bit that the decimals may hide.
QByteArray describe(mpfr_srcptr value)
{
    char *text = nullptr;
    mpfr_asprintf(&text, "%.40Rg (%Ra)", value, value);
    // The constructor copies the characters, so the buffer MPFR allocated can be released right
    // after, with mpfr_free_str as MPFR requires.
    const QByteArray result(text);
    mpfr_free_str(text);
    return result;
}

// The largest extended value plus half its unit in the last place, the least
// magnitude that rounds to infinity in extended, as an integer in decimal.
std::string extendedOverflowBound()
{
    // The largest extended value is (2^64 - 1) * 2^16320 and half its last unit is 2^16319. Their
    // sum is (2^65 - 1) * 2^16319, hence 65 one bits shifted left by 16319. It is a tie, and the
    // even neighbour is 2^16384, which is out of range.
    mpz_class bound = (mpz_class(1) << 65) - 1;
    bound <<= 16319;
    return bound.get_str();
}

// Reads MPFR's own decimal notation, with no part played by the code under test, and rounds to the
// nearest value at the given precision. The result of mpfr_set_str is not looked at, so the text
// must be a valid number.
MpfrValue fromText(const char *text, mpfr_prec_t precision)
{
    MpfrValue value(precision);
    mpfr_set_str(value.get(), text, 10, MPFR_RNDN);
    return value;
}

} // namespace

// Checks ExactText against two independent readings: DecimalRational supplies the exact value of a
// text, and NumberText supplies the set of accepted texts and the 15-digit output. Texts are
// written with a comma in the tables and converted by inNotation for the other separators.
class ExactTextTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this after every test function and data row, also after a failed one.
    // currentSeparator() changes the global separator and may return early, so the reset cannot be
    // left to its last lines.
    void cleanup() { setDecimalSeparator(","); }

    void readAccepted_data();
    void readAccepted();
    void readRejected_data();
    void readRejected();
    void shape_data();
    void shape();
    void currentSeparator();
    void sameAsExtendedFormat_data();
    void sameAsExtendedFormat();
    void format_data();
    void format();
};

void ExactTextTest::readAccepted_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("precision");
    // The exact value, in the tests' own reading; empty for "zero".
    QTest::addColumn<QByteArray>("exact");
    QTest::addColumn<bool>("negative");

    // 1 + 2^-64: at 64 bits a tie that goes to the even neighbour 1, while
    // anything beyond it, however far down, rounds up.
    const std::string tie = "1,0000000000000000000542101086242752217003726400434970855712890625";
    const std::string bound = extendedOverflowBound();
    std::string longText = "-0,";
    // Gives 19997 fraction digits that repeat 3074185296. Telling neighbours of that length apart
    // takes about 66,430 bits, so the row at 70000 bits keeps every digit significant, while the
    // row at 100 bits needs a heavy rounding.
    for (int i = 0; longText.size() < 20000; ++i)
        longText += char('0' + (i * 7 + 3) % 10);

    // The exact column is "0" for texts without digits and for extreme exponents. Written out as a
    // rational, 1e-999999999999999999 would need a denominator of about 10^18 digits. The rows
    // "long fraction" and "long integer" both equal 1: their exponents cancel the zeros, so
    // neither part may be judged for range alone.
    const struct {
        const char *name;
        std::string text;
        int precision;
        std::string exact; // empty: the text itself
        bool negative;
    } rows[] = {
        {"plain", "1,5", 64, "", false},
        {"inexact at 64 bits", "0,1", 64, "", false},
        {"inexact at 2 bits", "0,1", 2, "", false},
        {"inexact at 1000 bits", "0,1", 1000, "", false},
        {"blanks and sign", "   -1,25  ", 64, "", true},
        {"plus", "+2", 64, "", false},
        {"negative zero", "-0", 64, "", true},
        {"lone separator", ",", 64, "0", false},
        {"sign and separator", "-,", 64, "0", true},
        {"no fraction digits", "5,", 64, "", false},
        {"no integer digits", ",5", 64, "", false},
        {"separator and exponent", ",e5", 64, "0", false},
        {"negative exponent", "1,5E-3", 64, "", false},
        {"signed exponent", "1e+05", 64, "", false},
        {"exponent without sign", "-2E3", 64, "", true},
        {"tie to even", tie, 64, "", false},
        {"tie kept at 65 bits", tie, 65, "", false},
        {"just above tie", tie + std::string(3000, '0') + "1", 64, "", false},
        // Beyond the range of extended, where NumberText reads zero.
        {"below extended", "-1,5e-5000", 200, "", true},
        {"long fraction", "0," + std::string(4999, '0') + "1E5000", 64, "", false},
        {"long integer", "1" + std::string(10000, '0') + "E-10000", 64, "", false},
        {"long text, exactly", longText, 70000, "", true},
        {"long text, rounded", longText, 100, "", true},
        {"largest", "1,1897314953572317650535E4932", 200, "", false},
        {"just below the overflow bound", mpz_class(mpz_class(bound) - 1).get_str() + ",999", 200, "", false},
        {"huge negative exponent", "1e-999999999999999999", 64, "0", false},
        {"zero with huge exponent", "-0e99999999999", 64, "0", true},
    };
    for (const char *separator : separators) {
        for (const auto &row : rows) {
            const std::string exact = row.exact.empty() ? row.text : row.exact;
            QTest::addRow("%s %s", separator, row.name)
                << QByteArray(separator) << inNotation(row.text, separator) << row.precision
                << inNotation(exact, separator) << row.negative;
        }
    }
}

// The value is the exact rational correctly rounded at the precision, and
// exactly the texts NumberText takes are numbers.
void ExactTextTest::readAccepted()
{
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, text);
    QFETCH(int, precision);
    QFETCH(QByteArray, exact);
    QFETCH(bool, negative);

    const std::optional<MpfrValue> value = ExactText::parse(view(text), view(separator), precision);
    // QVERIFY leaves the function on failure, which keeps the dereferences below from touching an
    // empty optional.
    QVERIFY(value.has_value());
    QCOMPARE(value->precision(), precision);
    const std::optional<mpq_class> rational = DecimalRational::read(view(exact), view(separator));
    QVERIFY(rational.has_value());
    MpfrValue expected(precision);
    // The rational is exact, so this is the only rounding in the expected value. Going through a
    // double or another precision first could round twice and miss the cases next to a tie.
    mpfr_set_q(expected.get(), rational->get_mpq_t(), MPFR_RNDN);
    QVERIFY2(mpfr_equal_p(value->get(), expected.get()),
             describe(value->get()) + " instead of " + describe(expected.get()));
    // mpfr_equal_p takes -0 and +0 as equal, and a rational has no negative zero, so the sign
    // needs its own check for rows such as "-0" and "-,".
    QCOMPARE(bool(mpfr_signbit(value->get())), negative);
    // Only acceptance is compared, since NumberText may hold a different value: -1,5e-5000 is zero
    // there but not here.
    QVERIFY(NumberText::parse(view(text), view(separator)).has_value());
}

void ExactTextTest::readRejected_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("text");

    const std::string bound = extendedOverflowBound();
    std::vector<std::string> rows = kRejectedCoordinateTexts;
    // The second text moves the separator behind the first digit and makes up for it with the
    // exponent, the digit count less one. The added 0001 then stands for 10^-4, so the magnitude
    // is the bound plus 0.0001.
    rows.insert(rows.end(), {
                                // The least magnitude that rounds to infinity, and one just above.
                                bound,
                                "-" + bound.substr(0, 1) + "," + bound.substr(1) + "0001E" +
                                    std::to_string(bound.size() - 1),
                                std::string(19999, '1') + "x",
                            });
    for (const char *separator : separators) {
        for (const std::string &row : rows) {
            // Rows can be thousands of characters long, so the name takes just the first 40.
            QTest::addRow("%s '%s'", separator, row.substr(0, 40).c_str())
                << QByteArray(separator) << inNotation(row, separator);
        }
    }
    // Half of a multi-byte separator is not a separator.
    QTest::addRow("truncated separator") << QByteArray("\u066B") << QByteArray("1\xD9");
}

void ExactTextTest::readRejected()
{
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, text);

    // parse, shape and NumberText::parse must refuse the same texts, or a text could pass one
    // check and fail in the next.
    QVERIFY(!ExactText::parse(view(text), view(separator), 64).has_value());
    QVERIFY(!ExactText::shape(view(text), view(separator)).has_value());
    QVERIFY(!NumberText::parse(view(text), view(separator)).has_value());
}

void ExactTextTest::shape_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("leadingExponent");

    QTest::newRow("one and a half") << QByteArray("1,5") << 2 << 0;
    // leadingExponent is the power of ten of the first nonzero digit, and zeros at either end are
    // not counted: 0,0150 is 1,5 x 10^-2, so 2 digits and -2.
    QTest::newRow("leading zeros") << QByteArray("-0,0150") << 2 << -2;
    QTest::newRow("integer zeros") << QByteArray("1200") << 2 << 3;
    // 12,34 x 10^5 is 1,234 x 10^6, which gives 4 digits and exponent 6.
    QTest::newRow("exponent") << QByteArray(" 12,3400E5 ") << 4 << 6;
    // Zero has no leading digit, so both results are 0 and the written exponent has no effect.
    QTest::newRow("zero") << QByteArray("-0,000E7") << 0 << 0;
    QTest::newRow("long") << QByteArray("0,0" + QByteArray(19990, '7')) << 19990 << -2;
}

void ExactTextTest::shape()
{
    QFETCH(QByteArray, text);
    QFETCH(int, digits);
    QFETCH(int, leadingExponent);

    const std::optional<ExactText::Shape> shape = ExactText::shape(view(text), ",");
    QVERIFY(shape.has_value());
    QCOMPARE(shape->significantDigits, std::size_t(digits));
    QCOMPARE(shape->leadingExponent, leadingExponent);
    // The bits for the digits tell apart neighbours one unit of the last
    // digit apart, so the text reads back from them.
    if (digits > 0) {
        const std::optional<MpfrValue> value =
            ExactText::parse(view(text), ",", ExactText::bitsForDigits(shape->significantDigits));
        QVERIFY(value.has_value());
        const std::string written = ExactText::format(value->get(), shape->significantDigits, ",");
        // Compared as rationals because the notation may change on the way: 12,3400E5 comes back
        // without its exponent and trailing zeros.
        QCOMPARE(*DecimalRational::read(written, ","), *DecimalRational::read(view(text), ","));
    }
}

void ExactTextTest::currentSeparator()
{
    setDecimalSeparator(".");
    // toMpfr takes no separator argument and follows the global one. 1.5 is exact in binary, so
    // the comparison with a double needs no tolerance.
    QVERIFY(mpfr_cmp_d(ExactText::toMpfr(" 1.5", 64).get(), 1.5) == 0);
    try {
        ExactText::toMpfr("1,5", 64);
        QFAIL("no error for the comma");
    } catch (const ConvertError &error) {
        QCOMPARE(error.what(), "'1,5' is not a valid floating point value");
    }
    setDecimalSeparator(",");
    QVERIFY(mpfr_cmp_d(ExactText::toMpfr("-1,5", 64).get(), -1.5) == 0);
    // MPFR could hold 1e5000, but it lies beyond the overflow bound of extended, about 1.19e4932,
    // and such texts are refused.
    QVERIFY_THROWS_EXCEPTION(ConvertError, ExactText::toMpfr("1e5000", 64));
}

// For 15 digits and a value that is a long double the text is NumberText's.
void ExactTextTest::sameAsExtendedFormat_data()
{
    QTest::addColumn<long double>("value");

    const long double fixed[] = {
        0.5L,
        -1.25L,
        1.0L / 3.0L,
        0.001L,
        0.0001L,
        0.00001L,
        -1.5e-7L,
        1e15L,
        123456789012345.0L,
        1e14L,
        1.23456789012345678e17L,
        1234.5L,
        -0.00015L,
        9.999999999999999e5L,    // carry into the integer
        0.99999999999999999L,    // carry to one
        9.9999999999999999e14L,  // carry out of fixed notation
        9.99999999999999999e-5L, // carry into fixed notation
        9.99999999999999950L,    // the tie digit and its carry
        -2.5e-10L,
        2.5e400L,
        0.0L,
        -0.0L,
        LDBL_MAX,
        -LDBL_MIN,
        std::numeric_limits<long double>::denorm_min(),
        -0.954166666666666666L,
    };
    int index = 0;
    for (long double value : fixed)
        QTest::addRow("fixed %d", index++) << value;
    // Full 64-bit significands at exponents across the whole range.
    std::mt19937_64 random(20261217);
    // The significands below lie in [2^63, 2^64). With 16320 the result is at most LDBL_MAX, and
    // with -16500 it is at least 2^-16437, a subnormal but not zero, so the range stays clear of
    // infinity and zero.
    std::uniform_int_distribution<int> exponent(-16500, 16320);
    for (int i = 0; i < 300; ++i) {
        // Setting the top bit makes the significand use all 64 bits, which an extended value holds
        // exactly.
        const auto significand = static_cast<long double>(random() | (1ULL << 63));
        const long double value = ldexpl(significand, exponent(random));
        QTest::addRow("random %d", i) << (i % 2 ? -value : value);
    }
    // Values with few bits, near the fixed notation's ends.
    std::uniform_int_distribution<int> nearFixed(-60, 60);
    // The shift leaves at most 24 bits. Exponents from -60 to 60 then spread the values over both
    // ends of fixed notation, near 10^-4 and 10^15.
    for (int i = 0; i < 100; ++i)
        QTest::addRow("short %d", i) << ldexpl(static_cast<long double>(random() >> 40), nearFixed(random));
}

void ExactTextTest::sameAsExtendedFormat()
{
    QFETCH(long double, value);
    MpfrValue exact(64);
    // 64 bits match the extended significand, so the conversion is exact and both formatters start
    // from the same value.
    mpfr_set_ld(exact.get(), value, MPFR_RNDN);
    for (const char *separator : {",", "."})
        QCOMPARE(ExactText::format(exact.get(), 15, separator), NumberText::format(value, separator));
}

void ExactTextTest::format_data()
{
    QTest::addColumn<QByteArray>("value"); // in MPFR's notation, read at 70000 bits
    QTest::addColumn<int>("digits");
    QTest::addColumn<QByteArray>("expected"); // in comma notation

    QTest::newRow("many digits") << QByteArray("0.123456789012345678901234567890") << 25
                                 << QByteArray("0,1234567890123456789012346");
    QTest::newRow("negative") << QByteArray("-1234.56789") << 7 << QByteArray("-1234,568");
    // 2.5 and 3.5 are exact in binary, so these are true ties: 2.5 goes down to 2 and 3.5 up to 4.
    QTest::newRow("one digit, tie to even") << QByteArray("2.5") << 1 << QByteArray("2");
    QTest::newRow("one digit, tie to even up") << QByteArray("3.5") << 1 << QByteArray("4");
    QTest::newRow("carry to the next power") << QByteArray("9.9999") << 3 << QByteArray("10");
    QTest::newRow("trailing zeros dropped") << QByteArray("1.50000000001") << 6 << QByteArray("1,5");
    // Fixed notation ends where 0.d x 10^E has E = -3 and E = 15.
    QTest::newRow("E = -2") << QByteArray("0.00123456789") << 20 << QByteArray("0,00123456789");
    QTest::newRow("E = -3") << QByteArray("-0.000123") << 20 << QByteArray("-0,000123");
    // The written exponent is one less than E: 0.0000123 is 0.123 x 10^-4 and prints as 1,23E-5.
    QTest::newRow("E = -4") << QByteArray("0.0000123") << 20 << QByteArray("1,23E-5");
    QTest::newRow("E = 15") << QByteArray("123456789012345.25") << 20 << QByteArray("123456789012345,25");
    QTest::newRow("E = 16") << QByteArray("1234567890123456.75") << 20
                            << QByteArray("1,23456789012345675E15");
    QTest::newRow("E = 16 integer") << QByteArray("-1e15") << 20 << QByteArray("-1E15");
    // Notation is chosen after rounding: 16 digits turn the value into 10^15, which has E = 16 and
    // no longer fits fixed notation.
    QTest::newRow("carry out of fixed") << QByteArray("999999999999999.96") << 16 << QByteArray("1E15");
    QTest::newRow("carry into fixed")
        << QByteArray("0.0000999999999999999999996") << 20 << QByteArray("0,0001");
    QTest::newRow("integer padded") << QByteArray("120000") << 30 << QByteArray("120000");
    QTest::newRow("beyond extended") << QByteArray("-2.5e-6000") << 30 << QByteArray("-2,5E-6000");
    QTest::newRow("20000 digits") << QByteArray("0." + QByteArray(20001, '3')) << 20000
                                  << QByteArray("0," + QByteArray(20000, '3'));
}

void ExactTextTest::format()
{
    QFETCH(QByteArray, value);
    QFETCH(int, digits);
    QFETCH(QByteArray, expected);

    // The longest row has 20001 digits, about 66,440 bits, so 70000 bits keep the reading error
    // far below the last digit asked for.
    const MpfrValue exact = fromText(value.constData(), 70000);
    for (const char *separator : {",", "."}) {
        QCOMPARE(QByteArray::fromStdString(ExactText::format(exact.get(), digits, separator)),
                 inNotation(expected.toStdString(), separator));
    }
}

// Runs the slots without creating an application object, which these tests do not need.
QTEST_APPLESS_MAIN(ExactTextTest)
#include "tst_exacttext.moc"
