// The default error handler: title, full stop, and errors raised inside
// handlers ending up in the message box instead of crossing Qt's frames.
#include "ErrorHandler.h"
#include "ModalDriver.h"
#include "base/Errors.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// Checks how an error's text is prepared for display and that a throw inside a guarded call ends
// in a message box. The first three pairs of slots are tables run against static text functions,
// with no window involved. The last two tests raise real errors, and a ModalDriver callback reads
// the box while it is open and stores what it saw in locals, which are compared once the guarded
// call or click has returned. Qt Test runs each slot once per row of the matching _data slot.
class ErrorHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/Quelvora"
                               << "Quelvora";
        // Only the first letter stays a capital: QUELVORA becomes Quelvora.
        QTest::newRow("upper case") << "/opt/QUELVORA"
                                    << "Quelvora";
        QTest::newRow("extension") << "/x/Quelvora.exe"
                                   << "Quelvora";
        // The cut is at the first dot, not the last, so v1 goes along with 2.
        QTest::newRow("first dot") << "/x/quelvora.v1.2"
                                   << "quelvora";
        QTest::newRow("lower first letter kept") << "tst_thing"
                                                 << "tst_thing";
    }
    void title()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ErrorHandler::titleFor(path), title);
    }

    // The rows follow character order around '.' (0x2E): a message gains a stop only if its last
    // character sorts above it. So '5' (0x35) gets one, while ',' (0x2C), the double quote (0x22)
    // and the blank (0x20) do not.
    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Division by zero"
                                << "Division by zero.";
        QTest::newRow("quote is below") << "file \"a\""
                                        << "file \"a\"";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("comma is below") << "a,"
                                        << "a,";
        QTest::newRow("blank") << "a "
                               << "a ";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorHandler::withFullStop(message), shown);
    }

    void visibleText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Přístup odepřen") << QStringLiteral("Přístup odepřen");
        // The length of 7 is passed because fromUtf16 would otherwise end at the NUL. Each control
        // character maps to 0x2400 plus its code, so tab (9) becomes U+2409.
        QTest::newRow("NUL, line ends, tab")
            << QString::fromUtf16(u"'0\0\r\n\t'", 7) << QString::fromUtf16(u"'0\u2400\u240D\u240A\u2409'");
        // DEL is the exception to the sum: 0x7F becomes U+2421.
        QTest::newRow("escape, unit separator, DEL")
            << QString::fromUtf16(u"\x1B\x1F\x7F") << QString::fromUtf16(u"\u241B\u241F\u2421");
        // C1 codes have no control pictures in Unicode, so they are spelled out in hex.
        QTest::newRow("C1 controls") << QString::fromUtf16(u"a\u0085\u009Fb")
                                     << QStringLiteral("a\\x85\\x9Fb");
    }
    void visibleText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorHandler::visibleText(message), shown);
    }

    // A quoted field or file value reaches the box whole, as plain text.
    void messageIsShownWholeAndAsItIs_data()
    {
        QTest::addColumn<QByteArray>("quoted");
        QTest::addColumn<QString>("shown");
        // The explicit size keeps the bytes after the NUL in the array.
        QTest::newRow("NUL inside") << QByteArray("0\0 1", 4)
                                    << QString::fromUtf16(
                                           u"'0\u2400 1' is not a valid floating point value.");
        QTest::newRow("NUL at the end")
            << QByteArray("0\0", 2) << QString::fromUtf16(u"'0\u2400' is not a valid floating point value.");
        QTest::newRow("markup") << QByteArray("<img src=\"/dev/zero\"><b>1</b>")
                                << QStringLiteral("'<img src=\"/dev/zero\"><b>1</b>' is not a valid floating "
                                                  "point value.");
    }
    void messageIsShownWholeAndAsItIs()
    {
        QFETCH(QByteArray, quoted);
        QFETCH(QString, shown);
        QString text;
        // Starts at a value other than the expected one, so the comparison below fails if no
        // message box set it.
        Qt::TextFormat format = Qt::AutoText;
        ModalDriver driver([&](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                format = box->textFormat();
            text = acceptErrorBox(dialog);
        });
        // The thrown text has no full stop; the one in the expected text is added on the way to
        // the box.
        guarded([&] {
            throw ConvertError("'" + quoted.toStdString() + "' is not a valid floating point value");
        });
        QVERIFY(driver.fired());
        QCOMPARE(text, shown);
        QCOMPARE(format, Qt::PlainText);
    }

    void handlerErrorIsShownAndTheLoopGoesOn()
    {
        QPushButton button;
        int after = 0;
        connectGuarded(&button, &QPushButton::clicked, this, &ErrorHandlerTest::failingHandler);
        // Qt calls slots in connection order, so this counter runs after the failing handler and
        // reaches 1 only if the emission survived the error.
        QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalDriver driver([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // A failure here returns from the callback only, not from the test function.
            QVERIFY(box);
            title = box->windowTitle();
            icon = box->icon();
            QCOMPARE(box->standardButtons(), QMessageBox::Ok);
            text = acceptErrorBox(box);
        });
        button.click();
        // Without this, a box that never opened would silently skip the checks inside the
        // callback.
        QVERIFY(driver.fired());
        QCOMPARE(text, QStringLiteral("Floating point overflow."));
        QCOMPARE(title, ErrorHandler::applicationTitle());
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(after, 1);
    }

private:
    // Kept out of the private slots, or Qt Test would run it as a test of its own.
    void failingHandler() { throw FloatOverflowError(); }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(ErrorHandlerTest)
#include "tst_errorhandler.moc"
