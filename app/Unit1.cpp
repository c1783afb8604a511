#include "Unit1.h"

#include "Unit2.h"

#include "Bitmap.h"
#include "BmpWriter.h"
#include "ColourScheme.h"
#include "DecimalSeparator.h"
#include "ErrorHandler.h"
#include "EscapeKernel.h"
#include "Extended.h"
#include "FormFont.h"
#include "IniFile.h"
#include "IntegerText.h"
#include "NumberText.h"
#include "RuntimeRandom.h"
#include "SingleLineValidator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QScreen>

#include <chrono>

TForm1 *Form1 = nullptr;
std::unique_ptr<Bitmap> FractalBitmap;
bool Rendering = false;
std::int32_t MaxIter = 0;
std::int32_t MouseX = 0;
std::int32_t MouseY = 0;

namespace {

constexpr int kImageSize = Escape::kImageSize;

// Renders running now (they nest), and a close that waits for them.
int activeRenders = 0;
bool closeRequested = false;

class RenderScope {
public:
    RenderScope() { ++activeRenders; }
    ~RenderScope()
    {
        if (--activeRenders == 0 && closeRequested && Form1) {
            closeRequested = false;
            QTimer::singleShot(0, Form1, [] { Form1->close(); });
        }
    }
    RenderScope(const RenderScope &) = delete;
    RenderScope &operator=(const RenderScope &) = delete;
};

std::string textOf(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

long double valueOf(const QLineEdit *edit)
{
    return NumberText::toExtended(textOf(edit));
}

void writeValue(QLineEdit *edit, long double value)
{
    edit->setText(QString::fromStdString(NumberText::toText(value)));
}

// 32-bit integer sums wrap around; done in unsigned arithmetic to stay defined.
std::int32_t add32(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The default text of a coordinate field (1 to 4), written with the
// locale's decimal separator.
QString defaultCoordinateText(int field)
{
    static const char *const texts[] = {"-2", "0,5", "-1,25", "1,25"};
    QString text = QString::fromLatin1(texts[field - 1]);
    return text.replace(QLatin1Char(','), QString::fromStdString(decimalSeparator()));
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    Form1 = this;
    setFont(formFont());
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(805, 602);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // Captions take the width they need, as labels that size themselves do.
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
    writeDefaultCoordinates();
    for (QLineEdit *edit : {Edit1, Edit2, Edit3, Edit4})
        SingleLineValidator::install(edit);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);

    SavePictureDialog1.setFilter(QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    SavePictureDialog1.setDefaultExt(QStringLiteral("bmp"));
    SavePictureDialog1.setPicturePreview(true);
    for (FileDialog *dialog : {&SaveDialog1, &OpenDialog1}) {
        dialog->setFilter(QStringLiteral("Pozice výřezu|*.pos"));
        dialog->setDefaultExt(QStringLiteral("pos"));
    }
    OpenDialog1.setFileMustExist(true);

    connectGuarded(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connectGuarded(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connectGuarded(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connectGuarded(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connectGuarded(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connectGuarded(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connectGuarded(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connectGuarded(PaintBox1, &PaintBox::mouseMoved, this, &TForm1::PaintBox1MouseMove);
    connectGuarded(PaintBox1, &PaintBox::clicked, this, &TForm1::PaintBox1Click);
    connectGuarded(PaintBox1, &PaintBox::paintRequested, this, &TForm1::PaintBox1Paint);

    guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::writeDefaultCoordinates()
{
    Edit1->setText(defaultCoordinateText(1));
    Edit2->setText(defaultCoordinateText(2));
    Edit3->setText(defaultCoordinateText(3));
    Edit4->setText(defaultCoordinateText(4));
}

void TForm1::FormCreate()
{
    FractalBitmap = std::make_unique<Bitmap>();
    SpinEdit1->setValue(30);
    MaxIter = SpinEdit1->value();
    Timer1->start();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A render in progress is finished first; the window closes after it.
    if (activeRenders > 0) {
        closeRequested = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    DrawFractal();
}

void TForm1::Button1Click()
{
    Rendering = false;
    processPendingEvents();
    DrawFractal();
}

void TForm1::Button2Click()
{
    writeDefaultCoordinates();
    SpinEdit1->setValue(30);
    MaxIter = SpinEdit1->value();
}

void TForm1::Button3Click()
{
    RuntimeRandom &random = RuntimeRandom::instance();
    SpinEdit2->setValue(random.next(4));
    SpinEdit3->setValue(random.next(4));
    SpinEdit4->setValue(random.next(4));
}

void TForm1::drawImageWithSquare(int cx, int cy)
{
    DXPaintBox1->drawBitmap(QPoint(0, 0), *FractalBitmap);
    DXPaintBox1->frameRect(QRect(cx - 49, cy - 49, 98, 98));
}

void TForm1::PaintBox1MouseMove(int X, int Y)
{
    MouseX = X;
    MouseY = Y;
    if (Rendering)
        return;
    drawImageWithSquare(X, Y);
}

void TForm1::PaintBox1Paint()
{
    if (Rendering)
        return;
    drawImageWithSquare(MouseX, MouseY);
}

void TForm1::PaintBox1Click()
{
    if (Rendering)
        return;
    const long double right = valueOf(Edit2);
    const long double left = valueOf(Edit1);
    const double dx = toDoubleChecked(right - left);
    const long double bottom = valueOf(Edit4);
    const long double top = valueOf(Edit3);
    const double dy = toDoubleChecked(bottom - top);

    const long double lowX = add32(MouseX, -49), highX = add32(MouseX, 49);
    const long double lowY = add32(MouseY, -49), highY = add32(MouseY, 49);
    writeValue(Edit1, valueOf(Edit1) + (lowX / 600) * dx);
    writeValue(Edit2, valueOf(Edit2) - (1 - highX / 600) * dx);
    writeValue(Edit3, valueOf(Edit3) + (lowY / 600) * dy);
    writeValue(Edit4, valueOf(Edit4) - (1 - highY / 600) * dy);

    SpinEdit1->setValue(add32(SpinEdit1->value(), 10));
    MaxIter = SpinEdit1->value();
    DrawFractal();
}

void TForm1::BitBtn2Click()
{
    if (!SavePictureDialog1.execute(this))
        return;
    BmpWriter::save(FractalBitmap->image(), SavePictureDialog1.fileName());
}

void TForm1::BitBtn3Click()
{
    if (AboutBox)
        AboutBox->exec();
}

namespace {

const QString kSection = QStringLiteral("window");

// Position file keys in the order they are written; they follow the
// captions of the fields, not their roles.
const char *const kCoordinateKeys[] = {"topleft.rel", "topleft.img", "bottomright.rel", "bottomright.img"};
const char *const kIntegerKeys[] = {"iter", "r", "g", "b"};

} // namespace

void TForm1::BitBtn4Click()
{
    if (!SaveDialog1.execute(this))
        return;
    IniFile file(SaveDialog1.fileName(), IniFile::Access::Update);
    const QLineEdit *edits[] = {Edit1, Edit2, Edit3, Edit4};
    for (int i = 0; i < 4; ++i)
        file.writeString(kSection, QLatin1String(kCoordinateKeys[i]), edits[i]->text());
    const SpinEdit *spins[] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4};
    for (int i = 0; i < 4; ++i)
        file.writeString(kSection, QLatin1String(kIntegerKeys[i]), QString::number(spins[i]->value()));
    file.updateFile();
}

void TForm1::BitBtn5Click()
{
    if (!OpenDialog1.execute(this))
        return;
    {
        const IniFile file(OpenDialog1.fileName());
        QLineEdit *edits[] = {Edit1, Edit2, Edit3, Edit4};
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(file.readString(kSection, QLatin1String(kCoordinateKeys[i]), edits[i]->text()));
        // An integer that is missing or not readable leaves its field as it is.
        SpinEdit *spins[] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4};
        for (int i = 0; i < 4; ++i) {
            const QString text = file.readString(kSection, QLatin1String(kIntegerKeys[i]), QString());
            if (const auto value = IntegerText::parse(text.toStdString()))
                spins[i]->setValue(*value);
        }
    }
    DrawFractal();
}

namespace {

// Iteration steps between two looks at the clock: well under a millisecond
// of work, so that events wait at most about 15 ms however long a pixel takes.
constexpr std::uint64_t kSliceSteps = 1u << 17;
constexpr auto kEventInterval = std::chrono::milliseconds(15);

std::uint8_t lowByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

} // namespace

void DrawFractal()
{
    using Clock = std::chrono::steady_clock;
    RenderScope scope;
    TForm1 &form = *Form1;
    Rendering = true;

    form.DXPaintBox1->setWidth(kImageSize);
    form.DXPaintBox1->setHeight(kImageSize);
    FractalBitmap->setWidth(kImageSize);
    FractalBitmap->setHeight(kImageSize);

    const long double right = valueOf(form.Edit2);
    const long double leftEdge = valueOf(form.Edit1);
    const double dx = toDoubleChecked(right - leftEdge);
    const long double bottom = valueOf(form.Edit4);
    const long double topEdge = valueOf(form.Edit3);
    const double dy = toDoubleChecked(bottom - topEdge);
    const double left = toDoubleChecked(valueOf(form.Edit1));
    const double top = toDoubleChecked(valueOf(form.Edit3));
    MaxIter = form.SpinEdit1->value();
    ColourScheme scheme(lowByte(form.SpinEdit2->value()), lowByte(form.SpinEdit3->value()),
                        lowByte(form.SpinEdit4->value()));

    Bitmap &bitmap = *FractalBitmap;
    const QRgb black = qRgb(0, 0, 0);
    ColumnEscaper escaper;
    QRgb colours[kImageSize];
    auto lastEvents = Clock::now();

    for (int x = 0; x < kImageSize; ++x) {
        const Escape::Column column = Escape::column(x, dx, dy, left, top);
        std::int32_t limit = MaxIter;
        escaper.start(column, 0, limit);
        int y = 0;
        while (y < kImageSize) {
            const int done = escaper.advance(kSliceSteps);
            if (y < done) {
                // Rendering can only change while events are processed, so
                // one look covers the whole run of pixels.
                if (!Rendering)
                    return;
                // Only an escaped pixel needs the colour step, and only the
                // colour step can fail; the pixels before the first escaped
                // one are black, and so is the failing one.
                const int first = y;
                int firstEscaped = first;
                while (firstEscaped < done && escaper.step(firstEscaped) == Escape::kNoEscape)
                    ++firstEscaped;
                if (firstEscaped < done) {
                    try {
                        scheme.prepare(MaxIter);
                    } catch (...) {
                        std::fill(colours + first, colours + firstEscaped + 1, black);
                        bitmap.setColumn(x, first, firstEscaped + 1, colours + first);
                        throw;
                    }
                }
                for (; y < done; ++y) {
                    const std::int32_t step = escaper.step(y);
                    if (step == Escape::kNoEscape) {
                        colours[y] = black;
                    } else {
                        const Rgb c = scheme.preparedColourOf(step);
                        colours[y] = qRgb(c.r, c.g, c.b);
                    }
                }
                bitmap.setColumn(x, first, y, colours + first);
            }
            // Long columns still let the window breathe between slices.
            if (y < kImageSize && Clock::now() - lastEvents >= kEventInterval) {
                if (!Rendering)
                    return;
                bitmap.setPixel(x, y, black);
                processPendingEvents();
                lastEvents = Clock::now();
                if (!Rendering)
                    return;
                if (MaxIter != limit) {
                    limit = MaxIter;
                    escaper.start(column, y, limit);
                }
            }
        }
        if (x % 2 == 0 || Clock::now() - lastEvents >= kEventInterval) {
            if (x % 2 == 0)
                form.DXPaintBox1->drawBitmap(QPoint(0, 0), bitmap);
            processPendingEvents();
            lastEvents = Clock::now();
            if (!Rendering)
                return;
        }
    }

    FractalBitmap->setWidth(kImageSize);
    FractalBitmap->setHeight(kImageSize);
    const QRect whole(0, 0, kImageSize, kImageSize);
    form.DXPaintBox1->copyRect(whole, *FractalBitmap, whole);
    Rendering = false;
}
