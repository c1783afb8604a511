/*
 * Drives FileDialog through the QFileDialog it opens, checking what the user would see and what
 * the caller gets back. execute() blocks in a modal loop, so each test first sets up a ModalDriver
 * whose callback works on the shown dialog, keeps its findings in outer variables and closes it;
 * the comparisons follow once execute() has returned. Input is simulated typing and clicking,
 * starting in a temporary folder. MessageBoxCloser and HangWatchdog work beside the driver through
 * timers on the same thread, the latter with a second thread that ends the process if the first
 * one stops.
 */
#include "FileDialog.h"
#include "ModalDriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Looks the field up by the object name Qt gives it; null when the dialog has no such child.
QLineEdit *nameEdit(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// The shown dialog as a file dialog; anything else is closed, so that a
// failing test ends instead of waiting for it.
QFileDialog *asFileDialog(QWidget *shown)
{
    auto *dialog = qobject_cast<QFileDialog *>(shown);
    // A QFileDialog without the name field counts as the wrong window too, because typeName() and
    // the tests use that field unchecked.
    if (!dialog || !nameEdit(dialog)) {
        shown->close();
        return nullptr;
    }
    return dialog;
}

// Types a name into the dialog and presses Enter, as a user would.
void typeName(QFileDialog *dialog, const QString &name)
{
    QLineEdit *edit = nameEdit(dialog);
    edit->setText(name);
    // The key press is handled before keyClick returns, including any message box the dialog runs
    // in a nested event loop.
    QTest::keyClick(edit, Qt::Key_Return);
}

// Closes every message box that comes up while it exists, remembering its text.
class MessageBoxCloser {
public:
    MessageBoxCloser()
    {
        // A box opened by the dialog runs its own event loop, and the code that caused it cannot
        // go on until the box closes; the timer still fires inside that loop.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // One box gives one entry: once rejected, it is no longer the active modal widget
                // at the next tick.
                m_texts.append(box->text());
                box->reject();
            }
        });
        m_timer.start();
    }
    const QStringList &texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

bool touch(const QString &path)
{
    // Opening for writing creates an empty file, or empties an existing one; the QFile closes it
    // on return.
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Ends the whole test with a message when the window thread stops for
// good, as it does when the dialog waits on a FIFO; a hang would otherwise
// last until CTest's timeout.
class HangWatchdog {
public:
    explicit HangWatchdog(std::chrono::seconds patience)
        : m_thread([this, patience] {
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  // With a patience of 10 s, a beat 9 s old lets the loop go on and one older than
                  // 10 s ends the process, at most about 100 ms late because of the sleep.
                  if (std::chrono::steady_clock::now() - lastBeat() > patience) {
                      std::fprintf(stderr, "FAIL: the window thread has not run for %lld s\n",
                                   static_cast<long long>(patience.count()));
                      std::fflush(stderr);
                      // The stuck window thread could not unwind, so the process ends at once,
                      // without destructors or exit handlers; hence the flush before it.
                      _exit(1);
                  }
              }
          })
    {
        beat();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            // The gap must be taken before beat() overwrites the old time. Undisturbed it is about
            // the 10 ms interval; a read that blocks the thread for 1200 ms shows here as about
            // 1200 ms once the timer runs again.
            m_longestGap = std::max(m_longestGap, now - lastBeat());
            beat();
        });
        m_timer.start();
    }
    ~HangWatchdog()
    {
        // Set before join(), or the loop would never end. The join may wait out one 100 ms sleep;
        // without it, destroying the running std::thread would terminate the program.
        m_done = true;
        m_thread.join();
    }
    // The longest the window thread went without processing its timers.
    qint64 longestGapMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_longestGap).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    void beat() { m_lastBeat = Clock::now().time_since_epoch().count(); }
    // The beat is stored as a bare tick count, which an atomic integer can hold; this turns it
    // back into a time point of the same clock.
    Clock::time_point lastBeat() const { return Clock::time_point(Clock::duration(m_lastBeat.load())); }

    // Written by the window thread and read by the watchdog thread, hence atomic.
    std::atomic<Clock::rep> m_lastBeat{0};
    std::atomic<bool> m_done{false};
    // Used on the window thread alone, by the timer callback and longestGapMs(), so it needs no
    // atomic.
    Clock::duration m_longestGap{};
    QTimer m_timer;
    // Must stay the last member: the thread starts as soon as it is constructed and reads the
    // atomics above, which have to be initialised by then.
    std::thread m_thread;
};

