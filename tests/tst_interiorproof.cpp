// The interior proof may end a pixel only when the kernel's rounded
// iteration provably never escapes: its step must be the kernel's, its
// rounding bound must hold against exact arithmetic, its disks must hold
// the rounded orbits of their points, and it must refuse what it cannot
// prove.

#include "kernel/EscapeKernel.h"
#include "kernel/InteriorProof.h"
#include "numeric/X87Mode.h"

#include <QTest>

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using InteriorProof::Disk;
using InteriorProof::Pixel;
using InteriorProof::Point;

namespace {

// The pixel whose c is (re, im): all of it in cr and ci.
Pixel pixelAt(long double re, long double im)
{
    return {re, 0.0, im, 0.0};
}

bool proved(const Pixel &pixel, Point z, int maxPeriod)
{
    return InteriorProof::attempt(pixel, z, maxPeriod) == InteriorProof::Verdict::Proved;
}

bool escapes(Point z)
{
    return z.re * z.re + z.im * z.im > 4;
}

// A point of the pixel's attracting cycle as the rounded map settles on it.
Point settledPoint(const Pixel &pixel, int steps)
{
    Point z{0, 0};
    for (int i = 0; i < steps; ++i)
        z = InteriorProof::step(pixel, z);
    return z;
}

// |a - b| + |c - d| computed exactly (a and c the exact values).
class ExactError {
public:
    ExactError() { mpfr_inits2(kBits, m_x, m_y, m_re, m_im, m_t, static_cast<mpfr_ptr>(nullptr)); }
    ~ExactError() { mpfr_clears(m_x, m_y, m_re, m_im, m_t, static_cast<mpfr_ptr>(nullptr)); }
    ExactError(const ExactError &) = delete;
    ExactError &operator=(const ExactError &) = delete;

    // True when |F(z) - f(z)| (as |Re| + |Im|) is at most bound.
    bool within(const Pixel &p, Point z, long double bound)
    {
        const Point rounded = InteriorProof::step(p, z);
        mpfr_set_ld(m_x, z.re, MPFR_RNDN);
        mpfr_set_ld(m_y, z.im, MPFR_RNDN);
        // Re f = x^2 - y^2 + cr + left, Im f = 2xy + ci + top, exactly.
        mpfr_sqr(m_re, m_x, MPFR_RNDN);
        mpfr_sqr(m_t, m_y, MPFR_RNDN);
        mpfr_sub(m_re, m_re, m_t, MPFR_RNDN);
        addLd(m_re, p.cr);
        addLd(m_re, p.left);
        mpfr_mul(m_im, m_x, m_y, MPFR_RNDN);
        mpfr_mul_2ui(m_im, m_im, 1, MPFR_RNDN);
        addLd(m_im, p.ci);
        addLd(m_im, p.top);
        // The error, rounded up at this precision.
        mpfr_set_ld(m_t, rounded.re, MPFR_RNDN);
        mpfr_sub(m_re, m_t, m_re, MPFR_RNDU);
        mpfr_abs(m_re, m_re, MPFR_RNDU);
        mpfr_set_ld(m_t, rounded.im, MPFR_RNDN);
        mpfr_sub(m_im, m_t, m_im, MPFR_RNDU);
        mpfr_abs(m_im, m_im, MPFR_RNDU);
        mpfr_add(m_re, m_re, m_im, MPFR_RNDU);
        return mpfr_cmp_ld(m_re, bound) <= 0;
    }

private:
    // Wide enough for squares of extended values of any exponent to be exact.
    static constexpr mpfr_prec_t kBits = 40000;
    void addLd(mpfr_ptr to, long double value)
    {
        mpfr_set_ld(m_t, value, MPFR_RNDN);
        mpfr_add(to, to, m_t, MPFR_RNDN);
    }
    mpfr_t m_x, m_y, m_re, m_im, m_t;
};

} // namespace

Q_DECLARE_METATYPE(Pixel)
Q_DECLARE_METATYPE(Point)
Q_DECLARE_METATYPE(Disk)

class InteriorProofTest : public QObject {
    Q_OBJECT

private slots:
    void stepIsTheKernels_data();
    void stepIsTheKernels();
    void errorBoundCoversRounding_data();
    void errorBoundCoversRounding();
    void diskInside_data();
    void diskInside();
    void provedDisksHold_data();
    void provedDisksHold();
    void refusesWhatEscapes_data();
    void refusesWhatEscapes();
    void refusesUnderAnotherRounding();
};

// Iterated from z = 0 as the kernel starts a pixel, the step escapes at the
// kernel's step on pixels whose orbits amplify any different rounding.
void InteriorProofTest::stepIsTheKernels_data()
{
    QTest::addColumn<int>("x");
    for (const int x : {0, 150, 299, 450})
        QTest::addRow("column %d", x) << x;
}

