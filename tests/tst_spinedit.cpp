/*
 * Drives a SpinEdit with key, mouse and focus events and checks what its line edit then shows or
 * what value it reads. Most tests come in pairs: the _data method fills a table, and Qt Test runs
 * the method of the same name once for each row, on a newly built widget. The bounds go in before
 * the text or value they apply to, and equal bounds stand for no limits. The decimal separator is
 * global state that outlives a widget, so it is put back between tests. Tests about focus share a
 * fixture whose window must be active before focus can move.
 */
#include "SpinEdit.h"
#include "text/DecimalSeparator.h"

#include <cstdint>
#include <limits>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {
// The rows stream these two into int columns. Qt Test checks the type of streamed data against the
// column, so both have to be the same type as int.
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// A shown, active window holding a spin field and a plain edit that can take
// the focus away from it.
struct FocusFixture {
    // Must stay the first member: the two children are built with its address. As their parent it
    // also deletes them, so the raw pointers need no cleanup.
    QWidget window;
    // Created before the spin field, which puts it earlier in the tab order; tabbingFocusesText
    // relies on Tab going from here to the spin field.
    QLineEdit *other = new QLineEdit(&window);
    SpinEdit *spin = new SpinEdit(&window);

    // Asks for activation but does not wait for it. A test has to call qWaitForWindowActive before
    // it moves the focus.
    FocusFixture()
    {
        other->setGeometry(8, 8, 89, 22);
        spin->setGeometry(8, 40, 89, 22);
        window.show();
        window.activateWindow();
    }
};
} // namespace

class TestSpinEdit : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each data row, so a row of typing that sets "." cannot change how a
    // later test filters its keys.
    void cleanup() { setDecimalSeparator(","); }

    void typing_data();
    void typing();
    void valueReadsText_data();
    void valueReadsText();
    void setValueClamps_data();
    void setValueClamps();
    void stepClamps_data();
    void stepClamps();
    void focusLossClamps_data();
    void focusLossClamps();
    void tabbingFocusesText();
    void buttonsRepeat();
    void buttonsFillGeometry_data();
    void buttonsFillGeometry();
    void changedFollowsText();
};

void TestSpinEdit::typing_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("expected");

    // Builds a list of key clicks without sending them. The rows keep their own list, so a caller
    // may append special keys before storing it.
    auto typed = [](const QString &keys) {
        QTestEventList events;
        events.addKeyClicks(keys);
        return events;
    };
    QTest::newRow("digits") << ","
                            << "" << typed("0123456789") << "0123456789";
    QTest::newRow("letters dropped") << ","
                                     << "" << typed("1a2Zx$ 3") << "123";
    // Signs pass the key filter at any place and in any number; the filter looks at single
    // characters, not at whether the text forms a number.
    QTest::newRow("signs") << ","
                           << "" << typed("+-5-") << "+-5-";
    QTest::newRow("comma separator") << ","
                                     << "" << typed("1,5") << "1,5";
    // The filter follows the current separator: with "," the point is dropped and "1.5" becomes
    // "15".
    QTest::newRow("point dropped with comma") << ","
                                              << "" << typed("1.5") << "15";
    QTest::newRow("point separator") << "."
                                     << "" << typed("1.5") << "1.5";
    QTest::newRow("comma dropped with point") << "."
                                              << "" << typed("1,5") << "15";

    QTestEventList backspace = typed("123");
    backspace.addKeyClick(Qt::Key_Backspace);
    QTest::newRow("backspace") << ","
                               << "" << backspace << "12";

    // Two steps left put the cursor between 1 and 2, Delete removes the 2 and leaves "13", and the
    // 9 goes in at the cursor: "193".
    QTestEventList editing = typed("123");
    editing.addKeyClick(Qt::Key_Left);
    editing.addKeyClick(Qt::Key_Left);
    editing.addKeyClick(Qt::Key_Delete);
    editing.addKeyClicks("9");
    QTest::newRow("cursor keys and delete") << ","
                                            << "" << editing << "193";

    QTestEventList selectAll = typed("123");
    selectAll.addKeyClick(Qt::Key_A, Qt::ControlModifier);
    selectAll.addKeyClicks("7");
    QTest::newRow("select all") << ","
                                << "" << selectAll << "7";

    // Pasting goes round the key filter: the letters and the point stay, though typing them with
    // this separator would drop them.
    QTestEventList paste;
    paste.addKeyClick(Qt::Key_V, Qt::ControlModifier);
    QTest::newRow("paste unfiltered") << ","
                                      << "x1.y" << paste << "x1.y";
    QTest::newRow("paste keeps the first line") << ","
                                                << "12\r\n34\n"
                                                << paste << "12";
    // The cursor stands between 1 and 9. The clipboard is cut at its line break to "2", and the 9
    // behind the cursor must survive the cut: "129".
    QTestEventList pasteInside = typed("19");
    pasteInside.addKeyClick(Qt::Key_Left);
    pasteInside.addKeyClick(Qt::Key_V, Qt::ControlModifier);
    QTest::newRow("paste inside keeps the rest") << ","
                                                 << "2\n[x]" << pasteInside << "129";
}

