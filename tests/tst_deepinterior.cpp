// Deep pixels proved never to escape (DeepInteriorProof.h): the pictures
// must be those without the proof and those of the plain per-pixel MPFR
// loop, a minibrot's interior must mostly be proved long before its limit,
// and an attempt must prove nothing that its disks do not show.
#include "DeepTestViews.h"
#include "MpfrReference.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/DeepInteriorProof.h"
#include "deep/SkipTable.h"

#include <QTest>

#include <cmath>
#include <string>
#include <vector>

using namespace DeepTestViews;
using DeepInteriorProof::Attempt;
using DeepInteriorProof::Outcome;

namespace {

struct BlockRun {
    std::vector<std::int32_t> steps;
    int proved = 0;
};

BlockRun runBlock(const DeepView &view, DeepColumnEscaper::Path path, const SkipTable *skips, bool proof,
                  int firstX, int firstY, int size, std::int32_t limit)
{
    BlockRun result;
    DeepColumnEscaper escaper;
    escaper.setPath(path);
    escaper.setSkipTable(skips);
    escaper.setInteriorProof(proof);
    for (int x = firstX; x < firstX + size; ++x) {
        escaper.start(view, x, 0, limit, firstY, size);
        while (!escaper.finished())
            escaper.advance(Escape::kSliceSteps);
        for (int y = 0; y < size; ++y)
            result.steps.push_back(escaper.step(y));
        result.proved += escaper.pixelsProved();
    }
    return result;
}

} // namespace

class DeepInteriorTest : public QObject {
    Q_OBJECT

private slots:
    void blocksAgreeWithMpfr_data()
    {
        addViewColumns();
        QTest::addColumn<int>("firstX"); // the block's first column and row
        QTest::addColumn<int>("firstY");
        QTest::addColumn<bool>("fast");          // the x87 path, else the portable one with jumps
        QTest::addColumn<double>("leastProved"); // share of the pixels inside

        // The minibrot of period 95, 2e-49 wide: a block of its body and
        // one across its edge, where pixels outside run thousands of steps
        // along the same cycle before they escape.
        for (const bool fast : {true, false}) {
            const char *path = fast ? "fast" : "portable";
            QTest::addRow("minibrot body, %s", path)
                << kMinibrotRe << kMinibrotIm << "2e-49" << 0.0 << 0.0 << 12150 << 250 << 270 << fast << 0.9;
            QTest::addRow("minibrot edge, %s", path)
                << kMinibrotRe << kMinibrotIm << "2e-49" << 0.0 << 0.0 << 12150 << 300 << 196 << fast << 0.5;
        }
    }

    void blocksAgreeWithMpfr()
    {
        QFETCH(int, firstX);
        QFETCH(int, firstY);
        QFETCH(bool, fast);
        QFETCH(double, leastProved);
        const int size = 24;
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 500, limit);
        const DeepView view = deepViewOf(corners, limit);
        SkipTable table(view);
        while (!table.advance(UINT64_MAX)) {
        }
        const auto path = fast ? DeepColumnEscaper::Path::Fast : DeepColumnEscaper::Path::Portable;
        const BlockRun plain = runBlock(view, path, &table, false, firstX, firstY, size, limit);
        const BlockRun proving = runBlock(view, path, &table, true, firstX, firstY, size, limit);
        std::vector<std::int32_t> reference, doubled;
        mpfrBlock(corners, firstX, firstY, size, limit, view.precision(), reference, doubled);

        int undecided = 0, wrong = 0, inside = 0, escaping = 0;
        for (std::size_t k = 0; k < doubled.size(); ++k) {
            if (reference[k] != doubled[k]) {
                ++undecided;
                continue;
            }
            inside += doubled[k] == kMpfrReferenceNoEscape;
            escaping += doubled[k] > 2048;
            if (proving.steps[k] != doubled[k]) {
                ++wrong;
                qInfo("wrong at (%d, %d): %d, not %d", firstX + static_cast<int>(k) / size,
                      firstY + static_cast<int>(k) % size, proving.steps[k], doubled[k]);
            }
        }
        qInfo("%d of %d inside proved, %d escaping past the first attempt, %d undecided", proving.proved,
              inside, escaping, undecided);
        QCOMPARE(wrong, 0);
        QCOMPARE(proving.steps, plain.steps);
        QCOMPARE(plain.proved, 0);
        QVERIFY(proving.proved >= leastProved * inside);
    }
};

QTEST_GUILESS_MAIN(DeepInteriorTest)
#include "tst_deepinterior.moc"
