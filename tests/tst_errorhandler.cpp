// The default error handler: title, full stop, and errors raised inside
// handlers ending up in the message box instead of crossing Qt's frames.
#include "ErrorHandler.h"
#include "Errors.h"
#include "ModalDriver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class ErrorHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/Quelvora"
                               << "Quelvora";
        QTest::newRow("upper case") << "/opt/QUELVORA"
                                    << "Quelvora";
        QTest::newRow("extension") << "/x/Quelvora.exe"
                                   << "Quelvora";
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

    void handlerErrorIsShownAndTheLoopGoesOn()
    {
        QPushButton button;
        int after = 0;
        connectGuarded(&button, &QPushButton::clicked, this, &ErrorHandlerTest::failingHandler);
        QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalDriver driver([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            title = box->windowTitle();
            icon = box->icon();
            QCOMPARE(box->standardButtons(), QMessageBox::Ok);
            text = acceptErrorBox(box);
        });
        button.click();
        QVERIFY(driver.fired());
        QCOMPARE(text, QStringLiteral("Floating point overflow."));
        QCOMPARE(title, ErrorHandler::applicationTitle());
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(after, 1);
    }

private:
    void failingHandler() { throw FloatOverflowError(); }
};

QTEST_MAIN(ErrorHandlerTest)
#include "tst_errorhandler.moc"
