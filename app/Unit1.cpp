#include "Unit1.h"

#include "Unit2.h"

#include "Add32.h"
#include "Bitmap.h"
#include "BmpWriter.h"
#include "ColourScheme.h"
#include "DecimalSeparator.h"
#include "ErrorHandler.h"
#include "Errors.h"
#include "EscapeKernel.h"
#include "Extended.h"
#include "FileDrop.h"
#include "FocusedButton.h"
#include "FormFont.h"
#include "ImageGeometry.h"
#include "IniFile.h"
#include "IntegerText.h"
#include "NavigationInput.h"
#include "NumberText.h"
#include "RenderWorkers.h"
#include "RuntimeRandom.h"
#include "ScreenCentring.h"
#include "SingleLineValidator.h"
#include "ThreadCount.h"
#include "ViewWindow.h"
#include "ZoomSquare.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>

#include <cerrno>
#include <chrono>
#include <utility>

TForm1 *Form1 = nullptr;
std::unique_ptr<Bitmap> FractalBitmap;
bool Rendering = false;
std::int32_t MaxIter = 0;
std::int32_t MouseX = 0;
std::int32_t MouseY = 0;

namespace {

// The limit at start-up and after the defaults command.
constexpr std::int32_t kDefaultMaxIter = 30;
// What each zoom adds to the limit.
constexpr std::int32_t kZoomMaxIterStep = 10;
// The fixed client area: the image and the controls beside it.
constexpr QSize kClientSize(805, 602);
// From the window's creation to the first render.
constexpr int kStartupDelayMs = 100;
// Random scheme indices are 0 to 3, one of the four candidate bytes each.
constexpr std::uint32_t kChannelChoices = 4;

std::string textOf(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

ViewWindow readViewWindow(const TForm1 &form)
{
    return ::readViewWindow(textOf(form.Edit1), textOf(form.Edit2), textOf(form.Edit3), textOf(form.Edit4));
}

void writeValue(QLineEdit *edit, long double value)
{
    edit->setText(QString::fromStdString(NumberText::toText(value)));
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
    setFixedSize(kClientSize);
    ScreenCentring::install(this);

    // Captions take the width they need, as labels that size themselves do.
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
    writeDefaultCoordinates();
    for (QLineEdit *edit : {Edit1, Edit2, Edit3, Edit4})
        SingleLineValidator::install(edit);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kStartupDelayMs);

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
    // A position file dropped from a file manager loads as the load button would.
    connectGuarded(new FileDrop(this, QStringLiteral("pos")), &FileDrop::dropped, this,
                   &TForm1::loadPosition);

    PaintBox1->setToolTip(QStringLiteral("Klepnutím přiblížíte, pravým tlačítkem se vrátíte zpět"));
    PaintBox1->setToolTipWanted([this] { return m_activeRenders == 0; });
    auto *navigation = new NavigationInput(this);
    connectGuarded(PaintBox1, &PaintBox::rightClicked, this, &TForm1::goBack);
    connectGuarded(navigation, &NavigationInput::back, this, &TForm1::goBack);
    connectGuarded(navigation, &NavigationInput::forward, this, &TForm1::goForward);

    guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

TForm1::RenderScope::RenderScope(TForm1 &form) : m_form(form)
{
    ++m_form.m_activeRenders;
}

TForm1::RenderScope::~RenderScope()
{
    // A close abandons the renders; once the last has returned, nothing
    // computes any more.
    if (--m_form.m_activeRenders == 0 && m_form.m_closed)
        m_form.stopRenderWorkers();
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
    SpinEdit1->setValue(kDefaultMaxIter);
    MaxIter = SpinEdit1->value();
    Timer1->start();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Nothing of a render is kept on closing, so none is finished: the
    // render in progress, and any nested in it, is abandoned as the draw
    // button abandons one, and no render starts any more. The event loop
    // then ends as soon as the renders have returned.
    m_closed = true;
    Timer1->stop();
    if (m_activeRenders > 0)
        Rendering = false;
    stopRenderWorkers();
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control left alone; edits and spin fields leave Enter.
    if (FocusedButton::isEnterKey(*event) && FocusedButton::click(*this)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::stopRenderWorkers()
{
    if (m_activeRenders == 0)
        m_renderWorkers.reset();
}

RenderWorkers &TForm1::renderWorkers()
{
    if (!m_renderWorkers)
        m_renderWorkers = std::make_unique<RenderWorkers>(ThreadCount::configured());
    return *m_renderWorkers;
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    if (!m_startFile.isEmpty()) {
        showStartFile();
        return;
    }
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
    SpinEdit1->setValue(kDefaultMaxIter);
    MaxIter = SpinEdit1->value();
}

void TForm1::Button3Click()
{
    RuntimeRandom &random = RuntimeRandom::instance();
    SpinEdit2->setValue(random.next(kChannelChoices));
    SpinEdit3->setValue(random.next(kChannelChoices));
    SpinEdit4->setValue(random.next(kChannelChoices));
}

void TForm1::drawImageWithSquare(int cx, int cy)
{
    DXPaintBox1->drawBitmap(QPoint(0, 0), *FractalBitmap);
    DXPaintBox1->frameRect(QRect(cx - kHalfSquare, cy - kHalfSquare, kSquareSide, kSquareSide));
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
    const ViewEdges zoomed = zoomSquare(readViewWindow(*this), MouseX, MouseY);
    writeValue(Edit1, zoomed.left);
    writeValue(Edit2, zoomed.right);
    writeValue(Edit3, zoomed.top);
    writeValue(Edit4, zoomed.bottom);

    SpinEdit1->setValue(add32(SpinEdit1->value(), kZoomMaxIterStep));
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

void TForm1::recordView()
{
    m_history.record({{textOf(Edit1), textOf(Edit2), textOf(Edit3), textOf(Edit4)}, SpinEdit1->value()});
}

void TForm1::goBack()
{
    if (const auto view = m_history.back())
        showView(*view);
}

void TForm1::goForward()
{
    if (const auto view = m_history.forward())
        showView(*view);
}

void TForm1::showView(const ViewHistory::Entry &view)
{
    QLineEdit *edits[] = {Edit1, Edit2, Edit3, Edit4};
    for (int i = 0; i < 4; ++i)
        edits[i]->setText(QString::fromStdString(view.texts[i]));
    SpinEdit1->setValue(view.maxIter);
    // Its render records the entry again, which, being the current one,
    // leaves the history as it is.
    Button1Click();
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
    loadPosition(OpenDialog1.fileName());
}

void TForm1::loadPosition(const QString &fileName)
{
    {
        const IniFile file(fileName);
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

// The eight fields that make up a view.
struct ViewFields {
    QString coordinates[4];
    int integers[4];
};

ViewFields viewFieldsOf(const TForm1 &form)
{
    return {
        {form.Edit1->text(), form.Edit2->text(), form.Edit3->text(), form.Edit4->text()},
        {form.SpinEdit1->value(), form.SpinEdit2->value(), form.SpinEdit3->value(), form.SpinEdit4->value()}};
}

void setViewFields(TForm1 &form, const ViewFields &fields)
{
    QLineEdit *edits[] = {form.Edit1, form.Edit2, form.Edit3, form.Edit4};
    SpinEdit *spins[] = {form.SpinEdit1, form.SpinEdit2, form.SpinEdit3, form.SpinEdit4};
    for (int i = 0; i < 4; ++i) {
        edits[i]->setText(fields.coordinates[i]);
        spins[i]->setValue(fields.integers[i]);
    }
}

} // namespace

// The file named on the command line takes the place of the first view.
// When it cannot be read or its view cannot be drawn, the error is shown as
// for the load button, and the view the program starts with is drawn
// instead, so that the window never opens on a half-loaded view.
void TForm1::showStartFile()
{
    const QString fileName = std::exchange(m_startFile, QString());
    const ViewFields startView = viewFieldsOf(*this);
    bool shown = false;
    guarded([&] {
        // The load button's dialog lets only existing files through; a name
        // given on the command line may name none.
        if (!QFileInfo::exists(fileName))
            throw IniFile::cannotOpenError(fileName, qt_error_string(ENOENT));
        loadPosition(fileName);
        shown = true;
    });
    if (shown)
        return;
    setViewFields(*this, startView);
    DrawFractal();
}

namespace {

using Clock = std::chrono::steady_clock;

// The longest a render lets the window's events wait, however long its
// pixels take.
constexpr auto kEventInterval = std::chrono::milliseconds(15);
constexpr QRgb kBlack = qRgb(0, 0, 0);

std::uint8_t lowByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

// What a render takes from the fields at its start. Handlers that run nested
// in the render may change the fields; the render keeps these copies.
struct View {
    double dx = 0, dy = 0, left = 0, top = 0;
    std::int32_t maxIter = 0;
    std::uint8_t indexR = 0, indexG = 0, indexB = 0; // low bytes of the colour fields
};

// Reads the fields in the order whose first failure is the one reported.
View readView(const TForm1 &form)
{
    const ViewWindow window = readViewWindow(form);
    View view;
    view.dx = window.dx;
    view.dy = window.dy;
    view.left = toDoubleChecked(window.edges.left);
    view.top = toDoubleChecked(window.edges.top);
    view.maxIter = form.SpinEdit1->value();
    view.indexR = lowByte(form.SpinEdit2->value());
    view.indexG = lowByte(form.SpinEdit3->value());
    view.indexB = lowByte(form.SpinEdit4->value());
    return view;
}

// Where the escape steps of the column being drawn come from, final row
// after row from the top. Worker threads compute them ahead of the display
// (RenderWorkers); this thread computes too when its column is not ready,
// a bounded slice of work at a time, so that the render can let events in
// between, and it never waits for a worker past the time events are due.
class ColumnSteps {
public:
    ColumnSteps(RenderWorkers &workers, const View &view)
        : m_job(workers, {view.dx, view.dy, view.left, view.top}, view.maxIter)
    {
    }

    // Column x from row 0, to the given limit.
    void startColumn(int x, std::int32_t limit)
    {
        m_x = x;
        if (limit != m_job.limit())
            m_job.changeLimit(x, 0, limit);
    }

    // The column's rows from y on again, and every later column, to
    // another limit: what was computed ahead with the old one is dropped.
    void restartFrom(int y, std::int32_t limit) { m_job.changeLimit(m_x, y, limit); }

    // Returns how many rows from the top have their final step, more than
    // shown when that is possible before the given time.
    int advance(int shown, Clock::time_point until) { return m_job.rowsReady(m_x, shown, until); }

    std::int32_t step(int y) const { return m_job.step(m_x, y); }

private:
    RenderWorkers::Job m_job;
    int m_x = 0;
};

// The work of one DrawFractal from column to column.
class RenderPass {
public:
    RenderPass(TForm1 &form, const View &view)
        : m_form(form), m_bitmap(*FractalBitmap), m_scheme(view.indexR, view.indexG, view.indexB),
          m_steps(form.renderWorkers(), view)
    {
    }

    // Computes column x into the bitmap. False when the render was abandoned.
    bool drawColumn(int x);

    // Shows the image after every second column and lets events in there,
    // and after any column that took long. False when the render was
    // abandoned.
    bool afterColumn(int x);

private:
    void colourRun(int x, int first, int done);
    bool eventsDue() const { return Clock::now() - m_lastEvents >= kEventInterval; }
    bool letEventsIn();

    TForm1 &m_form;
    Bitmap &m_bitmap;
    ColourScheme m_scheme;
    ColumnSteps m_steps;
    Clock::time_point m_lastEvents = Clock::now();
    QRgb m_colours[kImageSize];
};

bool RenderPass::drawColumn(int x)
{
    std::int32_t limit = MaxIter;
    m_steps.startColumn(x, limit);
    int y = 0;
    while (y < kImageSize) {
        const int done = m_steps.advance(y, m_lastEvents + kEventInterval);
        if (y < done) {
            // Rendering can only change while events are processed, so one
            // look covers the whole run of pixels.
            if (!Rendering)
                return false;
            colourRun(x, y, done);
            y = done;
        }
        if (y < kImageSize && eventsDue()) {
            // A pixel is black from the start of its iteration: handlers
            // that look at the bitmap now (a saved picture) see it so.
            m_bitmap.setPixel(x, y, kBlack);
            if (!letEventsIn())
                return false;
            // A handler changed the limit (the defaults command, a nested
            // render that failed): the render uses it from here on, so the
            // pixel in progress and those below it start again with it.
            if (MaxIter != limit) {
                limit = MaxIter;
                m_steps.restartFrom(y, limit);
            }
        }
    }
    return true;
}

// Only an escaped pixel needs the colour step, and only the colour step can
// fail. When it fails, the pixels up to the failing one are black, as when
// they are drawn one at a time (the failing one was made black before its
// iteration), and the error ends the render.
void RenderPass::colourRun(int x, int first, int done)
{
    int firstEscaped = first;
    while (firstEscaped < done && m_steps.step(firstEscaped) == Escape::kNoEscape)
        ++firstEscaped;
    if (firstEscaped < done) {
        try {
            m_scheme.prepare(MaxIter);
        } catch (...) {
            std::fill(m_colours + first, m_colours + firstEscaped + 1, kBlack);
            m_bitmap.setColumn(x, first, firstEscaped + 1, m_colours + first);
            throw;
        }
    }
    for (int y = first; y < done; ++y) {
        const std::int32_t step = m_steps.step(y);
        if (step == Escape::kNoEscape) {
            m_colours[y] = kBlack;
        } else {
            const Rgb c = m_scheme.preparedColourOf(step);
            m_colours[y] = qRgb(c.r, c.g, c.b);
        }
    }
    m_bitmap.setColumn(x, first, done, m_colours + first);
}

bool RenderPass::afterColumn(int x)
{
    const bool refresh = x % 2 == 0;
    if (!refresh && !eventsDue())
        return true;
    if (refresh)
        m_form.DXPaintBox1->drawBitmap(QPoint(0, 0), m_bitmap);
    return letEventsIn();
}

// Handlers run nested in the render here. The render goes on unless one of
// them cleared Rendering: a nested render that ended, or the draw button.
bool RenderPass::letEventsIn()
{
    processPendingEvents();
    m_lastEvents = Clock::now();
    return Rendering;
}

} // namespace

void DrawFractal()
{
    TForm1 &form = *Form1;
    // A closed window starts no render, though a handler still running when
    // it closed may ask for one (the draw button, after its events).
    if (form.isClosed())
        return;
    const TForm1::RenderScope scope(form);
    Rendering = true;

    // A size they already have changes nothing: a render draws over the
    // image before it.
    form.DXPaintBox1->setWidth(kImageSize);
    form.DXPaintBox1->setHeight(kImageSize);
    FractalBitmap->setWidth(kImageSize);
    FractalBitmap->setHeight(kImageSize);

    const View view = readView(form);
    MaxIter = view.maxIter;
    // Only a view that could be read is one to come back to: texts that are
    // not numbers would only bring their message back.
    form.recordView();
    RenderPass pass(form, view);
    for (int x = 0; x < kImageSize; ++x)
        if (!pass.drawColumn(x) || !pass.afterColumn(x))
            return;

    // The last column reaches the display only with this copy.
    FractalBitmap->setWidth(kImageSize);
    FractalBitmap->setHeight(kImageSize);
    const QRect whole(0, 0, kImageSize, kImageSize);
    form.DXPaintBox1->copyRect(whole, *FractalBitmap, whole);
    Rendering = false;
}
