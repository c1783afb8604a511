// Renders the program's picture with the program's own escape kernel and
// colour scheme, so the icon looks like what the program draws:
//   RenderIcon <folder>
// writes quelvora.png (57 × 49, the About box) and quelvora64.png (64 × 64,
// the window icon);
//   RenderIcon --theme <folder> <icon name>
// writes the desktop icon into an icon theme's layout,
// <folder>/<size>x<size>/apps/<icon name>.png at every size desktops ask
// for. Each is a 600 × 600 render of the whole set, scaled down smoothly.

#include "engine/RenderEngine.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace {
constexpr std::int32_t kIterations = 30; // the program's starting limit

// Puts the render's pixels into an image.
class ImageHooks : public RenderHooks {
public:
    explicit ImageHooks(QImage &image) : m_image(image) {}
    Pace pace(int, int) override { return {}; }
    void pixelsReady(int x, int firstRow, int rows, const Rgb *colours) override
    {
        for (int i = 0; i < rows; ++i)
            m_image.setPixel(x, firstRow + i, qRgb(colours[i].r, colours[i].g, colours[i].b));
    }

private:
    QImage &m_image;
};

// A view of the whole set whose shape matches width × height, so that the
// square render scaled to that size keeps the set's proportions, in the
// program's starting colours.
QImage render(int width, int height)
{
    const double dy = std::max(2.4, 2.6 * height / width);
    const double dx = dy * width / height;
    const double left = -0.75 - dx / 2;
    const double top = -dy / 2;
    ParsedView view;
    view.fields.limit = kIterations;
    view.fields.scheme = {1, 2, 3};
    view.rect = ViewRect{{left, left + dx, top, top + dy}, dx, dy};
    QImage full(kImageSize, kImageSize, QImage::Format_RGB32);
    RenderWorkers workers(ThreadCount::configured());
    ImageHooks hooks(full);
    render(workers, view, RenderSettings{}, hooks);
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
