// Renders the program's picture with the program's own escape kernel and
// colour scheme, so the icon looks like what the program draws:
//   RenderIcon <folder>
// writes quelvora.png (57 × 49, the About box) and quelvora64.png (64 × 64,
// the window icon);
//   RenderIcon --theme <folder> <icon name>
// writes the desktop icon into an icon theme's layout,
// <folder>/<size>x<size>/apps/<icon name>.png at every size desktops ask
// for. Each is a 600 × 600 render of the whole set, scaled down smoothly.

#include "colour/ColourScheme.h"
#include "kernel/EscapeKernel.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace {
constexpr std::int32_t kIterations = 30; // the program's starting limit
ColourScheme kScheme(1, 2, 3);           // and its starting colours

// A view of the whole set whose shape matches width × height, so that the
// square render scaled to that size keeps the set's proportions.
QImage render(int width, int height)
{
    const double dy = std::max(2.4, 2.6 * height / width);
    const double dx = dy * width / height;
    const double left = -0.75 - dx / 2;
    const double top = -dy / 2;
    const int size = kImageSize;
    QImage full(size, size, QImage::Format_RGB32);
    for (int x = 0; x < size; ++x) {
        const Escape::Column column = Escape::column(x, dx, dy, left, top);
        for (int y = 0; y < size; ++y) {
            const std::int32_t step = Escape::escapeStep(column, y, kIterations);
            QRgb pixel = qRgb(0, 0, 0);
            if (step != Escape::kNoEscape) {
                const Rgb colour = kScheme.colourOf(step, kIterations);
                pixel = qRgb(colour.r, colour.g, colour.b);
            }
            full.setPixel(x, y, pixel);
        }
    }
    return full.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The sizes of the hicolor theme's fixed-size application icons that
// launchers, menus and software centres look for.
constexpr int kThemeSizes[] = {16, 32, 48, 64, 128, 256};

bool write(const QImage &image, const QString &path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "RenderIcon: cannot write %s\n", qPrintable(path));
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--theme")) {
        const QDir theme(arguments[1]);
        const QString fileName = arguments[2] + QStringLiteral(".png");
        bool ok = true;
        for (const int size : kThemeSizes) {
            const QString folder = QStringLiteral("%1x%1/apps").arg(size);
            if (!theme.mkpath(folder)) {
                std::fprintf(stderr, "RenderIcon: cannot create %s\n", qPrintable(theme.filePath(folder)));
                return 1;
            }
            ok = ok && write(render(size, size), theme.filePath(folder + u'/' + fileName));
        }
        return ok ? 0 : 1;
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: RenderIcon <folder>\n       RenderIcon --theme <folder> <icon name>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const bool ok = write(render(57, 49), folder.filePath(QStringLiteral("quelvora.png"))) &&
                    write(render(64, 64), folder.filePath(QStringLiteral("quelvora64.png")));
    return ok ? 0 : 1;
}
