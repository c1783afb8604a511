#pragma once

#include "FileDialog.h"
#include "ViewHistory.h"
#include "ui_Unit1.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>

class Bitmap;
class RenderWorkers;

// The main window. Its fields are the model: every command reads the view
// from them afresh.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QTimer *Timer1;
    FileDialog SavePictureDialog1{FileDialog::Mode::Save};
    FileDialog SaveDialog1{FileDialog::Mode::Save};
    FileDialog OpenDialog1{FileDialog::Mode::Open};

    void FormCreate();
    void Timer1Timer();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void PaintBox1MouseMove(int X, int Y);
    void PaintBox1Paint();
    void PaintBox1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();

    // The views rendered so far: back and forward put an entry's texts and
    // limit into the fields and render it as the draw button does. At
    // either end of the history they do nothing.
    void goBack();
    void goForward();
    // Called by DrawFractal once it has read the view in the fields.
    void recordView();

    // Counts a running DrawFractal for as long as it lives; renders nest,
    // one inside another's event processing.
    class RenderScope {
    public:
        explicit RenderScope(TForm1 &form);
        ~RenderScope();
        RenderScope(const RenderScope &) = delete;
        RenderScope &operator=(const RenderScope &) = delete;

    private:
        TForm1 &m_form;
    };

    // DrawFractal calls now running, nested ones included.
    int renderDepth() const { return m_activeRenders; }

    // Closing is for good: the program ends with it, and no render starts
    // after it.
    bool isClosed() const { return m_closed; }

    // Loads the view of a position file into the fields and draws it.
    void loadPosition(const QString &fileName);
    // A position file to show instead of the default view when the
    // start-up timer fires.
    void setStartFile(const QString &fileName) { m_startFile = fileName; }

    // The threads that compute the renders' escape steps, as many as
    // QUELVORA_THREADS says; started by the first render, stopped when the
    // window closes.
    RenderWorkers &renderWorkers();
    bool hasRenderWorkers() const { return m_renderWorkers != nullptr; }
    // Stops and joins them while no render runs; the next render starts
    // them again, as many as QUELVORA_THREADS says then.
    void stopRenderWorkers();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawImageWithSquare(int cx, int cy);
    void writeDefaultCoordinates();
    void showView(const ViewHistory::Entry &view);

    // Rendering cannot tell whether a render runs: a failed render leaves it
    // true, and the draw button clears it while the render it abandons is
    // still on the stack. So the window counts the DrawFractal calls on the
    // stack, and closing abandons renders only when there are any.
    int m_activeRenders = 0;
    bool m_closed = false;

    void showStartFile();
    QString m_startFile;
    ViewHistory m_history;

    std::unique_ptr<RenderWorkers> m_renderWorkers;
};

// Renders the view in the fields into FractalBitmap, column by column,
// showing it as it grows and processing events along the way.
void DrawFractal();

// Shared state of the main window's handlers and the renderer.
extern TForm1 *Form1;
extern std::unique_ptr<Bitmap> FractalBitmap;
// True while a render runs, and after one that failed until the draw
// button clears it; a render that finds it cleared is abandoned.
extern bool Rendering;
// The limit last taken from SpinEdit1. It may change under a running render
// only while that render processes events: the defaults command rewrites it,
// and a nested render sets it at its start (one that then fails leaves its
// limit to the render around it). The render uses the new value from the
// pixel in progress on.
extern std::int32_t MaxIter;
// The pointer's last position over the image, also recorded during a render.
extern std::int32_t MouseX;
extern std::int32_t MouseY;
