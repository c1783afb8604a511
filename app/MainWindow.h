#pragma once

#include "FileDialog.h"
#include "WindowRenderer.h"
#include "view/ViewFields.h"
#include "view/ViewHistory.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class AboutBox;
class QLineEdit;
class RenderWorkers;
class SpinEdit;

namespace Ui {
class MainWindow;
}

// The main window: the image on the left, the controls on the right. Its
// fields are the model: every command reads the view from them afresh.
//
// The window, in screen order (its form, MainWindow.ui, is its own: tests
// find the controls by these object names):
//   displaySurface     the 600 x 600 image; all drawing goes onto it
//   imageOverlay       transparent input layer above it: pointer, clicks, paint,
//                      and the keys of the picture once Tab has focused it
//                      (last in the tab chain, after aboutButton, so that
//                      Shift+Tab from defaultsButton, which has the focus
//                      at start-up, reaches it); a FocusFrame around the
//                      image shows that focus. To screen readers it is the
//                      picture, described in words (PictureDescription.h)
//   viewGroup          "Souřadnice výřezu"
//     leftField        real part of the left edge    (leftCaption)
//     rightField       real part of the right edge   (rightCaption)
//     topField         imaginary part of the top edge    (topCaption)
//     bottomField      imaginary part of the bottom edge (bottomCaption)
//     savePositionButton, loadPositionButton
//   limitField         iteration limit (limitCaption)
//   colourGroup        "Barevné schéma"
//     redField, greenField, blueField   scheme indices 0 to 3, with
//                      redSwatch.., redCaption.., redRange..
//     randomSchemeButton
//   defaultsButton, savePictureButton, drawButton, aboutButton
// Screen readers' names for the controls: AccessibleNames.h.
// And, not on screen: startupTimer (the first render), the three file
// dialogs, the render front-end (WindowRenderer.h) and the history of views.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QTimer *startupTimer;
    FileDialog savePictureDialog{FileDialog::Mode::Save};
    FileDialog savePositionDialog{FileDialog::Mode::Save};
    FileDialog loadPositionDialog{FileDialog::Mode::Open};

    // The About box the about button shows; none until set.
    void setAboutBox(AboutBox *box) { m_aboutBox = box; }
    AboutBox *aboutBox() const { return m_aboutBox; }

    // Handlers.
    void startupTimerFired();
    void drawClicked();
    void defaultsClicked();
    void randomSchemeClicked();
    void pointerMoved(int x, int y);
    void imagePaintRequested();
    void imageClicked();
    void savePictureClicked();
    void aboutClicked();
    void savePositionClicked();
    void loadPositionClicked();
    // Ctrl+Q: closes the window, as its close button does.
    void quitPressed();
    // The picture's keys move the square the pointer moves: by the step,
    // kept within the image, or to its centre.
    void squareStepped(int dx, int dy);
    void squareCentred();

    // The views rendered so far: back and forward put an entry's texts and
    // limit into the fields and render it as the draw button does. At
    // either end of the history they do nothing.
    void goBack();
    void goForward();
    // The eight fields, read and written together.
    ViewFields viewFields() const;
    void setViewFields(const ViewFields &view);

    // Loads the view of a position file into the fields and draws it.
    void loadPosition(const QString &fileName);
    // A position file to show instead of the default view when the
    // start-up timer fires.
    void setStartFile(const QString &fileName) { m_startFile = fileName; }

    // Renders the view in the fields, as the start-up, the zoom and a
    // loaded position do (WindowRenderer::render).
    void render();

    // The render front-end's state, for whoever watches the window.
    const Bitmap &picture() const { return m_renderer->picture(); }
    bool isRendering() const { return m_renderer->isBusy(); }
    bool isRenderRunning() const { return m_renderer->isRunning(); }
    // Renders running now, nested ones included.
    int renderDepth() const { return m_renderer->depth(); }
    std::int32_t renderLimit() const { return m_renderer->limit(); }
    // The deep work kept for the views drawn again.
    const DeepWorkCache &deepWork() const { return m_renderer->deepWork(); }
    // Clears the busy flag as the draw button does before it renders.
    void abandonRender() { m_renderer->abandon(); }

    // The pointer's last position over the image, in image pixels, also
    // recorded during a render: the centre of the selection square. The
    // picture's keys move it too; the last move wins.
    QPoint pointer() const { return m_pointer; }

    // Closing is for good: the program ends with it, and no render starts
    // after it.
    bool isClosed() const { return m_renderer->isClosed(); }

    // The threads that compute the renders' escape steps (WindowRenderer).
    RenderWorkers &renderWorkers() { return m_renderer->workers(); }
    bool hasRenderWorkers() const { return m_renderer->hasWorkers(); }
    void stopRenderWorkers() { m_renderer->stopWorkers(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void prepareFirstRender();
    void drawImageWithSquare(QPoint centre);
    void writeDefaultCoordinates();
    void showView(const ViewHistory::Entry &view);
    void showStartFile(const QString &fileName);
    bool isViewField(const QWidget *widget) const;

    // The view's fields, in the order of ViewFields.
    std::array<QLineEdit *, ViewFields::kCoordinateCount> coordinateFields() const;
    std::array<SpinEdit *, ViewFields::kChannelCount> channelFields() const;

    std::unique_ptr<Ui::MainWindow> m_ui;
    // Made once the form exists.
    std::unique_ptr<WindowRenderer> m_renderer;
    QPoint m_pointer;

    QString m_startFile;
    ViewHistory m_history;
    AboutBox *m_aboutBox = nullptr;
};