// Does not ask for an existing file, so new names can be accepted, and sets no folder: callers
// choose one with setInitialDir() or setFileName().
FileDialog pictureDialog()
{
    FileDialog dialog(FileDialog::Mode::Save);
    dialog.setFilter(QStringLiteral("Bitmaps (*.bmp)"));
    dialog.setDefaultExt(QStringLiteral("bmp"));
    dialog.setPicturePreview(true);
    return dialog;
}
} // namespace

// Qt Test runs initTestCase once before the others. A slot ending in _data fills the table for its
// namesake, which then runs once per row.
class TestFileDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void filterIsShownAndApplied_data();
    void filterIsShownAndApplied();
    void saveTakesTypedName_data();
    void saveTakesTypedName();
    void reopensWithLastNameAndCancelKeepsIt();
    void openRequiresExistingFile_data();
    void openRequiresExistingFile();
    void previewShowsSelectedPicture();
    void typeColumnSpeaksTheDialogsLanguage();
    void hostileFoldersListPromptly_data();
    void hostileFoldersListPromptly();
};

void TestFileDialog::initTestCase()
{
    // Qt's file dialog remembers folders in the user's settings; keep the
    // tests away from the real ones.
    QStandardPaths::setTestModeEnabled(true);
}

void TestFileDialog::filterIsShownAndApplied_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    // The files the first filter lists, in the order listed.
    QTest::addColumn<QStringList>("listed");

    // In name order, as the dialog lists them, since the comparison is sensitive to order.
    const QStringList all{QStringLiteral("notes.txt"), QStringLiteral("picture.bmp"),
                          QStringLiteral("picture.png"), QStringLiteral("view.pos")};
    QTest::newRow("position files") << QStringLiteral("Pozice výřezu (*.pos)")
                                    << QStringList{QStringLiteral("Pozice výřezu (*.pos)")}
                                    << QStringList{QStringLiteral("view.pos")};
    QTest::newRow("bitmaps") << QStringLiteral("Bitmaps (*.bmp)")
                             << QStringList{QStringLiteral("Bitmaps (*.bmp)")}
                             << QStringList{QStringLiteral("picture.bmp")};
    // The ";;" separates two filters, and the list follows the first: the two pictures are
    // expected, but not notes.txt or view.pos, which the second would match.
    QTest::newRow("several filters and patterns")
        << QStringLiteral("Obrázky (*.bmp *.png);;Vše (*)")
        << QStringList{QStringLiteral("Obrázky (*.bmp *.png)"), QStringLiteral("Vše (*)")}
        << QStringList{QStringLiteral("picture.bmp"), QStringLiteral("picture.png")};
    // An empty filter falls back to Qt's own text, fetched through tr() so that the expectation
    // follows the language in use.
    QTest::newRow("none") << QString() << QStringList{QFileDialog::tr("All Files (*)")} << all;
}

// The dialog shows each filter as given and lists only the files that
// its patterns match.
void TestFileDialog::filterIsShownAndApplied()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, listed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"notes.txt", "picture.bmp", "picture.png", "view.pos"})
        QVERIFY(touch(dir.filePath(QLatin1String(name))));
    FileDialog dialog(FileDialog::Mode::Open);
    dialog.setFilter(filter);
    dialog.setInitialDir(dir.path());

    QStringList shownFilters, listedFiles;
    // Runs from within execute(). Results go to the outer variables, as a failing QCOMPARE in here
    // would leave the callback and not the test.
    const ModalDriver driver([&](QWidget *shownWidget) {
        QFileDialog *fileDialog = asFileDialog(shownWidget);
        if (!fileDialog)
            return;
        shownFilters = fileDialog->nameFilters();
        auto *list = fileDialog->findChild<QListView *>(QStringLiteral("listView"));
        if (list) {
            // The folder is read in the background; what is listed is what
            // can be chosen.
            auto names = [&] {
                QStringList found;
                const QAbstractItemModel *model = list->model();
                for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                    const QModelIndex item = model->index(row, 0, list->rootIndex());
                    // Files that do not match may still have rows but be disabled, so enabled rows
                    // alone count as listed.
                    if (item.flags() & Qt::ItemIsEnabled)
                        found.append(item.data().toString());
                }
                return found;
            };
            // Should it never settle, the comparison below shows on what.
            static_cast<void>(QTest::qWaitFor([&] { return names() == listed; }, 2000));
            listedFiles = names();
        }
        // Ends the modal loop and makes execute() return false, as expected below.
        fileDialog->reject();
    });
    QVERIFY(!dialog.execute(nullptr));

    QVERIFY(driver.fired());
    QCOMPARE(shownFilters, shown);
    QCOMPARE(listedFiles, listed);
}

