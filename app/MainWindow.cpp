#include "MainWindow.h"

#include "AboutBox.h"
#include "AccessibleNames.h"
#include "KeyboardShortcuts.h"
#include "StartView.h"

#include "AccessibleControls.h"
#include "ErrorHandler.h"
#include "FileDrop.h"
#include "FocusFrame.h"
#include "FocusedButton.h"
#include "FormFont.h"
#include "IniFile.h"
#include "NavigationInput.h"
#include "PictureFileWriter.h"
#include "PictureFormats.h"
#include "PositionFileReader.h"
#include "ScreenCentring.h"
#include "SingleLineValidator.h"
#include "base/ImageGeometry.h"
#include "colour/RuntimeRandom.h"
#include "files/PositionFile.h"
#include "numeric/Add32.h"
#include "view/DeepZoom.h"
#include "view/ZoomSquare.h"

#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// The limit at start-up and after the defaults command.
constexpr std::int32_t kDefaultLimit = StartView::kLimit;
// What each zoom adds to the limit.
constexpr std::int32_t kZoomLimitStep = 10;
// The fixed client area: the image and the controls beside it.
constexpr QSize kClientSize(805, 602);
// From the window's creation to the first render.
constexpr int kStartupDelayMs = 100;
const QString kTextCutMessage =
    QStringLiteral("Text byl zkrácen: pole pojme nejvýše %1 znaků.").arg(kMaxCoordinateLength);
// Random scheme indices are 0 to 3, one of the four candidate bytes each.
constexpr std::uint32_t kChannelChoices = 4;

QString qText(const std::string &text)
{
    return QString::fromStdString(text);
}

QString defaultCoordinateText(ViewFields::Coordinate field)
{
    return StartView::coordinateText(field);
}

// A paste longer than a field takes was cut: say so beside the field.
void showTextCut(QLineEdit *field)
{
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), kTextCutMessage, field);
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::MainWindow>())
{
    AccessibleControls::install();
    setFont(formFont());
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
    ScreenCentring::install(this);

    // Captions take the width they need, as labels that size themselves do.
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
    writeDefaultCoordinates();
    for (QLineEdit *field : coordinateFields())
        SingleLineValidator::install(field, kMaxCoordinateLength, [field] { showTextCut(field); });

    m_renderer = std::make_unique<WindowRenderer>(*m_ui->displaySurface, *m_ui->imageOverlay);
    m_renderer->viewAccepted = [this](const ParsedView &view) {
        m_history.record({view.fields.coordinates, view.fields.limit});
    };
    m_renderer->viewRefused = [this] { m_history.refuse(); };

    startupTimer = new QTimer(this);
    startupTimer->setObjectName(QStringLiteral("startupTimer"));
    startupTimer->setInterval(kStartupDelayMs);

    savePictureDialog.setFilter(PictureFormats::dialogFilter());
    savePictureDialog.setDefaultExt(PictureFormats::dialogDefault().suffix);
    savePictureDialog.setPicturePreview(true);
    for (FileDialog *dialog : {&savePositionDialog, &loadPositionDialog}) {
        dialog->setFilter(QStringLiteral("Pozice výřezu (*.pos)"));
        dialog->setDefaultExt(QStringLiteral("pos"));
    }
    loadPositionDialog.setFileMustExist(true);

    connectGuarded(startupTimer, &QTimer::timeout, this, &MainWindow::startupTimerFired);
    connectGuarded(m_ui->drawButton, &QPushButton::clicked, this, &MainWindow::drawClicked);
    connectGuarded(m_ui->defaultsButton, &QPushButton::clicked, this, &MainWindow::defaultsClicked);
    connectGuarded(m_ui->randomSchemeButton, &QPushButton::clicked, this, &MainWindow::randomSchemeClicked);
    connectGuarded(m_ui->savePictureButton, &QPushButton::clicked, this, &MainWindow::savePictureClicked);
    connectGuarded(m_ui->aboutButton, &QPushButton::clicked, this, &MainWindow::aboutClicked);
    connectGuarded(m_ui->savePositionButton, &QPushButton::clicked, this, &MainWindow::savePositionClicked);
    connectGuarded(m_ui->loadPositionButton, &QPushButton::clicked, this, &MainWindow::loadPositionClicked);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::mouseMoved, this, &MainWindow::pointerMoved);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::clicked, this, &MainWindow::imageClicked);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::paintRequested, this, &MainWindow::imagePaintRequested);
    // A position file dropped from a file manager loads as the load button would.
    connectGuarded(new FileDrop(this, QStringLiteral("pos")), &FileDrop::dropped, this,
                   &MainWindow::loadPosition);

    m_ui->imageOverlay->setToolTip(QStringLiteral("Klepnutím přiblížíte, pravým tlačítkem se vrátíte zpět"));
    m_ui->imageOverlay->setToolTipWanted([this] { return !m_renderer->isRunning(); });
    auto *navigation = new NavigationInput(this);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::rightClicked, this, &MainWindow::goBack);
    connectGuarded(navigation, &NavigationInput::back, this, &MainWindow::goBack);
    connectGuarded(navigation, &NavigationInput::forward, this, &MainWindow::goForward);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::stepKeyPressed, this, &MainWindow::squareStepped);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::homeKeyPressed, this, &MainWindow::squareCentred);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::activateKeyPressed, this, &MainWindow::imageClicked);
    connectGuarded(m_ui->imageOverlay, &ImageOverlay::backspacePressed, this, &MainWindow::goBack);
    new FocusFrame(m_ui->imageOverlay);
    // The focus starts where the tab chain begins. The chain is a ring, and
    // left alone the toolkit would enter it at the picture, the first of its
    // controls created (right after the image it lies on).
    m_ui->defaultsButton->setFocus(Qt::OtherFocusReason);
    KeyboardShortcuts::install(*this, {.savePosition = [this] { savePositionClicked(); },
                                       .loadPosition = [this] { loadPositionClicked(); },
                                       .savePicture = [this] { savePictureClicked(); },
                                       .draw = [this] { drawClicked(); },
                                       .about = [this] { aboutClicked(); },
                                       .quit = [this] { quitPressed(); }});
    AccessibleNames::install(*m_ui);

    guarded([this] { prepareFirstRender(); });
}

