#pragma once

#include <mpfr.h>

// One GNU MPFR number that frees itself: the arbitrary-precision values of
// views too deep for extended arithmetic. The precision is set at
// construction and kept by copies; the functions of mpfr.h take get().
class MpfrValue {
public:
    explicit MpfrValue(mpfr_prec_t precision) { mpfr_init2(m_value, precision); }
    ~MpfrValue() { mpfr_clear(m_value); }

    MpfrValue(const MpfrValue &other)
    {
        mpfr_init2(m_value, mpfr_get_prec(other.m_value));
        mpfr_set(m_value, other.m_value, MPFR_RNDN);
    }
    MpfrValue &operator=(const MpfrValue &other)
    {
        if (this != &other) {
            mpfr_set_prec(m_value, mpfr_get_prec(other.m_value));
            mpfr_set(m_value, other.m_value, MPFR_RNDN);
        }
        return *this;
    }
    // A moved-from value is left at the smallest precision, NaN.
    MpfrValue(MpfrValue &&other) noexcept
    {
        mpfr_init2(m_value, MPFR_PREC_MIN);
        mpfr_swap(m_value, other.m_value);
    }
    MpfrValue &operator=(MpfrValue &&other) noexcept
    {
        mpfr_swap(m_value, other.m_value);
        return *this;
    }

    mpfr_ptr get() { return m_value; }
    mpfr_srcptr get() const { return m_value; }
    mpfr_prec_t precision() const { return mpfr_get_prec(m_value); }

private:
    mpfr_t m_value;
};
