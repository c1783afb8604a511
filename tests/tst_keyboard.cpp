// The main window's keys, pressed through the window: the picture's keys,
// Enter in the fields, the shortcuts that work wherever the focus is, and
// Esc in the dialogs they open.
#include "AboutBox.h"
#include "Bitmap.h"
#include "KeyboardShortcuts.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"

#include <QFileDialog>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <optional>
#include <set>

namespace {

// Left, right, top and bottom, in the order textsOf() returns them. They are compared as texts, so
// the comma and the number of digits count too.
const QStringList kDefaultTexts{"-2", "0,5", "-1,25", "1,25"};
// The zoom into the square at the centre, as a click there gives it.
const QStringList kCentreZoomTexts{"-0,954166666666667", "-0,545833333333333", "-0,204166666666667",
                                   "0,204166666666667"};
// A view the fields hold but that is not drawn yet.
const QStringList kOtherTexts{"-1", "0", "-0,5", "0,5"};
// Differs from the 30 of the start and the 40 after one zoom, so a picture drawn with a stale
// limit does not pass for the right one.
constexpr int kOtherLimit = 50;

// The order here has to stay that of the text constants, which are compared with the result as
// whole lists.
QStringList textsOf(const MainWindow &form)
{
    const WindowControls ui(form);
    return {ui.leftField->text(), ui.rightField->text(), ui.topField->text(), ui.bottomField->text()};
}

// Extended precision, as the reference picture is computed from these values and has to match
// pixel for pixel.
long double valueOf(const QLineEdit *edit)
{
    return NumberText::parse(edit->text().toStdString(), decimalSeparator()).value();
}

// Reads the fields as they are at the moment of the call. Called after a key, it gives the view
// the picture must show if the key drew it.
ReferenceView viewOf(const MainWindow &form)
{
    const WindowControls ui(form);
    return {valueOf(ui.leftField), valueOf(ui.rightField), valueOf(ui.topField), valueOf(ui.bottomField),
            ui.limitField->value()};
}

// The image with the white selection square around centre, clipped.
QImage withSquare(QImage image, QPoint centre)
{
    const QRgb white = qRgb(255, 255, 255);
    // Skips points off the image, as a centre near an edge puts some sides outside: around (0,
    // 300) the left side would be at x = -49.
    auto put = [&](int x, int y) {
        if (image.rect().contains(x, y))
            image.setPixel(x, y, white);
    };
    // The sides run from -49 to 48, which is 98 pixels. Around 300 that is 251 to 348, and the
    // zoom covers the same pixels: in the start view, 2.5 wide over 600 pixels, the left edge
    // becomes -2 + 251 * 2.5 / 600 = -0.954166..., the first of kCentreZoomTexts.
    for (int d = -49; d <= 48; ++d) {
        put(centre.x() + d, centre.y() - 49);
        put(centre.x() + d, centre.y() + 48);
        put(centre.x() - 49, centre.y() + d);
        put(centre.x() + 48, centre.y() + d);
    }
    return image;
}

// Moves the pointer over the image to p. The toolkit drops a move to where
// the pointer already is, as it may be from the test before.
void movePointer(MainWindow &form, QPoint p)
{
    const WindowControls ui(form);
    // Goes one pixel aside first, so that the second move is a real one. In the last column the
    // detour is to the left, since x = 600 would be off the image.
    QTest::mouseMove(ui.imageOverlay, p.x() < 599 ? p + QPoint(1, 0) : p - QPoint(1, 0));
    QTest::mouseMove(ui.imageOverlay, p);
}

QImage canvasImage(const MainWindow &form)
{
    const WindowControls ui(form);
    // Only the image's own 600 by 600 pixels, so that the result can be compared with withSquare()
    // of the bitmap.
    return ui.displaySurface->canvas().copy(0, 0, 600, 600);
}

// The control that takes the focus for a name: a spin field's edit.
QWidget *focusTarget(MainWindow &form, const QString &name)
{
    // An unknown name gives null here and passes through the cast as null; the caller checks for
    // it.
    QWidget *control = form.findChild<QWidget *>(name);
    if (auto *spin = qobject_cast<SpinEdit *>(control))
        return spin->lineEdit();
    return control;
}

// Which dialog is up: "about", or a file dialog's mode and filters.
QString dialogName(QWidget *dialog)
{
    // The texts returned are the ones the outcome column of keysThroughTheWindow_data() holds. A
    // file dialog gives, for example, "save Bitmaps (*.bmp);Obrázky PNG (*.png)", so a wrong mode
    // or filter fails the comparison as well.
    if (qobject_cast<AboutBox *>(dialog))
        return QStringLiteral("about");
    if (auto *files = qobject_cast<QFileDialog *>(dialog))
        return (files->acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("save ")
                                                               : QStringLiteral("open ")) +
               files->nameFilters().join(u';');
    return QStringLiteral("<unknown dialog>");
}

// Presses Esc in the dialog, through its window; says whether that closed
// it. A dialog Esc left open is closed with Enter on its focused OK, as in
// the About box, or else as the title bar closes it, so that the test goes on.
bool escapeCloses(QWidget *dialog)
{
    if (!QTest::qWaitForWindowActive(dialog->windowHandle()))
        return false;
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    // Kept before the fallback below closes the dialog, which would otherwise make every dialog
    // look closed by Esc.
    const bool closed = !dialog->isVisible();
    if (!closed) {
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        if (dialog->isVisible())
            dialog->close();
    }
    return closed;
}

// Each help line begins with its keys, separated by commas.
std::set<QString> keysInHelp()
{
    // Lines without the two-space indent are skipped. The keys are taken from the first 24
    // characters, so the help text must keep its descriptions out of that column; "  Alt+Left,
    // Alt+Right" there gives two entries.
    std::set<QString> keys;
    for (const QString &line : KeyboardShortcuts::helpText().split(u'\n'))
        if (line.startsWith(QStringLiteral("  ")))
            for (const QString &key : line.left(24).trimmed().split(QStringLiteral(", ")))
                keys.insert(key);
    return keys;
}

} // namespace

