/*
 * Checks the type text that FileIconProvider gives for a folder, the root, a dangling link and a
 * FIFO, with Qt's Czech translation and without any. Each row makes its own entry in a temporary
 * folder, installs the translator if asked, and compares type() with the expected word. The text
 * is looked up in the running application's translators, so installation has to come before the
 * call.
 */
#include "FileIconProvider.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class TestFileIconProvider : public QObject {
    Q_OBJECT

private slots:
    void typeSpeaksTheDialogsLanguage_data();
    void typeSpeaksTheDialogsLanguage();
};

void TestFileIconProvider::typeSpeaksTheDialogsLanguage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("czech");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder, Czech") << "folder" << true << QStringLiteral("Složka");
    QTest::newRow("root, Czech") << "root" << true << QStringLiteral("Disková jednotka");
    QTest::newRow("dangling link, Czech") << "dangling link" << true << QStringLiteral("Zkratka");
    QTest::newRow("FIFO, Czech") << "FIFO" << true << QStringLiteral("Neznámý");
    QTest::newRow("folder, untranslated") << "folder" << false << QStringLiteral("Folder");
    QTest::newRow("root, untranslated") << "root" << false << QStringLiteral("Drive");
    QTest::newRow("dangling link, untranslated") << "dangling link" << false << QStringLiteral("Shortcut");
    QTest::newRow("FIFO, untranslated") << "FIFO" << false << QStringLiteral("Unknown");
}

// The type column of the file dialogs is in the language of the rest of
// the dialog: Qt's own translation, as the program installs it.
void TestFileIconProvider::typeSpeaksTheDialogsLanguage()
{
    QFETCH(QString, kind);
    QFETCH(bool, czech);
    QFETCH(QString, expected);

    // Lives until the end of the row, where its destructor also uninstalls it. The untranslated
    // rows run after the Czech ones and depend on that.
    std::unique_ptr<QTranslator> translator;
    if (czech) {
        translator = std::make_unique<QTranslator>();
        QVERIFY(translator->load(QLocale(QLocale::Czech, QLocale::Czechia), QStringLiteral("qtbase"),
                                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QVERIFY(QCoreApplication::installTranslator(translator.get()));
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Nothing exists at this path until one of the branches creates it; the root row points the
    // path elsewhere instead.
    QString path = dir.filePath(QStringLiteral("entry"));
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("entry")));
    else if (kind == "root")
        path = QDir::rootPath();
    else if (kind == "dangling link")
        QCOMPARE(symlink("nowhere", QFile::encodeName(path).constData()), 0);
    else if (kind == "FIFO")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);

    // QFileInfo follows links, so for the dangling link it reports a missing file while still
    // knowing it is a link.
    QCOMPARE(FileIconProvider().type(QFileInfo(path)), expected);
}

QTEST_MAIN(TestFileIconProvider)
#include "tst_fileiconprovider.moc"
