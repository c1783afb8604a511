// Position files dropped onto the main window from a file manager. The
// drag events go to the window as the window system delivers them, so Qt
// picks the widget under the pointer as it does for a real drop.
#include "Bitmap.h"
#include "MainWindowFixture.h"
#include "ReferenceRender.h"
#include "text/DecimalSeparator.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <memory>

// Lets the shared pointer be a column of a test table, for addColumn and QFETCH.
Q_DECLARE_METATYPE(std::shared_ptr<QMimeData>)

namespace {

// Written with decimal commas, so it reads correctly only while the separator is a comma, which
// init() sets.
const QByteArray kViewFile = "[window]\ntopleft.rel=-1\ntopleft.img=0\nbottomright.rel=-0,5\n"
                             "bottomright.img=0,5\niter=50\nr=3\ng=2\nb=1\n";
const ReferenceView kDefaultView{-2, 0.5L, -1.25L, 1.25L, 30};
// The values of kViewFile in the order of its lines: -1, 0, -0.5, 0.5, then 50 iterations and the
// colours 3, 2, 1.
const ReferenceView kFileView{-1, 0, -0.5L, 0.5L, 50, 3, 2, 1};

std::shared_ptr<QMimeData> urls(const QList<QUrl> &list)
{
    // Shared ownership lets a test table hold the data, as a QMimeData cannot be copied.
    auto data = std::make_shared<QMimeData>();
    data->setUrls(list);
    // File managers offer the names as text too, which edit fields would take.
    QStringList names;
    for (const QUrl &url : list)
        names << url.toString();
    data->setText(names.join(u'\n'));
    return data;
}

// Drags data in at point (window coordinates) and drops it; says whether
// the window took the drag and the drop.
std::pair<bool, bool> dragAndDrop(MainWindow &form, const QMimeData *data, QPoint point)
{
    QWindow *window = form.windowHandle();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    // Each event starts out refused, so that acceptance afterwards can come only from its
    // handling.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                        Qt::NoModifier);
    move.setAccepted(false);
    QCoreApplication::sendEvent(window, &move);
    const bool entered = enter.isAccepted() && move.isAccepted();
    // Sent even when the drag was refused, so the two answers are tested separately. No button is
    // held any more, since letting go is what drops.
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::NoButton,
                    Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(window, &drop);
    return {entered, drop.isAccepted()};
}

} // namespace

class FileDropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // All three files have the same valid content, so when notes.txt is refused it can only be
        // for its name.
        for (const char *name : {"view.pos", "VIEW2.POS", "notes.txt"}) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(kViewFile), qint64(kViewFile.size()));
        }
    }
    // Runs before every test row; both the position file and the fields depend on the separator.
    void init() { setDecimalSeparator(","); }

    void dropOfAPositionFileLoadsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // where the file is let go
        QTest::newRow("onto the image") << "view.pos"
                                        << "imageOverlay";
        QTest::newRow("onto an edit field") << "view.pos"
                                            << "leftField";
        QTest::newRow("onto a button") << "view.pos"
                                       << "drawButton";
        QTest::newRow("extension in capitals") << "VIEW2.POS"
                                               << "imageOverlay";
    }
    void dropOfAPositionFileLoadsIt()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        auto *widget = form->findChild<QWidget *>(target);
        QVERIFY(widget);
        const auto data = urls({QUrl::fromLocalFile(m_dir.filePath(name))});
        // The widget's centre, converted to window coordinates, decides which widget Qt finds
        // under the pointer.
        const auto [entered, dropped] =
            dragAndDrop(*form, data.get(), widget->mapTo(form.get(), widget->rect().center()));
        QVERIFY(entered);
        QVERIFY(dropped);
        // The drop is answered first; the load follows from the event loop.
        QVERIFY(QTest::qWaitFor([&] { return ui.limitField->value() == 50; }));
        // The field shows 50 as soon as the file is loaded, but the picture is complete only after
        // the render that follows.
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(ui.leftField->text(), QStringLiteral("-1"));
        QCOMPARE(ui.redField->value(), 3);
        // The point (-1, -1) lies outside any picture and stands for no difference.
        QCOMPARE(firstDifference(bitmapCopy(*form), kFileView), QPoint(-1, -1));
    }

    void otherDropsAreRefused_data()
    {
        QTest::addColumn<std::shared_ptr<QMimeData>>("data");
        auto text = std::make_shared<QMimeData>();
        // A valid number, which an edit field would take if the drop reached it.
        text->setText(QStringLiteral("-1,5"));
        QTest::newRow("text") << text;
        QTest::newRow("another extension") << urls({QUrl::fromLocalFile(m_dir.filePath("notes.txt"))});
        // Either file would load on its own; it is the pair that is refused.
        QTest::newRow("two position files") << urls({QUrl::fromLocalFile(m_dir.filePath("view.pos")),
                                                     QUrl::fromLocalFile(m_dir.filePath("VIEW2.POS"))});
        // The name ends in .pos, so what sets this row apart is that the address is not a local
        // file.
        QTest::newRow("remote address") << urls({QUrl(QStringLiteral("https://www.example.com/view.pos"))});
    }
    void otherDropsAreRefused()
    {
        QFETCH(std::shared_ptr<QMimeData>, data);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QImage before = bitmapCopy(*form);
        // The edit field is tried as well because line edits take dropped text themselves, and
        // urls() supplies text along with the addresses.
        for (const char *target : {"imageOverlay", "leftField"}) {
            auto *widget = form->findChild<QWidget *>(target);
            QVERIFY(widget);
            const auto [entered, dropped] =
                dragAndDrop(*form, data.get(), widget->mapTo(form.get(), widget->rect().center()));
            QVERIFY2(!entered, target);
            QVERIFY2(!dropped, target);
        }
        // An accepted drop loads from the event loop, so a load started by mistake gets time to
        // show before the checks.
        QTest::qWait(50);
        QVERIFY(!form->isRendering());
        // The values the window starts with; kViewFile would have changed them to -1 and 50.
        QCOMPARE(ui.leftField->text(), QStringLiteral("-2"));
        QCOMPARE(ui.limitField->value(), 30);
        QCOMPARE(bitmapCopy(*form), before);
    }

private:
    // Filled once in initTestCase() and shared by every row; the folder is removed with the test
    // object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(FileDropTest)
#include "tst_filedrop.moc"