// Each test opens a main window of its own and sends keys to the window, not to a control, so that
// focus and shortcuts decide who receives them. The outcome is read back from the selection
// position, the field texts, the limit and the pixels. Pictures are checked against a separately
// computed reference or against the picture a mouse click gives.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before every test function and every data row. The expected texts are
    // written with a decimal comma, so the separator must not depend on the system's locale.
    void init() { setDecimalSeparator(","); }

    void keysThroughTheWindow_data();
    void keysThroughTheWindow();
    void keyZoomIsTheClickZoom_data();
    void keyZoomIsTheClickZoom();
    void pictureKeysDuringARenderOnlyMoveThePosition();
    void tabChainFromTheStart_data();
    void tabChainFromTheStart();
    void focusFrameLeavesTheImageAlone();
    void everyShortcutIsInTheHelp();
};

// The rows come in groups: keys that move the position, keys that zoom or go back, Enter in the
// controls, and window-wide shortcuts. Each row gives the starting state, the key and everything
// that may differ afterwards; keysThroughTheWindow() checks that the rest stayed as it was.
void KeyboardTest::keysThroughTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    // Keys and modifiers travel as plain ints and are cast back before use. A row must stream
    // exactly the column's type, hence the int(...) around the keys.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // "zoomed": after a click at the centre; "other view": kOtherTexts and
    // kOtherLimit in the fields, not drawn.
    QTest::addColumn<QString>("before");
    // Where the mouse puts the position before the key, and where the position must be after it.
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("square");
    // "nothing", "render", "closed", or the dialog that opens: Esc cancels a
    // file dialog and leaves the About box up.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("texts"); // empty: as they were
    QTest::addColumn<int>("limit");         // 0: as it was

    const QString picture = QStringLiteral("imageOverlay");
    const QPoint centre(300, 300);
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // A row for a key on the picture that may change the position and nothing else: no drawing,
    // and texts and limit as they were.
    auto move = [&](const char *name, int key, int modifiers, QPoint from, QPoint to) {
        QTest::newRow(name) << picture << key << modifiers << QString() << from << to << "nothing"
                            << QStringList() << 0;
    };
    move("Right", Qt::Key_Right, none, centre, {301, 300});
    move("Left", Qt::Key_Left, none, centre, {299, 300});
    move("Up", Qt::Key_Up, none, centre, {300, 299});
    move("Down", Qt::Key_Down, none, centre, {300, 301});
    // With Shift a step is ten pixels instead of one.
    move("Shift+Right", Qt::Key_Right, shift, centre, {310, 300});
    move("Shift+Left", Qt::Key_Left, shift, centre, {290, 300});
    move("Shift+Up", Qt::Key_Up, shift, centre, {300, 290});
    move("Shift+Down", Qt::Key_Down, shift, centre, {300, 310});
    // Arrow keys on the keypad arrive with this modifier set, which must not stop them from moving
    // the position.
    move("keypad Left", Qt::Key_Left, Qt::KeypadModifier, centre, {299, 300});
    move("Left at the left edge", Qt::Key_Left, none, {0, 300}, {0, 300});
    // A step that would leave the image stops at its edge: 5 - 10 gives 0, and in the next row 595
    // + 10 gives 599.
    move("Shift+Left near the left edge", Qt::Key_Left, shift, {5, 300}, {0, 300});
    move("Shift+Right near the right edge", Qt::Key_Right, shift, {595, 300}, {599, 300});
    move("Down at the bottom edge", Qt::Key_Down, none, {300, 599}, {300, 599});
    move("Shift+Up near the top edge", Qt::Key_Up, shift, {40, 3}, {40, 0});
    move("Home", Qt::Key_Home, none, {17, 560}, centre);
    move("Ctrl+Right is no step", Qt::Key_Right, ctrl, centre, centre);
    // A fresh window has no earlier view, so the key must neither draw nor alter the fields.
    move("Backspace at the start of the history", Qt::Key_Backspace, none, centre, centre);

    // All three must give the view of a click at the centre, with the limit raised from 30 to 40.
    for (const auto &[name, key] :
         {std::pair{"Enter zooms", Qt::Key_Return}, std::pair{"keypad Enter zooms", Qt::Key_Enter},
          std::pair{"Space zooms", Qt::Key_Space}})
        QTest::newRow(name) << picture << int(key) << none << QString() << centre << centre << "render"
                            << kCentreZoomTexts << 40;
    // Going back restores the limit together with the view: 40 after the click, 30 again after the
    // key.
    QTest::newRow("Backspace goes back") << picture << int(Qt::Key_Backspace) << none << "zoomed" << centre
                                         << centre << "render" << kDefaultTexts << 30;

    // The fields hold a view that is not drawn yet, so the row passes only if the key draws what
    // the fields say, whichever of these controls has the focus.
    for (const auto &[field, key] :
         {std::pair{"leftField", Qt::Key_Return}, std::pair{"bottomField", Qt::Key_Enter},
          std::pair{"limitField", Qt::Key_Return}, std::pair{"redField", Qt::Key_Return},
          std::pair{"blueField", Qt::Key_Enter}, std::pair{"drawButton", Qt::Key_Return}})
        QTest::addRow("%s in %s draws", key == Qt::Key_Return ? "Enter" : "keypad Enter", field)
            << field << int(key) << none << "other view" << centre << centre << "render" << kOtherTexts
            << kOtherLimit;

    const QString positions = QStringLiteral("Pozice výřezu (*.pos)");
    // The limit column stays 0 even for a drawing, because the "other view" setup has already put
    // kOtherLimit in the field and the key must leave it there.
    auto shortcut = [&](const char *name, const char *focus, int key, int modifiers, const QString &outcome) {
        QTest::newRow(name) << focus << key << modifiers << "other view" << centre << centre << outcome
                            << (outcome == "render" ? kOtherTexts : QStringList()) << 0;
    };
    shortcut("Ctrl+S in a field", "leftField", Qt::Key_S, ctrl, "save " + positions);
    shortcut("Ctrl+S on the picture", "imageOverlay", Qt::Key_S, ctrl, "save " + positions);
    shortcut("Ctrl+O on the picture", "imageOverlay", Qt::Key_O, ctrl, "open " + positions);
    shortcut("Ctrl+O in a spin field", "greenField", Qt::Key_O, ctrl, "open " + positions);
    shortcut("Ctrl+Shift+S in the limit field", "limitField", Qt::Key_S, ctrl | shift,
             "save Bitmaps (*.bmp);Obrázky PNG (*.png)");
    shortcut("F1 on a button", "defaultsButton", Qt::Key_F1, none, "about");
    shortcut("F1 on the picture", "imageOverlay", Qt::Key_F1, none, "about");
    shortcut("F5 on a button", "savePictureButton", Qt::Key_F5, none, "render");
    shortcut("F5 on the picture", "imageOverlay", Qt::Key_F5, none, "render");
    shortcut("Ctrl+Q in a field", "topField", Qt::Key_Q, ctrl, "closed");
    shortcut("Ctrl+Q on the picture", "imageOverlay", Qt::Key_Q, ctrl, "closed");
}

