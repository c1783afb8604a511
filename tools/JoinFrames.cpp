// Puts pictures side by side in one PNG, in the order given, with a narrow
// gap between them: the frame strip in docs/ (scripts/zoom-strip.sh).
//   JoinFrames OUTPUT.png FRAME.png...
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kGap = 4;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: JoinFrames OUTPUT.png FRAME.png...\n");
        return 2;
    }
    std::vector<QImage> frames;
    int width = -kGap, height = 0;
    for (int k = 2; k < argc; ++k) {
        QImage frame(QString::fromLocal8Bit(argv[k]));
        if (frame.isNull()) {
            std::fprintf(stderr, "%s: not a picture\n", argv[k]);
            return 1;
        }
        width += frame.width() + kGap;
        height = std::max(height, frame.height());
        frames.push_back(std::move(frame));
    }
    QImage strip(width, height, QImage::Format_RGB888);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    int x = 0;
    for (const QImage &frame : frames) {
        painter.drawImage(x, 0, frame);
        x += frame.width() + kGap;
    }
    painter.end();
    if (!strip.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