void InteriorProofTest::stepIsTheKernels()
{
    QFETCH(int, x);
    const std::int32_t limit = 2000;
    const double dx = 1e-6, dy = 1e-6, left = -0.743644387, top = 0.131825404;
    const Escape::Column column = Escape::column(x, dx, dy, left, top);
    int compared = 0;
    for (int y = 0; y < kImageSize; y += 3) {
        const Pixel pixel{column.cr, left, Escape::rowOffset(y, dy), top};
        // The state the lanes start a row with: t1 = 0*0 - 0*0, v = ci + 0.
        Point z = InteriorProof::nextIterate(pixel, 0, pixel.ci + 0);
        std::int32_t step = 0;
        while (!escapes(z) && step + 1 < limit) {
            z = InteriorProof::step(pixel, z);
            ++step;
        }
        const std::int32_t ours = escapes(z) ? step : Escape::kNoEscape;
        QCOMPARE(ours, Escape::escapeStep(column, y, limit));
        compared += ours != Escape::kNoEscape && ours > 100;
    }
    QVERIFY(compared > 0);
}

void InteriorProofTest::errorBoundCoversRounding_data()
{
    QTest::addColumn<Pixel>("pixel");
    QTest::addColumn<long double>("bound"); // |Re z|, |Im z| up to this
    QTest::addRow("seahorse") << Pixel{0.25L, -1.0, 0.1L, 0.0} << 1.0L;
    QTest::addRow("near the escape circle") << Pixel{0.1L, -1.9, -0.05L, 0.03} << 2.0L;
    // cr + t1 and the sum with left cancel to nearly nothing.
    QTest::addRow("cancelling") << Pixel{1.5L, -1.5, 1e-3L, -1e-3} << 0.01L;
    QTest::addRow("tiny") << Pixel{1e-300L, 0.0, -1e-300L, 0.0} << 1e-280L;
    // The squares and the products fall into the subnormal range.
    QTest::addRow("underflowing") << Pixel{0x1p-16300L, 0.0, 0x1p-16300L, 0.0} << 0x1p-8200L;
}

// Sampled points of the square, its corners and edges among them, against
// the exact formula.
void InteriorProofTest::errorBoundCoversRounding()
{
    QFETCH(Pixel, pixel);
    QFETCH(long double, bound);
    const long double error = InteriorProof::stepError(pixel, bound, bound);
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> unit(-1, 1);
    ExactError exact;
    for (int i = 0; i < 4000; ++i) {
        Point z{bound * static_cast<long double>(unit(random)),
                bound * static_cast<long double>(unit(random))};
        // Random low bits, so that products are not exact.
        z.re += z.re * 0x1p-55L * static_cast<long double>(unit(random));
        z.im += z.im * 0x1p-55L * static_cast<long double>(unit(random));
        if (i < 16) // corners and edges
            z = {bound * ((i & 1) ? 1 : -1) * ((i & 4) ? 1 : 0.999999L),
                 bound * ((i & 2) ? 1 : -1) * ((i & 8) ? 1 : 0.999999L)};
        if (std::fabs(z.re) > bound || std::fabs(z.im) > bound)
            continue;
        if (!exact.within(pixel, z, error))
            QFAIL(qPrintable(QStringLiteral("z = %1 %2: error beyond the bound %3")
                                 .arg(static_cast<double>(z.re), 0, 'g', 20)
                                 .arg(static_cast<double>(z.im), 0, 'g', 20)
                                 .arg(static_cast<double>(error))));
    }
}

void InteriorProofTest::diskInside_data()
{
    QTest::addColumn<Disk>("inner");
    QTest::addColumn<Disk>("outer");
    QTest::addColumn<bool>("inside");
    const Disk unit{{0, 0}, 1};
    QTest::addRow("well inside") << Disk{{0.25L, -0.25L}, 0.5L} << unit << true;
    QTest::addRow("a point well inside") << Disk{{-0.5L, 0.5L}, 0} << unit << true;
    // 1 + 2^-66 beyond the centre: the sum rounds to 1.
    QTest::addRow("out by a quarter ulp, right") << Disk{{1, 0}, 0x1p-66L} << unit << false;
    QTest::addRow("out by a quarter ulp, up") << Disk{{0, -1}, 0x1p-66L} << unit << false;
    QTest::addRow("a point an ulp out") << Disk{{1 + 0x1p-63L, 0}, 0} << unit << false;
    QTest::addRow("the same disk an ulp larger")
        << Disk{{0.5L, 0.5L}, 1 + 0x1p-63L} << Disk{{0.5L, 0.5L}, 1} << false;
    QTest::addRow("tiny, apart") << Disk{{0x1p-16400L, 0}, 0x1p-16440L} << Disk{{0, 0}, 0x1p-16400L} << false;
}

void InteriorProofTest::diskInside()
{
    QFETCH(Disk, inner);
    QFETCH(Disk, outer);
    QFETCH(bool, inside);
    QCOMPARE(InteriorProof::diskInside(inner, outer), inside);
}

