// Times the exact coordinate texts on the longest texts the fields take
// (20,000 characters), beside the extended reader on the same texts:
// reading at the precision that holds all their digits, writing all their
// digits back, and a click on a deep view whose edges are such texts.
//
//   ExactTextBench [--rounds N]
//
// Figures are medians over the rounds of processor time of this thread.

#include "BenchFigures.h"
#include "text/ExactText.h"
#include "text/NumberText.h"
#include "view/DeepZoom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using BenchFigures::median;
using BenchFigures::processorName;
using BenchFigures::threadSeconds;

constexpr std::size_t kFieldLength = 20000;

// Milliseconds of one call, the median over the rounds.
double timed(int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = threadSeconds();
        work();
        times.push_back((threadSeconds() - start) * 1e3);
    }
    return median(times);
}

// A text of the field's full length: "-0," and pseudo-random digits.
std::string longText(unsigned seed, char last)
{
    std::string text = "-0,";
    while (text.size() < kFieldLength - 1)
        text += static_cast<char>('0' + (seed = seed * 1103515245 + 12345) / 65536 % 10);
    return text + last;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 21;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: ExactTextBench [--rounds N]\n");
            return 2;
        }
    }

    const std::string text = longText(7, '3'), neighbour = longText(7, '4');
    const std::size_t digits = ExactText::shape(text, ",")->significantDigits;
    const mpfr_prec_t precision = ExactText::bitsForDigits(digits) + 64;
    const MpfrValue value = *ExactText::parse(text, ",", precision);

    volatile long double sink = 0;
    const double extendedRead = timed(rounds, [&] { sink = *NumberText::parse(text, ","); });
    const double exactRead = timed(rounds, [&] { ExactText::parse(text, ",", precision); });
    const double exactWrite = timed(rounds, [&] { ExactText::format(value.get(), digits, ","); });
    const double deepClick = timed(rounds, [&] { zoomTexts(text, neighbour, "0", "1", 345, 543, ","); });
    const double shallowClick =
        timed(rounds, [&] { zoomTexts("-2", "0,5", "-1,25", "1,25", 300, 300, ","); });
    (void)sink;

    std::printf("processor: %s\n", processorName().c_str());
    std::printf("texts of %zu characters, %zu significant digits, read at %ld bits; median of %d rounds\n",
                kFieldLength, digits, static_cast<long>(precision), rounds);
    std::printf("%-40s %10s %10s\n", "", "ms", "ratio");
    std::printf("%-40s %10.3f %10s\n", "read into extended (NumberText)", extendedRead, "1");
    std::printf("%-40s %10.3f %10.2f\n", "read exactly (ExactText)", exactRead, exactRead / extendedRead);
    std::printf("%-40s %10.3f %10.2f\n", "write all digits (ExactText)", exactWrite,
                exactWrite / extendedRead);
    std::printf("%-40s %10.3f %10.2f\n", "deep click on two such edges", deepClick, deepClick / extendedRead);
    std::printf("%-40s %10.3f %10.2f\n", "click on the default view", shallowClick,
                shallowClick / extendedRead);
    return 0;
}