MainWindow::~MainWindow() = default;

std::array<QLineEdit *, ViewFields::kCoordinateCount> MainWindow::coordinateFields() const
{
    return {m_ui->leftField, m_ui->rightField, m_ui->topField, m_ui->bottomField};
}

std::array<SpinEdit *, ViewFields::kChannelCount> MainWindow::channelFields() const
{
    return {m_ui->redField, m_ui->greenField, m_ui->blueField};
}

ViewFields MainWindow::viewFields() const
{
    ViewFields view;
    const auto coordinates = coordinateFields();
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        view.coordinates[i] = coordinates[i]->text().toStdString();
    view.limit = m_ui->limitField->value();
    const auto channels = channelFields();
    for (std::size_t i = 0; i < channels.size(); ++i)
        view.scheme[i] = channels[i]->value();
    return view;
}

void MainWindow::setViewFields(const ViewFields &view)
{
    const auto coordinates = coordinateFields();
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        coordinates[i]->setText(qText(view.coordinates[i]));
    m_ui->limitField->setValue(view.limit);
    const auto channels = channelFields();
    for (std::size_t i = 0; i < channels.size(); ++i)
        channels[i]->setValue(view.scheme[i]);
}

void MainWindow::writeDefaultCoordinates()
{
    m_ui->leftField->setText(defaultCoordinateText(ViewFields::kLeft));
    m_ui->rightField->setText(defaultCoordinateText(ViewFields::kRight));
    m_ui->topField->setText(defaultCoordinateText(ViewFields::kTop));
    m_ui->bottomField->setText(defaultCoordinateText(ViewFields::kBottom));
}

void MainWindow::prepareFirstRender()
{
    m_ui->limitField->setValue(kDefaultLimit);
    m_renderer->setLimit(m_ui->limitField->value());
    startupTimer->start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Nothing of a render is kept on closing, so none is finished: the
    // render in progress, and any nested in it, is abandoned as the draw
    // button abandons one, and no render starts any more. The event loop
    // then ends as soon as the renders have returned.
    startupTimer->stop();
    m_renderer->close();
    event->accept();
}

