#pragma once

// The deep views that the tests of the deep path's exactness share: corners
// about points where rounding matters most, read into views whose orbits
// are computed, and the plain MPFR orbit that a pixel's error is measured
// against.
#include "MpfrReference.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/DeepEscapeLoops.h"
#include "deep/DeepView.h"
#include "numeric/MpfrValue.h"

#include <QString>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace DeepTestViews {

// The four corners of a square side wide about (re, im) + (shiftRe,
// shiftIm) side, as exact hexadecimal texts at bits.
inline MpfrCornerTexts cornersOf(std::vector<std::string> &texts, const char *re, const char *im,
                                 const char *side, double shiftRe, double shiftIm, mpfr_prec_t bits)
{
    MpfrValue centreRe(bits), centreIm(bits), width(bits), shift(bits);
    mpfr_set_str(centreRe.get(), re, 10, MPFR_RNDN);
    mpfr_set_str(centreIm.get(), im, 10, MPFR_RNDN);
    mpfr_set_str(width.get(), side, 10, MPFR_RNDN);
    mpfr_mul_d(shift.get(), width.get(), shiftRe, MPFR_RNDN);
    mpfr_add(centreRe.get(), centreRe.get(), shift.get(), MPFR_RNDN);
    mpfr_mul_d(shift.get(), width.get(), shiftIm, MPFR_RNDN);
    mpfr_add(centreIm.get(), centreIm.get(), shift.get(), MPFR_RNDN);
    mpfr_div_2ui(width.get(), width.get(), 1, MPFR_RNDN);
    texts.clear();
    for (const MpfrValue *centre : {&centreRe, &centreIm})
        for (int sign : {-1, 1}) {
            MpfrValue corner(bits);
            if (sign < 0)
                mpfr_sub(corner.get(), centre->get(), width.get(), MPFR_RNDN);
            else
                mpfr_add(corner.get(), centre->get(), width.get(), MPFR_RNDN);
            char *hex = nullptr;
            mpfr_asprintf(&hex, "%Ra", corner.get());
            texts.emplace_back(hex);
            mpfr_free_str(hex);
        }
    return {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), bits};
}

inline MpfrValue read(const char *text, mpfr_prec_t bits)
{
    MpfrValue value(bits);
    mpfr_set_str(value.get(), text, 0, MPFR_RNDN);
    return value;
}

// The view of the corners, its orbit computed.
inline DeepView deepViewOf(const MpfrCornerTexts &corners, std::int32_t limit)
{
    const mpfr_prec_t bits = corners.cornerPrecision;
    DeepView view(read(corners.left, bits), read(corners.right, bits), read(corners.top, bits),
                  read(corners.bottom, bits), limit);
    while (!view.advance(view.orbitSliceSteps())) {
    }
    return view;
}

// Misiurewicz points found by Newton's method on z_{k+p}(c) = z_k(c),
// preperiod k and period p, to 70 digits.
inline constexpr char kTipRe[] =
    "-0.1010963638456221610257854457386225654638054428262534838769311776607808"; // 4, 1
inline constexpr char kTipIm[] = "0.9562865108091415007710960577299774358098333365105291700343143215005247";
inline constexpr char kSeahorseRe[] =
    "-0.7766105925997018565640395025529947493281703214398660009692436578520469"; // 23, 2
inline constexpr char kSeahorseIm[] =
    "0.13460896167502816605673727023305780954118749622040361733997923275544";
inline constexpr char kSpiralRe[] =
    "-0.7748681296456289251574194756197536874898721950957733731882924572054096"; // 20, 3
inline constexpr char kSpiralIm[] =
    "0.1346228068425293525850473677664601520233572586572244190697904789980091";
// The nucleus of a minibrot of period 95 near the spiral, to 62 digits.
inline constexpr char kMinibrotRe[] = "-0.7748681296456289251574194217682038500066240069410975264375721";
inline constexpr char kMinibrotIm[] = "0.1346228068425293525850473866727623367477965113129428705622267";
inline constexpr char kNeedleRe[] =
    "-1.543689012692076361570855971801747986525203297650983935240804037831169"; // 3, 1