// Brings the window into the row's starting state, records it, presses the one key and compares.
// Whatever the row does not name is compared with the recorded state.
void KeyboardTest::keysThroughTheWindow()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, before);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, square);
    QFETCH(QString, outcome);
    QFETCH(QStringList, texts);
    QFETCH(int, limit);

    auto form = startMainWindow();
    QVERIFY(form);
    const WindowControls ui(*form);
    // Without an active window no control gets the focus, and the hasFocus() check below would
    // fail.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    if (before == "zoomed") {
        movePointer(*form, QPoint(300, 300));
        QTest::mouseClick(ui.imageOverlay, Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(waitUntilIdle(*form));
        // Makes sure the click has really zoomed, or going back would have nothing to undo.
        QCOMPARE(textsOf(*form), kCentreZoomTexts);
    } else if (before == "other view") {
        setView(*form, kOtherTexts[0], kOtherTexts[1], kOtherTexts[2], kOtherTexts[3], kOtherLimit);
    }
    movePointer(*form, pointer);
    QCOMPARE(form->pointer(), pointer);
    QWidget *target = focusTarget(*form, focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    // Recorded after the setup and just before the key, so that changes made by the setup are not
    // blamed on the key.
    const QStringList textsBefore = textsOf(*form);
    const int limitBefore = ui.limitField->value();
    const QImage imageBefore = bitmapCopy(*form);

    QString shown;
    bool closedByEscape = false;
    // Declared after the two variables its callback writes to, so it is destroyed before them.
    std::optional<ModalDriver> driver;
    const bool opensADialog = outcome != "nothing" && outcome != "render" && outcome != "closed";
    // The driver has to be in place before the key is pressed, as the dialog it must answer comes
    // up in response to that key. Rows that expect no dialog get no driver.
    if (opensADialog)
        driver.emplace([&](QWidget *dialog) {
            shown = dialogName(dialog);
            closedByEscape = escapeCloses(dialog);
        });
    QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(waitUntilIdle(*form));
    if (driver) {
        // The dialog may come up only after keyClick() has returned, so this waits for it.
        QTRY_VERIFY2(driver->fired(), "no dialog came up");
        QCOMPARE(shown, outcome);
        if (outcome == "about")
            QVERIFY2(!closedByEscape, "Esc closed the About box");
        else
            QVERIFY2(closedByEscape, "Esc left the dialog open");
    } else {
        // With no driver to report it, an unexpected dialog has to be looked for here.
        QVERIFY2(!QApplication::activeModalWidget(), "a dialog is up");
    }

    QCOMPARE(form->isClosed(), outcome == "closed");
    QCOMPARE(form->isVisible(), outcome != "closed");
    QCOMPARE(form->pointer(), square);
    // An empty list and, on the next line, a limit of 0 stand for "unchanged" and are replaced by
    // the recorded state.
    QCOMPARE(textsOf(*form), texts.isEmpty() ? textsBefore : texts);
    QCOMPARE(ui.limitField->value(), limit == 0 ? limitBefore : limit);
    if (outcome == "render") {
        QCOMPARE(form->renderLimit(), ui.limitField->value());
        // (-1, -1) means that no pixel differs from the reference for the view now in the fields.
        QCOMPARE(firstDifference(bitmapCopy(*form), viewOf(*form)), QPoint(-1, -1));
    } else {
        // The bitmap itself never carries the selection square; only the canvas shows it. So a
        // move leaves the bitmap alone, and the canvas must equal the old bitmap with the square
        // at the new position.
        QCOMPARE(bitmapCopy(*form), imageBefore);
        if (outcome != "closed")
            QCOMPARE(canvasImage(*form), withSquare(imageBefore, square));
    }
}

