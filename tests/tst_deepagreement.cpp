// The deep path against a plain per-pixel MPFR loop, on views from 1e-20 to
// 1e-4000 wide: at c = i (exactly preperiodic, with structure at every
// depth), at a spiral about a Misiurewicz point, at two minibrots; and on
// small images of views whose reference passes close to 0 on orbits of
// tens of thousands of steps.
#include "MpfrReference.h"
#include "deep/DeepColumnEscaper.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// 1 + k 2^-exponent in hexadecimal C notation, |k| < 16, exponent a
// multiple of 4: every digit of the sum is written, so the text is exact.
std::string onePlus(int k, int exponent)
{
    if (exponent % 4 != 0)
        qFatal("onePlus: %d is no multiple of 4", exponent);
    const int digits = exponent / 4;
    char last[16];
    if (k >= 0) {
        std::snprintf(last, sizeof last, "%x", k);
        return "0x1" + std::string(static_cast<std::size_t>(digits - 1), '0') + last + "p-" +
               std::to_string(exponent);
    }
    std::snprintf(last, sizeof last, "%x", 16 + k);
    return "0x" + std::string(static_cast<std::size_t>(digits - 1), 'f') + last + "p-" +
           std::to_string(exponent);
}

std::string dyadic(int k, int exponent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s0x%xp-%d", k < 0 ? "-" : "", k < 0 ? -k : k, exponent);
    return text;
}

// A view 16 2^-exponent wide and high about c = i: the point i lies at
// (a/16) of the width from the left and (b/16) of the height from the top,
// so on pixel (600a/16, 600b/16). At a = b = 8 it is the centre.
QStringList aboutI(int a, int b, int exponent)
{
    return {QString::fromStdString(dyadic(-a, exponent)), QString::fromStdString(dyadic(16 - a, exponent)),
            QString::fromStdString(onePlus(-b, exponent)), QString::fromStdString(onePlus(16 - b, exponent))};
}

struct Corners {
    std::string left, right, top, bottom;
    mpfr_prec_t bits;

    MpfrCornerTexts texts() const { return {left.c_str(), right.c_str(), top.c_str(), bottom.c_str(), bits}; }

    MpfrValue read(const std::string &text) const
    {
        MpfrValue value(bits);
        mpfr_set_str(value.get(), text.c_str(), 0, MPFR_RNDN);
        return value;
    }

    DeepView view(std::int32_t limit) const
    {
        DeepView deep(read(left), read(right), read(top), read(bottom), limit);
        while (!deep.advance(deep.orbitSliceSteps())) {
        }
        return deep;
    }
};

// A square side wide about re + i im (decimal texts), its corners rounded
// to bits and written out exactly in hexadecimal; the top row at
// im - side/2, as the window has it.
Corners centredSquare(const char *re, const char *im, const char *side, mpfr_prec_t bits)
{
    MpfrValue centreRe(bits), centreIm(bits), half(bits);
    mpfr_set_str(centreRe.get(), re, 10, MPFR_RNDN);
    mpfr_set_str(centreIm.get(), im, 10, MPFR_RNDN);
    mpfr_set_str(half.get(), side, 10, MPFR_RNDN);
    mpfr_div_2ui(half.get(), half.get(), 1, MPFR_RNDN);
    const auto text = [bits, &half](const MpfrValue &centre, int sign) {
        MpfrValue corner(bits);
        if (sign < 0)
            mpfr_sub(corner.get(), centre.get(), half.get(), MPFR_RNDN);
        else
            mpfr_add(corner.get(), centre.get(), half.get(), MPFR_RNDN);
        char *hex = nullptr;
        mpfr_asprintf(&hex, "%Ra", corner.get());
        std::string result(hex);
        mpfr_free_str(hex);
        return result;
    };
    return {text(centreRe, -1), text(centreRe, 1), text(centreIm, -1), text(centreIm, 1), bits};
}