void TestSpinEdit::typing()
{
    QFETCH(QString, separator);
    QFETCH(QString, clipboard);
    QFETCH(QTestEventList, events);
    QFETCH(QString, expected);

    setDecimalSeparator(separator.toStdString());
    // Set for the rows without a paste too, so that no row sees the clipboard of the one before.
    QGuiApplication::clipboard()->setText(clipboard);
    SpinEdit spin;
    spin.show();
    events.simulate(spin.lineEdit());
    QCOMPARE(spin.lineEdit()->text(), expected);
}

void TestSpinEdit::valueReadsText_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    struct Row {
        const char *text;
        std::int32_t value;
        // Tells a text that reads as the number 0 from one that is no integer, since value is 0
        // for both.
        bool integer;
    };
    // Leading spaces are accepted, trailing ones are not. "$" starts a hexadecimal number: $1F is
    // 16 + 15 = 31. 2147483648 is one past the largest 32-bit value and so counts as no integer,
    // while -2147483648 still fits.
    const Row rows[] = {
        {"12", 12, true},  {" 12", 12, true},        {"12 ", 0, false},
        {"abc", 0, false}, {"", 0, false},           {"$1F", 31, true},
        {"-3", -3, true},  {"2147483648", 0, false}, {"-2147483648", int32Min, true},
    };
    // Reading does not clamp: "12" is expected to read as 12 under 0..3 and under -5..5 as well.
    // Text that is no integer reads as the minimum, so "abc" gives -5 in the last range.
    for (const Row &row : rows) {
        QTest::addRow("0..3 '%s'", row.text) << 0 << 3 << row.text << row.value;
        QTest::addRow("unbounded '%s'", row.text) << 0 << 0 << row.text << row.value;
        // Only a minimum other than 0 shows what non-integer text reads as.
        QTest::addRow("-5..5 '%s'", row.text) << -5 << 5 << row.text << (row.integer ? row.value : -5);
    }
}

void TestSpinEdit::valueReadsText()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, text);
    QFETCH(int, expected);

    SpinEdit spin;
    spin.setMinValue(minimum);
    spin.setMaxValue(maximum);
    // Sets the text directly instead of typing it, because the key filter would drop the letters
    // and "$" that some rows need.
    spin.lineEdit()->setText(text);
    QCOMPARE(spin.value(), expected);
    // Reading the value must not rewrite the text.
    QCOMPARE(spin.lineEdit()->text(), text);
}

void TestSpinEdit::setValueClamps_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("inside") << 0 << 3 << 2 << "2";
    QTest::newRow("above") << 0 << 3 << 4 << "3";
    QTest::newRow("below") << 0 << 3 << -1 << "0";
    QTest::newRow("unbounded zero") << 0 << 0 << 0 << "0";
    QTest::newRow("unbounded negative") << 0 << 0 << -7 << "-7";
    QTest::newRow("unbounded large") << 0 << 0 << int32Max << "2147483647";
    QTest::newRow("unbounded smallest") << 0 << 0 << int32Min << "-2147483648";
    // Equal bounds switch the limits off whatever their value, not just when both are 0: 7 stays 7
    // with 5..5.
    QTest::newRow("equal bounds not zero") << 5 << 5 << 7 << "7";
}

void TestSpinEdit::setValueClamps()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, expected);

    SpinEdit spin;
    spin.setMinValue(minimum);
    spin.setMaxValue(maximum);
    spin.setValue(value);
    QCOMPARE(spin.lineEdit()->text(), expected);
}

void TestSpinEdit::stepClamps_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("expected");

    QTest::newRow("up inside") << 0 << 3 << "1" << 1 << "2";
    QTest::newRow("down inside") << 0 << 3 << "1" << -1 << "0";
    QTest::newRow("up at maximum") << 0 << 3 << "3" << 1 << "3";
    QTest::newRow("down at minimum") << 0 << 3 << "0" << -1 << "0";
    // The step comes first and the clamp second: 9 - 1 = 8, which clamps to 3. Clamping first
    // would give 3 - 1 = 2.
    QTest::newRow("down from typed 9") << 0 << 3 << "9" << -1 << "3";
    QTest::newRow("up from text") << 0 << 3 << "abc" << 1 << "1";
    // Text that is no integer counts as the minimum, so the step goes from -5 to -6 and is clamped
    // back to -5.
    QTest::newRow("down from text, minimum -5") << -5 << 5 << "abc" << -1 << "-5";
    QTest::newRow("unbounded below zero") << 0 << 0 << "0" << -1 << "-1";
    // Without limits the step wraps round at the ends of the 32-bit range instead of stopping
    // there.
    QTest::newRow("unbounded up wraps") << 0 << 0 << "2147483647" << 1 << "-2147483648";
    QTest::newRow("unbounded down wraps") << 0 << 0 << "-2147483648" << -1 << "2147483647";
}