void InteriorProofTest::provedDisksHold_data()
{
    QTest::addColumn<Pixel>("pixel");
    QTest::addColumn<int>("period");
    QTest::addRow("main cardioid") << pixelAt(0.1L, 0.2L) << 1;
    QTest::addRow("near the cardioid's edge") << pixelAt(0.2499L, 0.0L) << 1;
    QTest::addRow("period-2 bulb") << pixelAt(-1.05L, 0.1L) << 2;
    QTest::addRow("period-3 bulb") << pixelAt(-0.1226L, 0.7449L) << 3;
    QTest::addRow("period-3 minibrot") << pixelAt(-1.7549L, 0.0L) << 3;
    QTest::addRow("period-4 bulb") << pixelAt(-1.3107L, 0.0L) << 4;
}

// Disks from a few ulps to far beyond the orbit's rounding noise around a
// point of the cycle: for each one the proof accepts, the rounded orbits of
// points spread over it return into it after every period and never escape.
// Some must be accepted, the small ones being where a bound that leaves out
// a rounding goes wrong.
void InteriorProofTest::provedDisksHold()
{
    QFETCH(Pixel, pixel);
    QFETCH(int, period);
    const Point centre = settledPoint(pixel, 200000);
    int accepted = 0;
    for (int e = 4; e <= 60; e += 2) {
        const long double radius = std::ldexp(std::fabs(centre.re) + std::fabs(centre.im), -e);
        const Disk disk{centre, radius};
        if (!InteriorProof::provesDisk(pixel, disk, period))
            continue;
        ++accepted;
        for (int i = 0; i < 64; ++i) {
            const long double angle = i * 0.39269908169872415481L; // pi/8
            const long double scale = (i < 32 ? 1 : 0.5L) * (1 - 0x1p-40L);
            const long double r = radius * scale;
            Point z{centre.re + r * std::cos(angle), centre.im + r * std::sin(angle)};
            if (!InteriorProof::diskInside({z, 0}, disk))
                continue;
            for (int cycle = 0; cycle < 200; ++cycle) {
                for (int k = 0; k < period; ++k) {
                    z = InteriorProof::step(pixel, z);
                    QVERIFY(!escapes(z));
                }
                const long double dr = z.re - centre.re, di = z.im - centre.im;
                if (!(std::sqrt(dr * dr + di * di) <= radius))
                    QFAIL(qPrintable(QStringLiteral("radius 2^-%1 times |c|: left the disk after %2 periods")
                                         .arg(e)
                                         .arg(cycle + 1)));
            }
        }
    }
    QVERIFY(accepted > 0);
    QVERIFY(proved(pixel, centre, 2 * period));
}

void InteriorProofTest::refusesWhatEscapes_data()
{
    QTest::addColumn<Pixel>("pixel");
    QTest::addColumn<int>("steps"); // run before each attempt
    // Outside, but lingering for thousands of steps near a fixed point
    // whose multiplier is close to 1 (the cusp) or to -1 (the neck).
    QTest::addRow("cusp") << pixelAt(0.2500000011L, 0.0L) << 2000;
    QTest::addRow("neck") << pixelAt(-0.75L, 4.5e-5L) << 2000;
    // Beside the neck between the period-2 and period-4 bulbs, and beside
    // the cusp of the period-3 minibrot.
    QTest::addRow("beside the period-4 bulb's root") << pixelAt(-1.25L, 1e-4L) << 500;
    QTest::addRow("beside a minibrot") << pixelAt(-1.7499L, 1e-5L) << 10;
    // Beside the tip, where the orbit comes onto the repelling fixed point 2.
    QTest::addRow("repelling fixed point") << pixelAt(-2.0L, 1e-9L) << 1;
}

// Attempts all along the orbit of a pixel that escapes (the orbit is run
// until it does) all fail.
void InteriorProofTest::refusesWhatEscapes()
{
    QFETCH(Pixel, pixel);
    QFETCH(int, steps);
    Point z{0, 0};
    int attempts = 0;
    for (int i = 0; i < 10000000 && !escapes(z); ++i) {
        if (i % steps == 0) {
            ++attempts;
            QVERIFY2(!proved(pixel, z, InteriorProof::kMaxPeriod),
                     qPrintable(QStringLiteral("at step %1").arg(i)));
        }
        z = InteriorProof::step(pixel, z);
    }
    QVERIFY(escapes(z));
    QVERIFY(attempts > 0);
}

// Under another rounding the kernel computes another map: no proof then,
// and the control word is left as it was.
void InteriorProofTest::refusesUnderAnotherRounding()
{
    const Pixel pixel = pixelAt(0.1L, 0.2L);
    const Point z = settledPoint(pixel, 1000);
    QVERIFY(proved(pixel, z, 4));
    const std::uint16_t word = X87Mode::controlWord();
    X87Mode::setControlWord(static_cast<std::uint16_t>((word & ~X87Mode::kRoundingMask) | 0x0C00));
    const bool provedThen = proved(pixel, z, 4);
    const std::uint16_t during = X87Mode::controlWord();
    X87Mode::setControlWord(word);
    QVERIFY(!provedThen);
    QCOMPARE(during & X87Mode::kRoundingMask, 0x0C00);
}

QTEST_APPLESS_MAIN(InteriorProofTest)

#include "tst_interiorproof.moc"
