#pragma once

#include <mpfr.h>

// z <- z^2 + c in MPFR, every operation rounded to nearest at its result's
// precision: zi = 2 zr zi + ci, then zr = zr^2 - zi^2 + cr, with zr2 and zi2
// the squares of the previous step, which it leaves as those of the new z
// and their sum in square (which may be scratch). The reference orbit and a
// redone pixel step alike, so that a pixel computed again at the reference
// precision runs as the reference does.
inline void mpfrMandelbrotStep(mpfr_ptr zr, mpfr_ptr zi, mpfr_ptr zr2, mpfr_ptr zi2, mpfr_ptr square,
                               mpfr_ptr scratch, mpfr_srcptr cr, mpfr_srcptr ci)
{
    mpfr_mul(scratch, zr, zi, MPFR_RNDN);
    mpfr_mul_2ui(scratch, scratch, 1, MPFR_RNDN);
    mpfr_add(zi, scratch, ci, MPFR_RNDN);
    mpfr_sub(scratch, zr2, zi2, MPFR_RNDN);
    mpfr_add(zr, scratch, cr, MPFR_RNDN);
    mpfr_sqr(zr2, zr, MPFR_RNDN);
    mpfr_sqr(zi2, zi, MPFR_RNDN);
    mpfr_add(square, zr2, zi2, MPFR_RNDN);
}