void TestFileDialog::saveTakesTypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("exists");

    // The name has no dot, so the default extension is added.
    QTest::newRow("default extension added") << "picture"
                                             << "picture.bmp" << false;
    // An extension typed by the user stays, even one that the *.bmp filter does not match.
    QTest::newRow("own extension kept") << "picture.png"
                                        << "picture.png" << false;
    // The dot in "sub.d" must not be taken for an extension of the file: "picture" still gets its
    // .bmp.
    QTest::newRow("dot in the folder only") << "sub.d/picture"
                                            << "sub.d/picture.bmp" << false;
    // old.bmp is created beforehand, and "old" must come back as that file without an overwrite
    // question, which the empty closer.texts() shows.
    QTest::newRow("existing file not questioned") << "old"
                                                  << "old.bmp" << true;
}

void TestFileDialog::saveTakesTypedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.d")));
    if (exists)
        QVERIFY(touch(dir.filePath(chosen)));

    FileDialog dialog = pictureDialog();
    dialog.setInitialDir(dir.path());
    QStringList shownFilters;
    const ModalDriver driver([&](QWidget *shown) {
        QFileDialog *fileDialog = asFileDialog(shown);
        if (!fileDialog)
            return;
        shownFilters = fileDialog->nameFilters();
        typeName(fileDialog, typed);
        // Still visible means the name was refused; rejecting lets execute() return false, so the
        // test fails instead of hanging.
        if (fileDialog->isVisible())
            fileDialog->reject();
    });
    const MessageBoxCloser closer;

    QVERIFY(dialog.execute(nullptr));
    QVERIFY(driver.fired());
    QCOMPARE(closer.texts(), QStringList());
    QCOMPARE(dialog.fileName(), dir.filePath(chosen));
    QCOMPARE(shownFilters, QStringList{QStringLiteral("Bitmaps (*.bmp)")});
}

void TestFileDialog::reopensWithLastNameAndCancelKeepsIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileDialog dialog = pictureDialog();
    // The file is never created: saving needs just its folder and name to open with.
    dialog.setFileName(dir.filePath(QStringLiteral("first.bmp")));

    QString shownFolder, shownName;
    const ModalDriver driver([&](QWidget *shown) {
        QFileDialog *fileDialog = asFileDialog(shown);
        if (!fileDialog)
            return;
        shownFolder = fileDialog->directory().path();
        shownName = nameEdit(fileDialog)->text();
        fileDialog->reject();
    });
    QVERIFY(!dialog.execute(nullptr));

    // Compared as QDir objects, so different spellings of the same folder count as equal.
    QCOMPARE(QDir(shownFolder), QDir(dir.path()));
    QCOMPARE(shownName, QStringLiteral("first.bmp"));
    QCOMPARE(dialog.fileName(), dir.filePath(QStringLiteral("first.bmp")));
}

void TestFileDialog::openRequiresExistingFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("existing file") << "view.pos" << true << "view.pos";
    // No file is called "view"; with the default extension it becomes view.pos, which exists.
    QTest::newRow("existing file without extension") << "view" << true << "view.pos";
    // Refused with a message box; the dialog stays open until the test cancels it, and the file
    // name stays empty.
    QTest::newRow("missing file") << "other.pos" << false << QString();
}

void TestFileDialog::openRequiresExistingFile()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, chosen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(touch(dir.filePath(QStringLiteral("view.pos"))));
    FileDialog dialog(FileDialog::Mode::Open);
    dialog.setFilter(QStringLiteral("Pozice výřezu (*.pos)"));
    dialog.setDefaultExt(QStringLiteral("pos"));
    dialog.setFileMustExist(true);
    dialog.setInitialDir(dir.path());

    bool stayedOpen = false;
    const ModalDriver driver([&](QWidget *shown) {
        QFileDialog *fileDialog = asFileDialog(shown);
        if (!fileDialog)
            return;
        typeName(fileDialog, typed);
        // A refusal's message box has come and gone by now: it runs inside typeName(), where the
        // closer rejects it.
        stayedOpen = fileDialog->isVisible();
        if (stayedOpen)
            fileDialog->reject();
    });
    // Must exist before execute(), because an open message box would hold up typeName() in the
    // callback.
    const MessageBoxCloser closer;

    QCOMPARE(dialog.execute(nullptr), accepted);
    QCOMPARE(stayedOpen, !accepted);
    QCOMPARE(closer.texts().size(), accepted ? 0 : 1); // the dialog says why it refuses
    QCOMPARE(dialog.fileName(), accepted ? dir.filePath(chosen) : QString());
}

