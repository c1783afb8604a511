// Draws the 16 × 16 button glyphs:
//   DrawGlyphs <folder>
// writes draw.png, savepicture.png, about.png, savepos.png, loadpos.png and
// ok.png with transparent backgrounds.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {
// Each glyph is a plain function that paints shapes back to front, later ones covering earlier
// ones. main pairs these functions with file names, and drawGlyph runs each on a fresh image and
// painter, so pens, brushes and transforms do not carry over between glyphs. The shapes'
// coordinates are written for a 16-unit square and do not follow kSize if it changes.
constexpr int kSize = 16;

const QColor kOutline(40, 40, 40);

QImage drawGlyph(const std::function<void(QPainter &)> &draw)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so this must come before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    // Painting blends in premultiplied form, while PNG stores straight alpha.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QPen outline(const QColor &colour, qreal width = 1.0)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A pencil lying from bottom left to top right.
void pencil(QPainter &p)
{
    p.translate(8, 8);
    // With y pointing down, -45 turns the x axis towards the top right: the tip at (8.2, 0) lands
    // near (13.8, 2.2).
    p.rotate(-45);
    p.setPen(outline(kOutline, 0.9));
    p.setBrush(QColor(240, 120, 140)); // eraser
    p.drawRoundedRect(QRectF(-7.5, -2.2, 2.5, 4.4), 0.8, 0.8);
    p.setBrush(QColor(245, 197, 24)); // body
    p.drawRect(QRectF(-5, -2.2, 9.5, 4.4));
    p.setBrush(QColor(240, 214, 160)); // sharpened wood
    p.drawPolygon(QPolygonF({{4.5, -2.2}, {8, 0}, {4.5, 2.2}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline); // lead
    // At x = 6.6 the wood's half height is 2.2 × 1.4 / 3.5 = 0.88, so 0.9 just covers it.
    p.drawPolygon(QPolygonF({{6.6, -0.9}, {8.2, 0}, {6.6, 0.9}}));
    p.setPen(QPen(QColor(200, 150, 0), 0.7));
    p.drawLine(QPointF(-5, 0), QPointF(4.5, 0));
}

// A small floppy disk within rect.
void floppy(QPainter &p, const QRectF &rect)
{
    // The disk is laid out on a 13 × 13 grid and u is one grid step: 1 for a 13-wide rect, about
    // 0.54 for a 7-wide one. Heights use it too, so rect must be square. The outline's width does
    // not scale.
    const qreal u = rect.width() / 13.0;
    auto at = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(rect.x() + x * u, rect.y() + y * u, w * u, h * u);
    };
    p.setPen(outline(QColor(20, 40, 100), 1.0));
    p.setBrush(QColor(58, 95, 205));
    QPainterPath body;
    body.moveTo(rect.topLeft());
    body.lineTo(rect.right() - 2 * u, rect.top());
    body.lineTo(rect.topRight() + QPointF(0, 2 * u));
    body.lineTo(rect.bottomRight());
    body.lineTo(rect.bottomLeft());
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 215, 220)); // shutter
    p.drawRect(at(3, 0.5, 6.5, 4));
    p.setBrush(QColor(20, 40, 100));
    p.drawRect(at(7, 1.2, 1.5, 2.6));
    p.setBrush(Qt::white); // label
    p.drawRect(at(2, 7, 9, 5.5));
}

void savePicture(QPainter &p)
{
    // A landscape picture with a floppy disk in front of its corner.
    p.setPen(outline(QColor(90, 90, 90), 1.0));
    p.setBrush(QColor(150, 205, 255));
    // Edges on half coordinates keep a 1-wide line sharp: centred on 0.5, it covers exactly 0 to
    // 1.
    p.drawRect(QRectF(0.5, 1.5, 12, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 40));
    p.drawEllipse(QPointF(4, 4.8), 1.6, 1.6);
    p.setBrush(QColor(60, 160, 60));
    p.drawPolygon(QPolygonF({{1, 11}, {5, 6.5}, {8, 9}, {10, 7.5}, {12.5, 10}, {12.5, 11}}));
    floppy(p, QRectF(8.5, 8.5, 7, 7));
}

void about(QPainter &p)
{
    // The centre sits up and left of the disc's, which makes a highlight there. Beyond radius 9
    // the last colour continues.
    QRadialGradient shade(QPointF(6, 5), 9);
    shade.setColorAt(0, QColor(110, 165, 240));
    shade.setColorAt(1, QColor(25, 80, 170));
    p.setPen(outline(QColor(15, 50, 120), 1.0));
    p.setBrush(shade);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.6), 1.3, 1.3);
    p.drawRoundedRect(QRectF(6.9, 6.8, 2.2, 5.9), 0.6, 0.6);
}

void savePosition(QPainter &p)
{
    floppy(p, QRectF(1.5, 1.5, 13, 13));
}

void loadPosition(QPainter &p)
{
    // An open folder.
    p.setPen(outline(QColor(140, 100, 0), 1.0));
    p.setBrush(QColor(225, 175, 40));
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(13, 5);
    back.lineTo(13, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 215, 90));
    // Shares the back's bottom left corner and covers its lower part.
    p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7.5}, {15, 7.5}, {12.5, 13.5}}));
}

void ok(QPainter &p)
{
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.3, 12.3);
    tick.lineTo(13.5, 3.8);
    p.setBrush(Qt::NoBrush);
    // The same path is stroked twice; the narrower second stroke leaves a dark rim of (3.4 - 1.8)
    // / 2 = 0.8 on each side.
    p.setPen(outline(QColor(0, 90, 0), 3.4));
    p.drawPath(tick);
    p.setPen(outline(QColor(40, 180, 40), 1.8));
    p.drawPath(tick);
}
} // namespace

int main(int argc, char **argv)
{
    // Comes before the argc check because Qt removes the options it recognises from argc and argv.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: DrawGlyphs <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char *name;
        void (*draw)(QPainter &);
    } glyphs[] = {{"draw.png", pencil},          {"savepicture.png", savePicture}, {"about.png", about},
                  {"savepos.png", savePosition}, {"loadpos.png", loadPosition},    {"ok.png", ok}};
    for (const auto &glyph : glyphs) {
        const QString path = folder.filePath(QString::fromLatin1(glyph.name));
        // The folder is not created here, so it must exist. The first failure ends the run, and
        // glyphs already written stay.
        if (!drawGlyph(glyph.draw).save(path, "PNG")) {
            std::fprintf(stderr, "DrawGlyphs: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