// The sizes of the groups of 8-connected marked pixels.
std::vector<int> groupSizes(std::map<std::pair<int, int>, bool> marked)
{
    std::vector<int> sizes;
    while (!marked.empty()) {
        std::vector<std::pair<int, int>> todo{marked.begin()->first};
        marked.erase(marked.begin());
        int size = 0;
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            ++size;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const auto it = marked.find({x + dx, y + dy});
                    if (it != marked.end()) {
                        todo.push_back(it->first);
                        marked.erase(it);
                    }
                }
        }
        sizes.push_back(size);
    }
    return sizes;
}

} // namespace

class DeepAgreementTest : public QObject {
    Q_OBJECT

private slots:
    // Every stride-th column and row of the square [first, first + size)
    // is compared; stride 1 compares the whole square, where groups of
    // wrong neighbours can be seen.
    void agreesWithMpfr_data()
    {
        QTest::addColumn<QStringList>("corners");
        QTest::addColumn<int>("cornerBits");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("stride");

        // c = i: the centre pixel is i itself and never escapes; the
        // pixels about it follow its cycle for longer the deeper the view.
        QTest::newRow("c = i, 5.4e-20, whole image") << aboutI(8, 8, 68) << 80 << 300 << 0 << 600 << 1;
        QTest::newRow("c = i, 4.3e-50") << aboutI(8, 8, 168) << 180 << 600 << 1 << 600 << 13;
        QTest::newRow("c = i, 1.1e-100") << aboutI(8, 8, 336) << 350 << 1000 << 3 << 600 << 17;
        QTest::newRow("c = i, 1.5e-300") << aboutI(8, 8, 1000) << 1010 << 1500 << 300 % 19 << 600 << 19;
        // i on a pixel away from the reference point (on the pixel grid,
        // exactly): the offsets carry 64 bits, so this one pixel may come
        // out escaping, alone among its neighbours.
        QTest::newRow("c = i on pixel (150, 150), 5.4e-20, block")
            << aboutI(4, 4, 68) << 80 << 300 << 100 << 100 << 1;
        QTest::newRow("c = i off the grid, 4.3e-50") << aboutI(5, 11, 168) << 180 << 600 << 2 << 600 << 13;
        // Decimal corners, not exact in binary: read at the given bits.
        QTest::newRow("spiral, 1e-30") << QStringList{"-0.7748681296456289251574194756201236874899",
                                                      "-0.7748681296456289251574194756191236874899",
                                                      "0.1346228068425293525850473677660501520234",
                                                      "0.1346228068425293525850473677670501520234"}
                                       << 200 << 1000 << 5 << 600 << 11;
        QTest::newRow("spiral, 1e-100") << QStringList{"-0."
                                                       "77486812964562892515741947561975368748987219509577337"
                                                       "3188292457205409595635029516902693396431"
                                                       "11698914887527121",
                                                       "-0."
                                                       "77486812964562892515741947561975368748987219509577337"
                                                       "3188292457205409595635029516902693396431"
                                                       "11698904887527121",
                                                       "0."
                                                       "13462280684252935258504736776646015202335725865722441"
                                                       "90697904789980090535425015747725911534457"
                                                       "4721029815670091",
                                                       "0."
                                                       "13462280684252935258504736776646015202335725865722441"
                                                       "90697904789980090535425015747725911534457"
                                                       "4721039815670091"}
                                        << 400 << 1500 << 7 << 600 << 17;
        QTest::newRow("spiral, 1e-300") << QStringList{"-0."
                                                       "77486812964562892515741947561975368748987219509577337"
                                                       "3188292457205409595635029516902693396431"
                                                       "11698911187527120546672671191294776132304435216555481"
                                                       "5052869269784324209656789762776190756022931"
                                                       "75911205371494249762318864454726378523651068380756273"
                                                       "0134330425965410342894865718831415548998055"
                                                       "4586648889689858393853327",
                                                       "-0."
                                                       "77486812964562892515741947561975368748987219509577337"
                                                       "3188292457205409595635029516902693396431"
                                                       "11698911187527120546672671191294776132304435216555481"
                                                       "5052869269784324209656789762776190756022931"
                                                       "75911205371494249762318864454726378523651068380756273"
                                                       "0134330425965410342894865718831415548998055"
                                                       "4586648889689848393853327",
                                                       "0."
                                                       "13462280684252935258504736776646015202335725865722441"
                                                       "90697904789980090535425015747725911534457"
                                                       "47210339156700911887378316108682041084116169014618249"
                                                       "0052976676969970958960679994156635916489652"
                                                       "45596232377666061251066925833363265260367779694632784"
                                                       "8980712626028446955969514708326756024678723"
                                                       "941545638528096816646838",
                                                       "0."
                                                       "13462280684252935258504736776646015202335725865722441"
                                                       "90697904789980090535425015747725911534457"
                                                       "47210339156700911887378316108682041084116169014618249"
                                                       "0052976676969970958960679994156635916489652"
                                                       "45596232377666061251066925833363265260367779694632784"
                                                       "8980712626028446955969514708326756024678723"
                                                       "941545638528106816646838"}
                                        << 1100 << 2000 << 9 << 600 << 19;
        // Period 48, about 3.5e-21 across, and its surroundings.
        QTest::newRow("minibrot, 2.4e-20, block")
            << QStringList{"-0.77486812960638019853622309637062725", "-0.77486812960638019851222309637062725",
                           "0.134622806903419881951154981685575464", "0.134622806903419881975154981685575464"}
            << 200 << 2000 << 240 << 120 << 1;
        QTest::newRow("minibrot, 2.4e-20")
            << QStringList{"-0.77486812960638019853622309637062725", "-0.77486812960638019851222309637062725",
                           "0.134622806903419881951154981685575464", "0.134622806903419881975154981685575464"}
            << 200 << 2000 << 4 << 600 << 19;
        // The same minibrot a quarter of the way in: its pixels pass far
        // nearer to 0 than the reference does, and stay right only by
        // rebasing.
        QTest::newRow("minibrot off the reference, 8e-20")
            << QStringList{"-0.7748681296063801985433430963706272514383",
                           "-0.7748681296063801984633430963706272492178",
                           "0.1346228069034198819404349816855754663296",
                           "0.1346228069034198820204349816855754618887"}
            << 200 << 3000 << 3 << 600 << 7;
        // Period 95, about 3e-50 across.
        QTest::newRow("minibrot, 1.9e-49")
            << QStringList{"-0.77486812964562892515741942176820385000662400694119216789350362",
                           "-0.77486812964562892515741942176820385000662400694100288498164058",
                           "0.13462280684252935258504738667276233674779651131284822910629516",
                           "0.1346228068425293525850473866727623367477965113130375120181582"}
            << 300 << 4000 << 6 << 600 << 23;
        // The needle's tip, c = -2, where the orbit stays on |z| = 2, so that
        // the escape test decides on the tiniest excess; and a view whose
        // row 200 lies on the real axis (in the set) to 2^-400 of a pixel.
        QTest::newRow("needle tip, 1e-30")
            << QStringList{"-2.0000000000000000000000000000005", "-1.9999999999999999999999999999995",
                           "-0.0000000000000000000000000000005", "0.0000000000000000000000000000005"}
            << 200 << 1000 << 10 << 600 << 20;
        QTest::newRow("needle, row on the axis, 6e-100")
            << QStringList{"-2.0000000000000000000000000000000000000000000000000"
                           "0000000000000000000000000000000000000000000000003",
                           "-1.9999999999999999999999999999999999999999999999999"
                           "9999999999999999999999999999999999999999999999997",
                           "-0.0000000000000000000000000000000000000000000000000"
                           "0000000000000000000000000000000000000000000000002",
                           "0.0000000000000000000000000000000000000000000000000"
                           "0000000000000000000000000000000000000000000000004"}
            << 400 << 1000 << 0 << 600 << 20;
        // Near the deepest the path draws: 2^-13288, about 7.6e-4001.
        QTest::newRow("c = i off the grid, 7.6e-4001")
            << aboutI(5, 7, 13292) << 13300 << 12000 << 80 << 480 << 160;
    }

