// Single-line fields never take a line end, however the text comes in.
#include "SingleLineValidator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

// Checks that a line edit keeps just the first line of what is put in, and at most a set length.
// The text rule is tried first as a plain function on strings and a cursor, then through real
// QLineEdits with the validator installed. Qt Test fills a table from each _data slot and runs the
// slot of the same name once per row. In the widget tests a row names a way in, which the slot
// turns into a call, a key press or a mouse or drop event. Those tests share the application's
// clipboard, so each sets it before it pastes.
class TestSingleLineValidator : public QObject {
    Q_OBJECT

private slots:
    void keepFirstLine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("keptCursor");

        QTest::newRow("one line is kept whole") << "1"
                                                << "1,5" << 3 << "1,5" << 3;
        // The cursor stands after the inserted text, here at 2 + 1 + 6 + 1 + 3 = 13, and must come
        // back to the end of what is kept, 2.
        QTest::newRow("pasted lines at the end") << ""
                                                 << "-1\n[evil]\nr=0" << 13 << "-1" << 2;
        QTest::newRow("pasted over a selection")
            << "0,5"
            << "-1\r\n[other]" << 11 << "-1" << 2; // everything was selected
        // What follows the cursor survives the cut: "a\nb" went in between "1" and "2", so "a" is
        // kept and the old "2" still ends the text.
        QTest::newRow("pasted inside") << "12"
                                       << "1a\nb2" << 4 << "1a2" << 2;
        // Comparing the two texts from the left alone would take "1x" as old and leave "1x". The
        // cursor at 4 shows that just the last "x" is old, so "x\ny" was inserted after "1" and
        // its first line gives "1xx".
        QTest::newRow("pasted text like what follows") << "1x"
                                                       << "1x\nyx" << 4 << "1xx" << 2;
        // The first line of the insertion is empty, so nothing is added and the old "5" stays,
        // with the cursor before it.
        QTest::newRow("pasted text starting with a line end") << "5"
                                                              << "\n7\n5" << 3 << "5" << 0;
        QTest::newRow("CR only") << ""
                                 << "3\r4" << 3 << "3" << 1;
        // "\ny" after the cursor is not the end of "abc", so no insertion explains the change and
        // the whole text is cut instead.
        QTest::newRow("not an insertion: cut at the first line end") << "abc"
                                                                     << "x\ny" << 1 << "x" << 1;
    }
    void keepFirstLine()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(QString, kept);
        QFETCH(int, keptCursor);
        // The call also moves cursor, which the next check reads, so the two must stay in this
        // order.
        QCOMPARE(SingleLineValidator::keepFirstLine(before, after, cursor), kept);
        QCOMPARE(cursor, keptCursor);
    }

    // Every way text gets into a line edit.
    void everyWayInKeepsTheFirstLine_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Ctrl+V") << "Ctrl+V";
        QTest::newRow("Shift+Insert") << "Shift+Insert";
        QTest::newRow("context menu paste") << "paste()";
        QTest::newRow("insert") << "insert()";
        QTest::newRow("drop") << "drop";
        QTest::newRow("setText") << "setText()";
    }
    void everyWayInKeepsTheFirstLine()
    {
        QFETCH(QString, way);
        const QString pasted = QStringLiteral("-1\n[evil]\nr=0");
        QGuiApplication::clipboard()->setText(pasted);
        QLineEdit edit;
        SingleLineValidator::install(&edit);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setText(QStringLiteral("x"));
        // With "x" selected, a paste or insert replaces it, so the result can be compared with
        // "-1" alone.
        edit.selectAll();
        if (way == "Ctrl+V") {
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "Shift+Insert") {
            QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == "paste()") {
            edit.paste();
        } else if (way == "insert()") {
            edit.insert(pasted);
        } else if (way == "setText()") {
            edit.setText(pasted);
        } else {
            QMimeData data;
            data.setText(pasted);
            const QPoint at = edit.rect().center();
            // The drag events go straight to the widget, enter before drop as in a real drag.
            // sendEvent returns once the event is handled, so isAccepted() can be read right
            // after.
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&edit, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&edit, &drop);
            QVERIFY(drop.isAccepted());
        }
        // A drop inserts where it lands; the rest replace the selection.
        QVERIFY2(edit.text() == QStringLiteral("-1") || (way == "drop" && edit.text().contains("-1")),
                 qPrintable(edit.text()));
        // For a drop the check above asks only that "-1" is in the text, so these two are what
        // show that the later lines are gone.
        QVERIFY2(!edit.text().contains(QStringLiteral("evil")), qPrintable(edit.text()));
        QVERIFY2(!edit.text().contains(QLatin1Char('\n')) && !edit.text().contains(QLatin1Char('\r')),
                 qPrintable(edit.text()));
        QVERIFY(edit.hasAcceptableInput());
    }

    // A bounded field cuts a longer text at the bound and says so, once the
    // text is in; one within the bound is left alone.
    void lengthBound_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("paste at the bound") << "paste()" << 40 << 40;
        QTest::newRow("paste past the bound") << "paste()" << 41 << 40;
        QTest::newRow("setText past the bound") << "setText()" << 1000 << 40;
        // The length is not used for a key: the slot fills the field to 40 itself and then types
        // one more character.
        QTest::newRow("typed past the bound") << "key" << 0 << 40;
    }
    void lengthBound()
    {
        QFETCH(QString, way);
        QFETCH(int, length);
        QFETCH(int, expected);
        QLineEdit edit;
        int cuts = 0;
        QString textWhenTold;
        // The notice records the text at the moment it comes, so that the end of the test can tell
        // whether the cut was already made.
        SingleLineValidator::install(&edit, 40, [&] {
            ++cuts;
            textWhenTold = edit.text();
        });
        const QString text(length, QLatin1Char('7'));
        // The extra line takes the paste at the bound to 45 characters, yet no cut is expected
        // there: dropping later lines does not count as one.
        QGuiApplication::clipboard()->setText(text + QStringLiteral("\nrest"));
        if (way == "paste()") {
            edit.paste();
        } else if (way == "setText()") {
            edit.setText(text);
        } else {
            edit.setText(QString(40, QLatin1Char('7')));
            edit.end(false);
            // A 5 among sevens shows whether the character typed at the end got in.
            QTest::keyClick(&edit, Qt::Key_5);
        }
        // Lets a notice that waits in the event loop arrive before it is counted.
        QCoreApplication::processEvents();
        QCOMPARE(edit.text().size(), expected);
        QVERIFY(!edit.text().contains(QLatin1Char('5')));
        // Exactly one notice for a cut, not one for each change of the text: lengths 41 and 1000
        // give 1, and 40 gives 0.
        QCOMPARE(cuts, way == "key" || length > expected ? 1 : 0);
        if (cuts)
            QCOMPARE(textWhenTold.size(), expected);
    }

    // A long paste from the keyboard goes in as one new text, not through
    // Qt's insertion, which copies the text once for each of its
    // characters: 20,000 of them held the window for seconds. Its undo
    // step, which only that insertion leaves, tells the two apart. It lands
    // where Qt's own paste would put it, with the same cut and notice.
    void longPasteGoesInWhole_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("undoable");
        QTest::addColumn<int>("cuts");

        // One character above the threshold. The rows without a cut also need kLong + 5
        // characters, the longest result, to fit in kBound.
        constexpr int kLong = SingleLineValidator::kLongPaste + 1;
        const QString digits(kLong, QLatin1Char('7'));
        // The field holds "12345" with "23" selected, so the digits land between "1" and "45" and
        // the cursor ends behind them, at 1 + kLong.
        QTest::newRow("Ctrl+V over the selection")
            << "Ctrl+V" << digits << QStringLiteral("1") + digits + QStringLiteral("45") << 1 + kLong << false
            << 0;
        QTest::newRow("Shift+Insert, first line only")
            << "Shift+Insert" << digits + QStringLiteral("\r\n[evil]")
            << QStringLiteral("1") + digits + QStringLiteral("45") << 1 + kLong << false << 0;
        const QString huge = QStringLiteral("1e").repeated(70000);
        // 140,000 characters are pasted. The result is 1 + 19,998 + 1 = 20,000 long: of the old
        // "45" only the "4" still fits, and the cursor stands before it, at 19,999.
        QTest::newRow("past the bound: cut and told")
            << "Ctrl+V" << huge << QStringLiteral("1") + huge.left(kBound - 2) + QStringLiteral("4")
            << kBound - 1 << false << 1;
        QTest::newRow("middle button at the cursor")
            << "middle" << digits << QStringLiteral("1") + digits + QStringLiteral("2345") << 1 + kLong
            << false << 0;
        QTest::newRow("a short paste is Qt's own")
            << "Ctrl+V" << QStringLiteral("-0,5") << QStringLiteral("1-0,545") << 5 << true << 0;
    }
    void longPasteGoesInWhole()
    {
        QFETCH(QString, way);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QFETCH(int, cursor);
        QFETCH(bool, undoable);
        QFETCH(int, cuts);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (way == "middle" && !clipboard->supportsSelection())
            QSKIP("this platform has no selection to paste with the middle button");
        QLineEdit edit;
        int told = 0;
        SingleLineValidator::install(&edit, kBound, [&] { ++told; });
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // setText clears the undo history and the selection, so it comes before the selection is
        // made, and an undo step found later can only stem from the paste.
        edit.setText(QStringLiteral("12345"));
        clipboard->setText(pasted, way == "middle" ? QClipboard::Selection : QClipboard::Clipboard);
        if (way == "Ctrl+V") {
            edit.setSelection(1, 2);
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "Shift+Insert") {
            edit.setSelection(1, 2);
            QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            edit.setCursorPosition(1);
            // Only the release is sent, which is when Qt pastes. A press would first move the
            // cursor to the point under the mouse, away from position 1.
            QTest::mouseRelease(&edit, Qt::MiddleButton, {}, edit.rect().center());
        }
        QCoreApplication::processEvents();
        // Sizes are compared first, so that a wrong length fails with two numbers instead of two
        // very long strings.
        QCOMPARE(edit.text().size(), expected.size());
        QCOMPARE(edit.text(), expected);
        QCOMPARE(edit.cursorPosition(), cursor);
        QCOMPARE(edit.isUndoAvailable(), undoable);
        QCOMPARE(told, cuts);
    }

private:
    static constexpr int kBound = 20000;
};

// Widgets, the clipboard and key events need an application object, which this macro creates
// before the tests run.
QTEST_MAIN(TestSingleLineValidator)
#include "tst_singlelinevalidator.moc"