void TestSpinEdit::stepClamps()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, text);
    QFETCH(int, direction);
    QFETCH(QString, expected);

    SpinEdit spin;
    spin.setMinValue(minimum);
    spin.setMaxValue(maximum);
    // The button needs a real geometry, as mouseClick without a position aims at the widget's
    // centre.
    spin.resize(89, 22);
    spin.show();

    // The button and the arrow key must take the same step.
    spin.lineEdit()->setText(text);
    // The buttons are found by object name, so "up" and "down" are part of what the tests depend
    // on.
    auto *button = spin.findChild<QToolButton *>(direction > 0 ? "up" : "down");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spin.lineEdit()->text(), expected);

    // The click has already changed the text, so the key needs the starting text again.
    spin.lineEdit()->setText(text);
    QTest::keyClick(spin.lineEdit(), direction > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(spin.lineEdit()->text(), expected);
}

void TestSpinEdit::focusLossClamps_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("above") << 0 << 3 << "9"
                           << "3";
    QTest::newRow("below") << 0 << 3 << "-1"
                           << "0";
    QTest::newRow("leading spaces above") << 0 << 3 << " 12"
                                          << "3";
    // A value within the bounds keeps its spelling; the text is not normalised to "2".
    QTest::newRow("inside kept as typed") << 0 << 3 << "+2"
                                          << "+2";
    QTest::newRow("text with minimum 0 kept") << 0 << 3 << "abc"
                                              << "abc";
    // The value of "abc" would read as 5 here, yet losing the focus must not write that over the
    // text.
    QTest::newRow("text with minimum 5 kept") << 5 << 9 << "abc"
                                              << "abc";
    QTest::newRow("unbounded negative") << 0 << 0 << "-5"
                                        << "-5";
    QTest::newRow("unbounded large") << 0 << 0 << "2147483647"
                                     << "2147483647";
}

void TestSpinEdit::focusLossClamps()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    FocusFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.spin->setMinValue(minimum);
    f.spin->setMaxValue(maximum);
    f.spin->setFocus();
    QVERIFY(f.spin->lineEdit()->hasFocus());
    // Set while the field has the focus, so that the focus change below is what triggers the
    // clamp.
    f.spin->lineEdit()->setText(text);

    f.other->setFocus();
    QVERIFY(f.other->hasFocus());
    QCOMPARE(f.spin->lineEdit()->text(), expected);
}

void TestSpinEdit::tabbingFocusesText()
{
    FocusFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.other->setFocus();
    QTest::keyClick(f.other, Qt::Key_Tab);
    QVERIFY(f.spin->lineEdit()->hasFocus());
}

// Checks the auto-repeat settings, in milliseconds, rather than timing a held button, so the
// widget need not be shown.
void TestSpinEdit::buttonsRepeat()
{
    SpinEdit spin;
    for (const char *name : {"up", "down"}) {
        auto *button = spin.findChild<QToolButton *>(name);
        QVERIFY(button);
        QVERIFY(button->autoRepeat());
        QCOMPARE(button->autoRepeatDelay(), 400);
        QCOMPARE(button->autoRepeatInterval(), 100);
    }
}

void TestSpinEdit::buttonsFillGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("iterations") << QSize(89, 22);
    QTest::newRow("colour") << QSize(49, 22);
}

void TestSpinEdit::buttonsFillGeometry()
{
    QFETCH(QSize, size);

    QWidget form;
    auto *spin = new SpinEdit(&form);
    spin->setGeometry(QRect(QPoint(8, 8), size));
    form.show();

    // These rectangles are relative to the spin field, not the form. QRect::right() and bottom()
    // name the last pixel inside, hence the + 1 and - 1: at a width of 89 the buttons end at
    // column 88.
    const QRect edit = spin->lineEdit()->geometry();
    const QRect up = spin->findChild<QToolButton *>("up")->geometry();
    const QRect down = spin->findChild<QToolButton *>("down")->geometry();
    QCOMPARE(spin->size(), size);
    QCOMPARE(edit.topLeft(), QPoint(0, 0));
    QCOMPARE(edit.height(), size.height());
    QCOMPARE(up.left(), edit.right() + 1);
    QCOMPARE(up.top(), 0);
    QCOMPARE(up.right(), size.width() - 1);
    // The buttons must meet without gap or overlap; how the height is divided between them is left
    // open.
    QCOMPARE(down.top(), up.bottom() + 1);
    QCOMPARE(down.bottom(), size.height() - 1);
    QCOMPARE(down.left(), up.left());
    QVERIFY(edit.width() > up.width());
}

void TestSpinEdit::changedFollowsText()
{
    SpinEdit spin;
    int changes = 0;
    connect(&spin, &SpinEdit::changed, this, [&changes] { ++changes; });
    spin.setValue(2);
    spin.show();
    QTest::keyClicks(spin.lineEdit(), "5x");
    // One change comes from setValue and one from the 5; the x is filtered out, leaves the text
    // alone and must not signal.
    QCOMPARE(changes, 2);
}

QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