    void agreesWithMpfr()
    {
        QFETCH(QStringList, corners);
        QFETCH(int, cornerBits);
        QFETCH(int, limit);
        QFETCH(int, first);
        QFETCH(int, size);
        QFETCH(int, stride);
        const Corners view{corners[0].toStdString(), corners[1].toStdString(), corners[2].toStdString(),
                           corners[3].toStdString(), cornerBits};
        const DeepView deep = view.view(limit);
        const mpfr_prec_t precision = deep.precision();

        DeepColumnEscaper escaper;
        std::map<std::pair<int, int>, bool> wrong;
        int compared = 0, precisionDependent = 0, noEscape = 0;
        std::set<std::int32_t> results;
        for (int x = first; x < first + size && x < kImageSize; x += stride) {
            escaper.start(deep, x, 0, limit);
            while (!escaper.finished())
                escaper.advance(Escape::kSliceSteps);
            for (int y = first; y < first + size && y < kImageSize; y += stride) {
                const std::int32_t reference = mpfrReferenceStep(view.texts(), x, y, limit, precision);
                const std::int32_t doubled = mpfrReferenceStep(view.texts(), x, y, limit, 2 * precision);
                precisionDependent += reference != doubled;
                noEscape += doubled == kMpfrReferenceNoEscape;
                results.insert(doubled);
                ++compared;
                if (escaper.step(y) != doubled)
                    wrong[{x, y}] = true;
            }
        }
        const double agreement = 1.0 - static_cast<double>(wrong.size()) / compared;
        const std::vector<int> groups = groupSizes(wrong);
        const int largestGroup = groups.empty() ? 0 : *std::max_element(groups.begin(), groups.end());
        qInfo("%d bits: %d pixels, %d inside, agreement %.4f %% (%zu wrong, largest group %d)",
              static_cast<int>(precision), compared, noEscape, 100 * agreement, wrong.size(), largestGroup);
        for (const auto &[pixel, unused] : wrong)
            qInfo("wrong at (%d, %d)", pixel.first, pixel.second);
        // A view of one colour would test little.
        QVERIFY(results.size() >= 2);
        QCOMPARE(precisionDependent, 0);
        QVERIFY(agreement >= 0.999);
        QVERIFY(largestGroup <= 4);
    }

