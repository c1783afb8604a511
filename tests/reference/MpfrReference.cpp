/*
 * Iterates z <- z^2 + c for one pixel in MPFR and returns the index of the first step whose |z|^2
 * exceeds 4. The corner texts are parsed at their own precision, and c is interpolated from them
 * at the working precision. The loop then carries both squares over from step to step, so the
 * escape test and the next real part share them.
 */
#include "MpfrReference.h"

#include <cstdlib>

namespace {

void readCorner(mpfr_t value, const char *text, mpfr_prec_t precision)
{
    mpfr_init2(value, precision);
    if (mpfr_set_str(value, text, 0, MPFR_RNDN) != 0)
        std::abort(); // a test's own text: a typo, not a case to handle
}

// a + (k/n)(b - a), each step rounded to the precision of result.
void gridPoint(mpfr_t result, mpfr_srcptr a, mpfr_srcptr b, int k, int n)
{
    // The running value is kept in result, so result must not be the same variable as a, which the
    // last addition still reads.
    mpfr_sub(result, b, a, MPFR_RNDN);
    mpfr_mul_si(result, result, k, MPFR_RNDN);
    mpfr_div_si(result, result, n, MPFR_RNDN);
    mpfr_add(result, result, a, MPFR_RNDN);
}

} // namespace

std::int32_t mpfrReferenceStep(const MpfrCornerTexts &corners, int x, int y, std::int32_t limit,
                               mpfr_prec_t precision, int width, int height)
{
    mpfr_t left, right, top, bottom;
    readCorner(left, corners.left, corners.cornerPrecision);
    readCorner(right, corners.right, corners.cornerPrecision);
    readCorner(top, corners.top, corners.cornerPrecision);
    readCorner(bottom, corners.bottom, corners.cornerPrecision);

    mpfr_t cr, ci, zr, zi, zr2, zi2, t;
    mpfr_inits2(precision, cr, ci, zr, zi, zr2, zi2, t, static_cast<mpfr_ptr>(nullptr));
    gridPoint(cr, left, right, x, width);
    gridPoint(ci, top, bottom, y, height);
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    mpfr_set_zero(zr2, 1);
    mpfr_set_zero(zi2, 1);

    std::int32_t result = kMpfrReferenceNoEscape;
    std::int32_t i = 0;
    do {
        // zi = 2 zr zi + ci; zr = zr^2 - zi^2 + cr
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, ci, MPFR_RNDN);
        // zr2 and zi2 still hold the previous step's squares, so zr comes out right although zi
        // has already been overwritten.
        mpfr_sub(t, zr2, zi2, MPFR_RNDN);
        mpfr_add(zr, t, cr, MPFR_RNDN);
        mpfr_sqr(zr2, zr, MPFR_RNDN);
        mpfr_sqr(zi2, zi, MPFR_RNDN);
        mpfr_add(t, zr2, zi2, MPFR_RNDN);
        if (mpfr_cmp_ui(t, 4) > 0) {
            result = i;
            break;
        }
        ++i;
    } while (i < limit);

    mpfr_clears(cr, ci, zr, zi, zr2, zi2, t, left, right, top, bottom, static_cast<mpfr_ptr>(nullptr));
    return result;
}