bool MainWindow::isViewField(const QWidget *widget) const
{
    // A spin field's focus is in its edit.
    if (widget && qobject_cast<SpinEdit *>(widget->parentWidget()))
        widget = widget->parentWidget();
    const auto coordinates = coordinateFields();
    const auto channels = channelFields();
    return widget &&
           (widget == m_ui->limitField || std::ranges::find(coordinates, widget) != coordinates.end() ||
            std::ranges::find(channels, widget) != channels.end());
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused control left alone; edits and spin fields leave
    // Enter, which draws from a field as the draw button does.
    if (FocusedButton::isEnterKey(*event)) {
        if (FocusedButton::click(*this)) {
            event->accept();
            return;
        }
        if (isViewField(focusWidget())) {
            event->accept();
            guarded([this] { drawClicked(); });
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::render()
{
    m_renderer->render(viewFields());
}

void MainWindow::startupTimerFired()
{
    startupTimer->stop();
    if (!m_startFile.isEmpty()) {
        showStartFile(std::exchange(m_startFile, QString()));
        return;
    }
    render();
}

// The position file named on the command line takes the place of the first
// view. When it cannot be read or its view cannot be drawn, the error is
// shown as for the load button, and the view the program starts with is
// drawn instead, so that the window never opens on a half-loaded view.
void MainWindow::showStartFile(const QString &fileName)
{
    const ViewFields startView = viewFields();
    bool shown = false;
    guarded([&] {
        loadPosition(fileName);
        shown = true;
    });
    if (shown)
        return;
    setViewFields(startView);
    render();
}

void MainWindow::drawClicked()
{
    m_renderer->abandon();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    render();
}

void MainWindow::defaultsClicked()
{
    writeDefaultCoordinates();
    m_ui->limitField->setValue(kDefaultLimit);
    m_renderer->setLimit(m_ui->limitField->value());
}

void MainWindow::randomSchemeClicked()
{
    RuntimeRandom &random = RuntimeRandom::instance();
    for (SpinEdit *channel : channelFields())
        channel->setValue(random.next(kChannelChoices));
}

void MainWindow::drawImageWithSquare(QPoint centre)
{
    m_ui->displaySurface->drawBitmap(QPoint(0, 0), m_renderer->picture());
    m_ui->displaySurface->frameRect(
        QRect(centre.x() - kHalfSquare, centre.y() - kHalfSquare, kSquareSide, kSquareSide));
}

void MainWindow::pointerMoved(int x, int y)
{
    m_pointer = QPoint(x, y);
    if (m_renderer->isBusy())
        return;
    drawImageWithSquare(m_pointer);
}

void MainWindow::squareStepped(int dx, int dy)
{
    pointerMoved(std::clamp(m_pointer.x() + dx, 0, kImageSize - 1),
                 std::clamp(m_pointer.y() + dy, 0, kImageSize - 1));
}

void MainWindow::squareCentred()
{
    pointerMoved(kImageSize / 2, kImageSize / 2);
}

void MainWindow::imagePaintRequested()
{
    if (m_renderer->isBusy())
        return;
    drawImageWithSquare(m_pointer);
}

void MainWindow::imageClicked()
{
    if (m_renderer->isBusy())
        return;
    const ZoomedView zoomed = zoomView(parseView(viewFields()), m_pointer.x(), m_pointer.y());
    m_ui->leftField->setText(qText(zoomed.left));
    m_ui->rightField->setText(qText(zoomed.right));
    m_ui->topField->setText(qText(zoomed.top));
    m_ui->bottomField->setText(qText(zoomed.bottom));

    m_ui->limitField->setValue(add32(m_ui->limitField->value(), kZoomLimitStep));
    m_renderer->setLimit(m_ui->limitField->value());
    render();
}

void MainWindow::savePictureClicked()
{
    if (!savePictureDialog.execute(this))
        return;
    // A name ending in .png asks for PNG; every other name gets a bitmap.
    const QString &fileName = savePictureDialog.fileName();
    PictureFileWriter::save(m_renderer->picture().image(), fileName, PictureFormats::forSavedName(fileName));
}

void MainWindow::quitPressed()
{
    close();
}

void MainWindow::aboutClicked()
{
    if (m_aboutBox)
        m_aboutBox->exec();
}

void MainWindow::goBack()
{
    if (const auto view = m_history.back())
        showView(*view);
}

void MainWindow::goForward()
{
    if (const auto view = m_history.forward())
        showView(*view);
}

void MainWindow::showView(const ViewHistory::Entry &view)
{
    const auto coordinates = coordinateFields();
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        coordinates[i]->setText(qText(view.texts[i]));
    m_ui->limitField->setValue(view.limit);
    // Its render records the entry again, which, being the current one,
    // leaves the history as it is.
    drawClicked();
}

void MainWindow::savePositionClicked()
{
    if (!savePositionDialog.execute(this))
        return;
    IniFile file(savePositionDialog.fileName(), IniFile::Access::Update);
    const QString section = qText(std::string(PositionFile::kSection));
    for (const auto &[key, value] : PositionFile::entriesOf(viewFields()))
        file.writeString(section, qText(std::string(key)), qText(value));
    file.updateFile();
}

void MainWindow::loadPositionClicked()
{
    if (!loadPositionDialog.execute(this))
        return;
    loadPosition(loadPositionDialog.fileName());
}

void MainWindow::loadPosition(const QString &fileName)
{
    const PositionFile::Contents contents = readPositionFile(fileName, viewFields().coordinates);
    const auto coordinates = coordinateFields();
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        coordinates[i]->setText(qText(contents.coordinates[i]));
    if (contents.limit)
        m_ui->limitField->setValue(*contents.limit);
    const auto channels = channelFields();
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (contents.scheme[i])
            channels[i]->setValue(*contents.scheme[i]);
    render();
}