    // Views where the reference's orbit passes within 2^-31 of 0, far
    // nearer than extended resolves |z|^2 about 4, while the pixels' offsets
    // are far smaller still; their orbits run 20,000 to 195,000 steps, so
    // the images are small and sampled. Both paths of the escaper run every
    // pixel of the sampled columns, and the x87 loop for one pixel each
    // sampled pixel.
    void closeApproachesAgree_data()
    {
        QTest::addColumn<QString>("re");
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("stride");

        // A published deep-zoom benchmark location (zoom 1e50): every pixel
        // escapes between steps 170,000 and 196,000; its reference passes
        // 4e-17 from 0 at step 11,176.
        const QString benchmarkRe =
            "-0.0494700290631040937516922267273536301187457124882248793181049402326421947"
            "7268690342799154997475941900000000000";
        const QString benchmarkIm =
            "-0.6747875758446753640113920531305976563347707068224034806979997947909941983"
            "4548451115142084995403102999999999999";
        QTest::newRow("benchmark 1e50, 4e-50") << benchmarkRe << benchmarkIm << "4e-50" << 263010 << 24 << 7;
        // Another of the set (zoom 5e113, read as height 4/zoom): spirals
        // and minibrots about steps 20,000; its reference passes 3e-12 from
        // 0 at step 1,412. At 8e-60 its picture is of the same kind.
        const QString spiralsRe =
            "-1.47981577613247326072298452597877854692240725774045369689878510139864920741"
            "002293820250517329282011227363313053";
        const QString spiralsIm =
            "-0.0006391119326136172715213963225567157295730391894398473604739493647122095"
            "1961813321928573067036466151147195436";
        QTest::newRow("benchmark 5e113, 8e-114") << spiralsRe << spiralsIm << "8e-114" << 35494 << 48 << 5;
        QTest::newRow("benchmark 5e113 centre, 8e-60")
            << spiralsRe << spiralsIm << "8e-60" << 35494 << 48 << 5;
        // Just outside the period-95 minibrot of agreesWithMpfr, 1e-66
        // wide: the orbits pass about 1e-25 from 0 every 95 steps for
        // 19,000 steps before they escape.
        QTest::newRow("minibrot's edge, 1e-66")
            << "-0.77486812964562892515741942176820385000662400694108490757678152492709073893229167"
            << "0.13462280684252935258504738667276233674779651131295548942301768610258406575520833"
            << "1e-66" << 60000 << 32 << 5;
    }