// z <- z^2 + c in MPFR at the precision of zr, as the plain loop steps.
struct MpfrOrbit {
    MpfrValue cr, ci, zr, zi, zr2, zi2, t;

    MpfrOrbit(mpfr_prec_t bits) : cr(bits), ci(bits), zr(bits), zi(bits), zr2(bits), zi2(bits), t(bits)
    {
        for (MpfrValue *value : {&zr, &zi, &zr2, &zi2})
            mpfr_set_zero(value->get(), 1);
    }

    void step()
    {
        mpfr_mul(t.get(), zr.get(), zi.get(), MPFR_RNDN);
        mpfr_mul_2ui(t.get(), t.get(), 1, MPFR_RNDN);
        mpfr_add(zi.get(), t.get(), ci.get(), MPFR_RNDN);
        mpfr_sub(t.get(), zr2.get(), zi2.get(), MPFR_RNDN);
        mpfr_add(zr.get(), t.get(), cr.get(), MPFR_RNDN);
        mpfr_sqr(zr2.get(), zr.get(), MPFR_RNDN);
        mpfr_sqr(zi2.get(), zi.get(), MPFR_RNDN);
    }
};

// a + (k/n)(b - a), in result's precision.
inline void gridPoint(mpfr_ptr result, const char *a, const char *b, int k, int n)
{
    MpfrValue left(mpfr_get_prec(result)), right(mpfr_get_prec(result));
    mpfr_set_str(left.get(), a, 0, MPFR_RNDN);
    mpfr_set_str(right.get(), b, 0, MPFR_RNDN);
    mpfr_sub(result, right.get(), left.get(), MPFR_RNDN);
    mpfr_mul_si(result, result, k, MPFR_RNDN);
    mpfr_div_si(result, result, n, MPFR_RNDN);
    mpfr_add(result, result, left.get(), MPFR_RNDN);
}

// The columns of a table of views about points: the point (re, im) as
// decimal texts, the side, the centre's shift from the point in sides
// (shiftRe, shiftIm), and the limit.
inline void addViewColumns()
{
    QTest::addColumn<QString>("re");
    QTest::addColumn<QString>("im");
    QTest::addColumn<QString>("side");
    QTest::addColumn<double>("shiftRe");
    QTest::addColumn<double>("shiftIm");
    QTest::addColumn<int>("limit");
}

// The view's columns and a block's first column and row in it.
inline void addBlockColumns()
{
    addViewColumns();
    QTest::addColumn<int>("firstX");
    QTest::addColumn<int>("firstY");
}

// The corners of the current row's view at bits, and its limit; the texts
// are kept in texts.
inline MpfrCornerTexts fetchCorners(std::vector<std::string> &texts, mpfr_prec_t bits, std::int32_t &rowLimit)
{
    QFETCH(QString, re);
    QFETCH(QString, im);
    QFETCH(QString, side);
    QFETCH(double, shiftRe);
    QFETCH(double, shiftIm);
    QFETCH(int, limit);
    rowLimit = limit;
    return cornersOf(texts, re.toLatin1().constData(), im.toLatin1().constData(), side.toLatin1().constData(),
                     shiftRe, shiftIm, bits);
}

// Runs column x of the size rows from firstY to its end, in slices of
// sliceSteps, and appends their steps.
inline void runColumn(DeepColumnEscaper &escaper, const DeepView &view, int x, int firstY, int size,
                      std::int32_t limit, std::vector<std::int32_t> &steps,
                      std::uint64_t sliceSteps = Escape::kSliceSteps)
{
    escaper.start(view, x, 0, limit, firstY, size);
    while (!escaper.finished())
        escaper.advance(sliceSteps);
    for (int y = 0; y < size; ++y)
        steps.push_back(escaper.step(y));
}

