#pragma once

// Coordinate texts as exact rationals, read by a small parser of the tests'
// own so that the program's readers and arithmetic are checked against a
// reading and a computation that share nothing with them.
#include <gmpxx.h>

#include <optional>
#include <string>
#include <string_view>

namespace DecimalRational {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// 10^n for n of either sign.
inline mpq_class powerOfTen(long n)
{
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(n < 0 ? -n : n));
    return n < 0 ? mpq_class(mpz_class(1), power) : mpq_class(power);
}

// "[spaces][sign]digits[<separator>digits][(E|e)[sign]digits][spaces]", at
// least one digit in the significand, exponents below ten million; empty
// otherwise.
inline std::optional<mpq_class> read(std::string_view text, std::string_view separator)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string digits;
    long fractionDigits = 0;
    while (!text.empty() && isDigit(text.front())) {
        digits += text.front();
        text.remove_prefix(1);
    }
    if (text.starts_with(separator)) {
        text.remove_prefix(separator.size());
        while (!text.empty() && isDigit(text.front())) {
            digits += text.front();
            ++fractionDigits;
            text.remove_prefix(1);
        }
    }
    if (digits.empty())
        return std::nullopt;
    long exponent = 0;
    if (!text.empty() && (text.front() == 'E' || text.front() == 'e')) {
        text.remove_prefix(1);
        bool negativeExponent = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negativeExponent = text.front() == '-';
            text.remove_prefix(1);
        }
        if (text.empty() || text.size() > 7)
            return std::nullopt;
        for (char c : text) {
            if (!isDigit(c))
                return std::nullopt;
            exponent = exponent * 10 + (c - '0');
        }
        text = {};
        if (negativeExponent)
            exponent = -exponent;
    }
    if (!text.empty())
        return std::nullopt;
    mpq_class value = mpq_class(mpz_class(digits, 10)) * powerOfTen(exponent - fractionDigits);
    value.canonicalize();
    return negative ? mpq_class(-value) : value;
}

// The e with 10^(e - 1) <= |x| < 10^e, for x other than zero.
inline long decimalExponent(const mpq_class &x)
{
    const mpq_class magnitude = abs(x);
    long e = static_cast<long>(mpz_sizeinbase(magnitude.get_num_mpz_t(), 10)) -
             static_cast<long>(mpz_sizeinbase(magnitude.get_den_mpz_t(), 10));
    while (magnitude >= powerOfTen(e))
        ++e;
    while (magnitude < powerOfTen(e - 1))
        --e;
    return e;
}

// x rounded to the nearest number of `digits` significant digits.
inline mpq_class roundedTo(const mpq_class &x, long digits)
{
    if (x == 0)
        return x;
    const long e = decimalExponent(x);
    const mpq_class shifted = x * powerOfTen(digits - e) + mpq_class(1, 2);
    mpz_class nearest;
    mpz_fdiv_q(nearest.get_mpz_t(), shifted.get_num_mpz_t(), shifted.get_den_mpz_t());
    return mpq_class(nearest) * powerOfTen(e - digits);
}

// The significand's digits from its first to its last nonzero one, and
// whether the text writes a zero after its last nonzero digit.
struct Digits {
    long significant = 0;
    bool trailingZero = false;
};
inline Digits digitsOf(std::string_view text)
{
    const std::size_t mark = text.find_first_of("Ee");
    std::string digits;
    for (char c : text.substr(0, mark)) {
        if (isDigit(c))
            digits += c;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return {};
    const std::size_t last = digits.find_last_not_of('0');
    // Zeros before the separator of an integer are no written trailing zeros.
    const std::string_view mantissa = text.substr(0, mark);
    const bool fraction = mantissa.find_first_not_of("+-0123456789 ") != std::string_view::npos;
    return {static_cast<long>(last + 1 - first), fraction && last + 1 < digits.size()};
}

} // namespace DecimalRational