    void closeApproachesAgree()
    {
        QFETCH(QString, re);
        QFETCH(QString, im);
        QFETCH(QString, side);
        QFETCH(int, limit);
        QFETCH(int, size);
        QFETCH(int, stride);
        const Corners corners = centredSquare(re.toLatin1().constData(), im.toLatin1().constData(),
                                              side.toLatin1().constData(), 400);
        DeepView deep(corners.read(corners.left), corners.read(corners.right), corners.read(corners.top),
                      corners.read(corners.bottom), limit, ReferenceOrbit::kMaxStoredSteps, size, size);
        while (!deep.advance(deep.orbitSliceSteps())) {
        }
        const mpfr_prec_t precision = deep.precision();

        std::vector<std::pair<int, int>> pixels;
        std::vector<std::int32_t> steps;
        for (int x = stride / 2; x < size; x += stride) {
            std::vector<std::int32_t> columns[2];
            for (const auto path : {DeepColumnEscaper::Path::Fast, DeepColumnEscaper::Path::Portable}) {
                DeepColumnEscaper escaper;
                escaper.setPath(path);
                escaper.start(deep, x, 0, limit);
                while (!escaper.finished())
                    escaper.advance(Escape::kSliceSteps);
                for (int y = 0; y < size; ++y)
                    columns[path == DeepColumnEscaper::Path::Fast ? 0 : 1].push_back(escaper.step(y));
            }
            QCOMPARE(columns[0], columns[1]);
            for (int y = stride / 3; y < size; y += stride) {
                pixels.push_back({x, y});
                steps.push_back(columns[0][static_cast<std::size_t>(y)]);
                // Alone in its band, the pixel runs in the one-pixel x87
                // loop, rather than beside another.
                DeepColumnEscaper alone;
                alone.start(deep, x, 0, limit, y, 1);
                while (!alone.finished())
                    alone.advance(Escape::kSliceSteps);
                QCOMPARE(alone.step(0), steps.back());
            }
        }

        // The MPFR loop takes most of the time, a second per pixel at the
        // longest orbits: the pixels are shared out among a few threads.
        std::vector<std::int32_t> reference(pixels.size()), doubled(pixels.size());
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t k = next++; k < pixels.size(); k = next++) {
                const auto [x, y] = pixels[k];
                reference[k] = mpfrReferenceStep(corners.texts(), x, y, limit, precision, size, size);
                doubled[k] = mpfrReferenceStep(corners.texts(), x, y, limit, 2 * precision, size, size);
            }
        };
        std::vector<std::thread> threads(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        for (std::thread &thread : threads)
            thread = std::thread(work);
        for (std::thread &thread : threads)
            thread.join();

        QCOMPARE(reference, doubled); // no close calls: the reference decides every pixel
        int wrong = 0;
        for (std::size_t k = 0; k < pixels.size(); ++k)
            if (steps[k] != doubled[k]) {
                ++wrong;
                qInfo("wrong at (%d, %d): %d, not %d", pixels[k].first, pixels[k].second, steps[k],
                      doubled[k]);
            }
        qInfo("%d bits: %zu pixels, %d wrong", static_cast<int>(precision), pixels.size(), wrong);
        // A picture of one colour would test little.
        QVERIFY(std::set<std::int32_t>(doubled.begin(), doubled.end()).size() >= 8);
        QCOMPARE(wrong, 0);
    }
};

QTEST_APPLESS_MAIN(DeepAgreementTest)
#include "tst_deepagreement.moc"
