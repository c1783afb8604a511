#pragma once

#include "FileDialog.h"
#include "ui_Unit1.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>

class Bitmap;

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

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawImageWithSquare(int cx, int cy);
    void writeDefaultCoordinates();
};

// Renders the view in the fields into FractalBitmap, column by column,
// showing it as it grows and processing events along the way.
void DrawFractal();

// Shared state of the main window's handlers and the renderer.
extern TForm1 *Form1;
extern std::unique_ptr<Bitmap> FractalBitmap;
extern bool Rendering;
extern std::int32_t MaxIter;
extern std::int32_t MouseX;
extern std::int32_t MouseY;