void TestFileDialog::previewShowsSelectedPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("picture.bmp"));
    // Square, so that equal width and height below show that the proportions were kept.
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));

    FileDialog dialog = pictureDialog();
    dialog.setInitialDir(dir.path());
    QSize previewSize;
    bool previewVisible = false;
    const ModalDriver driver([&](QWidget *shown) {
        QFileDialog *fileDialog = asFileDialog(shown);
        if (!fileDialog)
            return;
        auto *preview = fileDialog->findChild<QLabel *>(QStringLiteral("picturePreview"));
        auto *list = fileDialog->findChild<QListView *>(QStringLiteral("listView"));
        if (preview && list) {
            // Click the file once the folder has been read, as a user would.
            const bool listed =
                QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; });
            // The picture is the folder's single entry, so row 0 has to be it.
            const QModelIndex item = list->model()->index(0, 0, list->rootIndex());
            if (listed && item.data().toString() == QStringLiteral("picture.bmp")) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
                if (QTest::qWaitFor([&] { return !preview->pixmap().isNull(); }))
                    previewSize = preview->pixmap().size();
            }
            // Read before reject(), which hides the dialog and the label with it.
            previewVisible = preview->isVisible();
        }
        fileDialog->reject();
    });
    QVERIFY(!dialog.execute(nullptr));

    QVERIFY(driver.fired());
    QVERIFY(previewVisible);
    QVERIFY2(!previewSize.isEmpty(), "no preview of the selected picture");
    // The exact size is left open: 256 by 256 would pass, as would 600 by 600, while an enlarged
    // or stretched preview fails.
    QVERIFY(previewSize.width() <= 600 && previewSize.width() == previewSize.height());
}