void KeyboardTest::keyZoomIsTheClickZoom_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Zooms once by mouse and once by keyboard at the same point, in two fresh windows, and wants
// equal texts, limit and pixels. The point is off the centre, so a key that zoomed into the middle
// regardless of the position would be noticed.
void KeyboardTest::keyZoomIsTheClickZoom()
{
    QFETCH(int, key);
    QStringList clickTexts;
    int clickLimit = 0;
    QImage clickImage;
    {
        // The inner scope closes the first window before the second one starts, so only one is
        // there to take the keys.
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        movePointer(*form, QPoint(330, 300));
        QTest::mouseClick(ui.imageOverlay, Qt::LeftButton, {}, QPoint(330, 300));
        QVERIFY(waitUntilIdle(*form));
        clickTexts = textsOf(*form);
        clickLimit = ui.limitField->value();
        clickImage = bitmapCopy(*form);
    }
    // Shows that the click did zoom; otherwise two windows that both did nothing would agree.
    QCOMPARE(clickLimit, 40);

    auto form = startMainWindow();
    QVERIFY(form);
    const WindowControls ui(*form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // One back from the start, as a user gets there.
    QTest::keyClick(form->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(ui.imageOverlay->hasFocus());
    // Home gives a known start wherever the mouse was: 300, then three steps of 10, makes 330.
    QTest::keyClick(form->windowHandle(), Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(form->windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(form->pointer(), QPoint(330, 300));
    QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key));
    QVERIFY(waitUntilIdle(*form));
    QCOMPARE(textsOf(*form), clickTexts);
    QCOMPARE(ui.limitField->value(), clickLimit);
    QCOMPARE(form->renderLimit(), clickLimit);
    QCOMPARE(bitmapCopy(*form), clickImage);
}

// Presses keys while a picture is being drawn. Home and Right must still move the position, to
// (300, 300) and then (301, 300), but Enter and Space must not zoom, and the canvas must not
// change under the keys.
void KeyboardTest::pictureKeysDuringARenderOnlyMoveThePosition()
{
    auto form = startMainWindow();
    QVERIFY(form);
    const WindowControls ui(*form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    ui.imageOverlay->setFocus(Qt::TabFocusReason);
    movePointer(*form, QPoint(100, 100));
    QImage canvasBefore, canvasAfter;
    QStringList textsAfter;
    // Queued now, this runs as soon as the drawing started below handles events. If it did not run
    // during that call, the position would still be (100, 100) and the first comparison would
    // fail.
    QTimer::singleShot(0, form.get(), [&] {
        canvasBefore = ui.displaySurface->canvas().copy();
        for (Qt::Key key : {Qt::Key_Home, Qt::Key_Right, Qt::Key_Return, Qt::Key_Space})
            QTest::keyClick(form->windowHandle(), key);
        // Both copies are taken within this one callback, with only the keys between them, so the
        // progress of the drawing cannot make them differ.
        canvasAfter = ui.displaySurface->canvas().copy();
        textsAfter = textsOf(*form);
    });
    form->startupTimerFired();
    QCOMPARE(form->pointer(), QPoint(301, 300));
    QCOMPARE(canvasAfter, canvasBefore);
    QCOMPARE(textsAfter, kDefaultTexts);
    QCOMPARE(ui.limitField->value(), 30);
    // The drawing that was interrupted by the keys must still end as the complete start view.
    QCOMPARE(firstDifference(bitmapCopy(*form), {-2, 0.5L, -1.25L, 1.25L, 30}), QPoint(-1, -1));
}

void KeyboardTest::tabChainFromTheStart_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("visited");

    // Shift+Tab from the first control goes to the last one and then down to the first again: a
    // chain A, B, C is visited as A, C, B, A. Going forward it is A, B, C, A.
    QStringList backwards{kTabChain.first()};
    for (qsizetype i = kTabChain.size() - 1; i >= 0; --i)
        backwards << kTabChain[i];
    QTest::newRow("Tab") << int(Qt::NoModifier) << kTabChain + QStringList{kTabChain.first()};
    QTest::newRow("Shift+Tab") << int(Qt::ShiftModifier) << backwards;
}

void KeyboardTest::tabChainFromTheStart()
{
    QFETCH(int, modifiers);
    QFETCH(QStringList, visited);

    auto form = startMainWindow();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Begins with the control focused at the start, so the comparison also checks where the focus
    // is before any key.
    QStringList seen{controlWithFocus(*form)};
    // Once round the chain and back to the start.
    for (qsizetype i = 0; i < kTabChain.size(); ++i) {
        QTest::keyClick(form->windowHandle(), Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        seen << controlWithFocus(*form);
    }
    QCOMPARE(seen, visited);
}

// Follows the focus onto the picture and off again. The frame around the image must appear and
// vanish with it, while the image's own pixels change only by the selection square.
void KeyboardTest::focusFrameLeavesTheImageAlone()
{
    auto form = startMainWindow();
    QVERIFY(form);
    const WindowControls ui(*form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), ui.defaultsButton);
    const QImage image = referenceImage({-2, 0.5L, -1.25L, 1.25L, 30});
    const QRgb highlight = form->palette().color(QPalette::Highlight).rgb();
    const QRgb background = form->palette().color(QPalette::Window).rgb();
    // With equal colours the frame could not be told from its absence, and the checks below would
    // prove nothing.
    QVERIFY(highlight != background);

    // The window's image and the frame just outside it.
    auto showsFrame = [&](bool focused, const QImage &expected) {
        // Converted because QImage's == also compares the pixel format.
        const QImage window = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The size is checked first, which also keeps the pixel reads below inside the grabbed
        // image.
        if (window.size() != QSize(805, 602) || window.copy(0, 0, 600, 600) != expected)
            return false;
        // Two pixels right of the image and two below it.
        const QRgb ring = focused ? highlight : background;
        // Each i covers a column pixel and a row pixel at 600 and 601. Running up to 601 takes in
        // the corner where the two strips meet.
        for (int i = 0; i < 602; ++i)
            for (int d : {600, 601})
                if (window.pixel(d, i) != ring || window.pixel(i, d) != ring)
                    return false;
        return true;
    };
    QVERIFY2(showsFrame(false, image), "at the start");

    QTest::keyClick(form->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(ui.imageOverlay->hasFocus());
    QTest::keyClick(form->windowHandle(), Qt::Key_Home);
    const QImage squared = withSquare(image, QPoint(300, 300));
    QVERIFY2(showsFrame(true, squared), "on the picture");

    // Leaving the picture removes the frame but not the square, so the expected image is still the
    // one with the square.
    QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ui.defaultsButton);
    QVERIFY2(showsFrame(false, squared), "after the picture");
}

// Compares the window's QShortcut objects with the help text, then with a fixed list, so adding or
// removing a shortcut means updating that list as well.
void KeyboardTest::everyShortcutIsInTheHelp()
{
    auto form = startMainWindow();
    QVERIFY(form);
    const std::set<QString> listed = keysInHelp();
    QStringList shortcuts;
    for (const QShortcut *shortcut : form->findChildren<QShortcut *>()) {
        QVERIFY(!shortcut->keys().isEmpty());
        // The portable form is the same on every system and in every language, so it can be
        // matched with the help and the list.
        const QString key = shortcut->keys().first().toString(QKeySequence::PortableText);
        shortcuts << key;
        QVERIFY2(listed.count(key), qPrintable(key + " is not in the help"));
    }
    // Sorted, so that the order in which the window creates its shortcuts does not matter.
    shortcuts.sort();
    QCOMPARE(shortcuts, (QStringList{"Alt+Left", "Alt+Right", "Ctrl+O", "Ctrl+Q", "Ctrl+S", "Ctrl+Shift+S",
                                     "F1", "F5"}));
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