// The reference's MPFR orbit Zh_0 .. Zh_last, recomputed with the
// reference's operations (real and imaginary parts).
inline std::pair<std::vector<MpfrValue>, std::vector<MpfrValue>> referenceOrbitOf(const DeepView &view)
{
    const mpfr_prec_t precision = view.precision();
    MpfrOrbit reference(precision);
    mpfr_set(reference.cr.get(), view.orbit().pointRe().get(), MPFR_RNDN);
    mpfr_set(reference.ci.get(), view.orbit().pointIm().get(), MPFR_RNDN);
    std::pair<std::vector<MpfrValue>, std::vector<MpfrValue>> orbit{{MpfrValue(precision)},
                                                                    {MpfrValue(precision)}};
    mpfr_set_zero(orbit.first[0].get(), 1);
    mpfr_set_zero(orbit.second[0].get(), 1);
    for (std::int32_t n = 1; n <= view.orbit().lastIndex(); ++n) {
        reference.step();
        orbit.first.push_back(reference.zr);
        orbit.second.push_back(reference.zi);
    }
    return orbit;
}

// The MPFR loop's steps for the size x size block from (firstX, firstY) of
// the width x height image, column by column, at the reference precision
// and at twice it.
inline void mpfrBlock(const MpfrCornerTexts &corners, int firstX, int firstY, int size, std::int32_t limit,
                      mpfr_prec_t precision, std::vector<std::int32_t> &reference,
                      std::vector<std::int32_t> &doubled, int width = 600, int height = 600)
{
    const std::size_t pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    reference.assign(pixels, 0);
    doubled.assign(pixels, 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < pixels; k = next++) {
            const int x = firstX + static_cast<int>(k) / size, y = firstY + static_cast<int>(k) % size;
            reference[k] = mpfrReferenceStep(corners, x, y, limit, precision, width, height);
            doubled[k] = mpfrReferenceStep(corners, x, y, limit, 2 * precision, width, height);
        }
    };
    std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    for (std::thread &thread : threads)
        thread = std::thread(work);
    for (std::thread &thread : threads)
        thread.join();
}

// What the loops read for column x of the view, as DeepColumnEscaper
// sets it up.
inline DeepFeed feedOf(const DeepView &view, int x, std::int32_t limit)
{
    DeepFeed feed;
    feed.orbit = view.orbit().points();
    feed.twiceModuli = view.orbit().twiceModuli();
    feed.lastIndex = view.orbit().lastIndex();
    feed.dcr = view.columnOffset(x);
    feed.dci = view.rowOffsets();
    feed.limit = limit;
    feed.referenceUnit = std::ldexp(1.0L, -static_cast<int>(view.precision()));
    feed.referenceSize = std::fabs(mpfr_get_ld(view.orbit().pointRe().get(), MPFR_RNDA)) +
                         std::fabs(mpfr_get_ld(view.orbit().pointIm().get(), MPFR_RNDA));
    return feed;
}

// The distance of the loop's point Zh_n + d_n from the exact orbit's z,
// part being scratch at the exact orbit's precision.
inline long double orbitError(const std::vector<MpfrValue> &referenceRe,
                              const std::vector<MpfrValue> &referenceIm, const DeepPixel &pixel,
                              const MpfrOrbit &exact, MpfrValue &part)
{
    const auto gap = [&](const MpfrValue &referencePart, long double offset, const MpfrValue &z) {
        mpfr_set_ld(part.get(), offset, MPFR_RNDN);
        mpfr_add(part.get(), part.get(), referencePart.get(), MPFR_RNDN);
        mpfr_sub(part.get(), part.get(), z.get(), MPFR_RNDN);
        return mpfr_get_ld(part.get(), MPFR_RNDN);
    };
    const std::size_t n = static_cast<std::size_t>(pixel.n);
    const long double re = gap(referenceRe[n], pixel.dr, exact.zr);
    const long double im = gap(referenceIm[n], pixel.di, exact.zi);
    return std::sqrt(re * re + im * im);
}