// With Qt's Czech translation installed, as the program does under a Czech
// interface, the detail view's type column is Czech too.
void TestFileDialog::typeColumnSpeaksTheDialogsLanguage()
{
    // Local to this test: a QTranslator removes itself from the application when destroyed, so
    // later tests see untranslated text again.
    QTranslator translator;
    QVERIFY(translator.load(QLocale(QLocale::Czech, QLocale::Czechia), QStringLiteral("qtbase"),
                            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The *.pos filter does not hide folders, so "sub" is the one row to wait for.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    FileDialog dialog(FileDialog::Mode::Open);
    dialog.setFilter(QStringLiteral("Pozice výřezu (*.pos)"));
    dialog.setInitialDir(dir.path());

    QString header, type;
    const ModalDriver driver([&](QWidget *shown) {
        QFileDialog *fileDialog = asFileDialog(shown);
        if (!fileDialog)
            return;
        fileDialog->setViewMode(QFileDialog::Detail);
        auto *tree = fileDialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (tree) {
            const QAbstractItemModel *model = tree->model();
            // Fetched anew at each call: the model fills in the background, and an index taken too
            // early would be invalid.
            auto folder = [&] { return model->index(0, 0, tree->rootIndex()); };
            if (QTest::qWaitFor([&] { return folder().data().toString() == QStringLiteral("sub"); }, 2000)) {
                // The file system model's columns are name, size, type and date, counted from 0.
                const int column = 2;
                header = model->headerData(column, Qt::Horizontal).toString();
                type = folder().siblingAtColumn(column).data().toString();
            }
        }
        fileDialog->reject();
    });
    QVERIFY(!dialog.execute(nullptr));

    QVERIFY(driver.fired());
    QCOMPARE(header, QStringLiteral("Typ"));
    QCOMPARE(type, QStringLiteral("Složka"));
}

void TestFileDialog::hostileFoldersListPromptly_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("picture dialog with preview") << true;
    QTest::newRow("position file dialog") << false;
}

// Entries that block whoever reads them: FIFOs, /proc (where /proc/kmsg
// waits for kernel messages), devices. The dialogs list them, select them
// and show them without reading them.
void TestFileDialog::hostileFoldersListPromptly()
{
    QFETCH(bool, picture);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One name for each dialog's filter and one without an extension, so FIFOs occur both inside
    // and outside what a filter matches.
    const QStringList fifos{QStringLiteral("pipe.bmp"), QStringLiteral("pipe.pos"), QStringLiteral("pipe")};
    // Opening a FIFO for reading waits for a writer, and none ever comes here.
    for (const QString &name : fifos)
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0644), 0);
    // /dev/zero has no end, so reading it whole would never finish.
    QCOMPARE(symlink("/dev/zero", QFile::encodeName(dir.filePath(QStringLiteral("zero.bmp"))).constData()),
             0);
    for (const char *name : {"kmsg.bmp", "kmsg.pos"})
        QCOMPARE(symlink("/proc/kmsg", QFile::encodeName(dir.filePath(QLatin1String(name))).constData()), 0);
    // This file and picture.bmp are the regular entries; listing() waits for the one that suits
    // the dialog's filter.
    QVERIFY(touch(dir.filePath(QStringLiteral("view.pos"))));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(dir.filePath(QStringLiteral("picture.bmp"))));

    FileDialog dialog = picture ? pictureDialog() : FileDialog(FileDialog::Mode::Open);
    if (!picture) {
        dialog.setFilter(QStringLiteral("Pozice výřezu (*.pos)"));
        dialog.setFileMustExist(true);
    }
    dialog.setInitialDir(dir.path());

    // Its 10 s limit is for a thread that does not come back; shorter stops are left to
    // longestGapMs() below.
    const HangWatchdog watchdog(std::chrono::seconds(10));
    QStringList listed;
    QString slow;
    const ModalDriver driver([&](QWidget *shown) {
        QFileDialog *fileDialog = asFileDialog(shown);
        if (!fileDialog)
            return;
        auto *list = fileDialog->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(list);
        // Lists the folder within a second, and selects each entry.
        auto listing = [&](const QString &folder, const QString &expected) {
            QElapsedTimer timer;
            timer.start();
            const bool shown = QTest::qWaitFor(
                [&] {
                    QAbstractItemModel *model = list->model();
                    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                        // The name alone is not enough, the dialog must also have moved to the
                        // folder. Canonical paths make links within the path irrelevant.
                        if (model->index(row, 0, list->rootIndex()).data().toString() == expected)
                            return QFileInfo(fileDialog->directory().path()).canonicalFilePath() ==
                                   QFileInfo(folder).canonicalFilePath();
                    }
                    return false;
                },
                1000);
            // Noted rather than failed here, so the remaining folders are still tried and reported
            // together.
            if (!shown)
                slow += folder + QLatin1Char(' ');
            listed.append(QStringLiteral("%1 (%2 ms)").arg(folder).arg(timer.elapsed()));
        };
        // FIFOs and devices are not listed, but still looked at.
        listing(dir.path(), picture ? QStringLiteral("picture.bmp") : QStringLiteral("view.pos"));
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex item = model->index(row, 0, list->rootIndex());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
            // Lets the dialog react to the selection, so that a blocking read would happen now and
            // show up as a gap.
            QTest::qWait(20);
        }
        for (const QString &folder : {QStringLiteral("/proc"), QStringLiteral("/dev")}) {
            // Enter on an existing folder opens it in the dialog instead of accepting it; "self"
            // and "pts" are then awaited as the sign that the new list is there.
            typeName(fileDialog, folder);
            listing(folder,
                    folder == QStringLiteral("/proc") ? QStringLiteral("self") : QStringLiteral("pts"));
        }
        fileDialog->reject();
    });
    const MessageBoxCloser closer;

    QVERIFY(!dialog.execute(nullptr));
    QVERIFY(driver.fired());
    QVERIFY2(slow.isEmpty(), qPrintable(QStringLiteral("not listed within a second: ") + slow));
    // Every folder can appear in time while the thread still stalls elsewhere, for instance on a
    // click, so the longest gap is checked on its own.
    QVERIFY2(watchdog.longestGapMs() < 1000,
             qPrintable(QStringLiteral("the window thread stopped for %1 ms; listed %2")
                            .arg(watchdog.longestGapMs())
                            .arg(listed.join(QStringLiteral(", ")))));
}

// The .moc file included after this holds the meta-object code that Q_OBJECT needs when the class
// is defined in a .cpp file.
QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