// What following pixels' orbits against the exact ones found.
struct BoundCheck {
    QString failure;     // empty when the bound held throughout
    double tightest = 0; // the largest share of the bound the error took
    std::int64_t skipped = 0, steps = 0;
};

// Runs each pixel through the portable loop one step (or one jump, with
// skips) at a time and compares the loop's point Zh_n + d_n (Zh the
// reference's MPFR orbit, recomputed here with the same operations) with
// the pixel's orbit at four times the reference precision: the distance
// must be within the pixel's error bound after every run.
inline BoundCheck checkBound(const DeepView &view, const MpfrCornerTexts &corners, std::int32_t limit,
                             const std::vector<std::pair<int, int>> &pixels, const SkipTable *skips = nullptr)
{
    const mpfr_prec_t precision = view.precision();
    const auto [referenceRe, referenceIm] = referenceOrbitOf(view);

    BoundCheck check;
    for (const auto &[x, y] : pixels) {
        DeepFeed feed = feedOf(view, x, limit);
        feed.skips = skips;
        DeepPixel pixel;
        pixel.row = y;
        MpfrOrbit exact(4 * precision);
        gridPoint(exact.cr.get(), corners.left, corners.right, x, view.width());
        gridPoint(exact.ci.get(), corners.top, corners.bottom, y, view.height());
        MpfrValue part(4 * precision), distance[2] = {MpfrValue(4 * precision), MpfrValue(4 * precision)};
        for (;;) {
            const std::int32_t before = pixel.i;
            if (DeepEscapeLoops::runPortable(pixel, feed, 1) != DeepEscapeLoops::kStillRunning)
                break;
            // Inside a jump the exact orbit may neither escape nor come
            // nearer to 0 than to the reference (SkipTable.h).
            const bool jumped = pixel.i - before > 1;
            for (std::int32_t k = before; k < pixel.i; ++k) {
                exact.step();
                if (!jumped || k + 1 == pixel.i)
                    continue;
                const std::size_t n = static_cast<std::size_t>(pixel.n - (pixel.i - (k + 1)));
                mpfr_hypot(part.get(), exact.zr.get(), exact.zi.get(), MPFR_RNDN);
                const long double z = mpfr_get_ld(part.get(), MPFR_RNDN);
                mpfr_hypot(part.get(), referenceRe[n].get(), referenceIm[n].get(), MPFR_RNDN);
                const long double zh = mpfr_get_ld(part.get(), MPFR_RNDN);
                mpfr_sub(distance[0].get(), exact.zr.get(), referenceRe[n].get(), MPFR_RNDN);
                mpfr_sub(distance[1].get(), exact.zi.get(), referenceIm[n].get(), MPFR_RNDN);
                mpfr_hypot(part.get(), distance[0].get(), distance[1].get(), MPFR_RNDN);
                const long double offset = mpfr_get_ld(part.get(), MPFR_RNDN);
                if (!(z <= 2) || !(offset < zh / 2)) {
                    check.failure =
                        QStringLiteral("(%1, %2) at step %3 inside a jump: |z| %4, |z - Z| %5, |Z| %6")
                            .arg(x)
                            .arg(y)
                            .arg(k + 1)
                            .arg(static_cast<double>(z))
                            .arg(static_cast<double>(offset))
                            .arg(static_cast<double>(zh));
                    return check;
                }
            }
            const long double error = orbitError(referenceRe, referenceIm, pixel, exact, part);
            if (!(error <= pixel.error)) {
                check.failure = QStringLiteral("(%1, %2) at step %3: error %4 above the bound %5")
                                    .arg(x)
                                    .arg(y)
                                    .arg(pixel.i)
                                    .arg(static_cast<double>(error))
                                    .arg(static_cast<double>(pixel.error));
                return check;
            }
            if (pixel.error > 0)
                check.tightest = std::max(check.tightest, static_cast<double>(error / pixel.error));
        }
        check.skipped += pixel.skipped;
        check.steps += pixel.i;
    }
    return check;
}

} // namespace DeepTestViews
