/*
 * Checks the About box's layout, links, keys, accessibility and modality on a single box that all
 * the tests share. Tests that need it on screen pass a lambda to runShown, which runs it while
 * exec() blocks. The lambda only records what it sees in locals, and the checks follow after the
 * box has closed, since a failing QVERIFY inside a lambda would return from the lambda alone.
 * Opened addresses land in a catcher instead of a browser, and cleanup puts the box back to hidden
 * and unhovered after each test.
 */
#include "AboutBox.h"
#include "LinkLabel.h"
#include "ModalDriver.h"
#include "WindowControls.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

// Stands in for the desktop's handler of web addresses.
class AddressCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened. cleanup empties the list, so a test sees just its
    // own.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as a string in initTestCase, so it must stay
    // a slot taking one QUrl, and a rename has to be made in both places.
    void openUrl(const QUrl &url) { opened.append(url); }
};

// Stands in for the main window, which the box keeps from input while up:
// a window of one button that counts the clicks reaching it.
class OtherWindow {
public:
    OtherWindow()
    {
        m_button->setGeometry(10, 10, 80, 25);
        m_window.resize(200, 100);
        // The connection holds this, so an OtherWindow must stay where it was constructed.
        QObject::connect(m_button, &QPushButton::clicked, [this] { ++m_clicks; });
        m_window.show();
    }
    // Wait for this before clickButton, which needs the native window that showing creates.
    bool exposed() { return QTest::qWaitForWindowExposed(&m_window); }
    // Through the window, as the pointer clicks.
    void clickButton()
    {
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, m_button->geometry().center());
    }
    int clicks() const { return m_clicks; }

private:
    // Declared before m_button, whose initialiser takes it as parent. The window then owns the
    // button and deletes it.
    QWidget m_window;
    QPushButton *m_button = new QPushButton(QStringLiteral("Other"), &m_window);
    int m_clicks = 0;
};

// Qt Test runs the private slots in the order declared and calls a _data slot before the test it
// is named after. Since the box outlives each test, anything a test changes on it beyond what
// cleanup resets must be put back by the test itself.
class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void createdHiddenAsLaidOut();
    void controlsAsLaidOut_data();
    void controlsAsLaidOut();
    void linkCaptions_data();
    void linkCaptions();
    void linkColoursFollowPointer_data();
    void linkColoursFollowPointer();
    void linkClickOpensItsAddress_data();
    void linkClickOpensItsAddress();
    void keysInTheBox_data();
    void keysInTheBox();
    void titleBarCloseClosesTheBox();
    void tabReachesTheLinksAfterOk();
    void linkKeysOpenItsAddress_data();
    void linkKeysOpenItsAddress();
    void linksAreAccessibleLinks_data();
    void linksAreAccessibleLinks();
    void linkColoursComeFromThePalette();
    void hoverColourFromLinkColour_data();
    void hoverColourFromLinkColour();
    void blocksOtherWindowsWhileShown();
    void reopensSameBoxWithLinkColours();

private:
    // Shows the box with exec(), runs action on it once it is up, then
    // closes it (unless the action did) and returns whether the action
    // left it open.
    bool runShown(const std::function<void()> &action);
    // Gives null when no link has that name, so callers check the result before using it.
    LinkLabel *link(const QString &name) const { return m_box->findChild<LinkLabel *>(name); }

    std::unique_ptr<AboutBox> m_box;
    // Built from *m_box, and declared after it so that it is destroyed first.
    std::unique_ptr<AboutBoxControls> m_controls;
    AddressCatcher m_catcher;
};

void TestAboutBox::initTestCase()
{
    // Registered before the box is constructed, so that whatever the constructor loads from the
    // resource can be found.
    Q_INIT_RESOURCE(quelvora);
    m_box = std::make_unique<AboutBox>();
    m_controls = std::make_unique<AboutBoxControls>(*m_box);
    // Both schemes are caught, so a link opens no browser whichever of the two its address uses.
    for (const char *scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "openUrl");
}

void TestAboutBox::cleanupTestCase()
{
    for (const char *scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Runs after every test and every data row, failed ones included. The Leave event is needed
// because a link keeps its hover colour when the box is hidden, as reopensSameBoxWithLinkColours
// shows, and the next test would start with that colour.
void TestAboutBox::cleanup()
{
    m_box->hide();
    for (LinkLabel *label : m_box->findChildren<LinkLabel *>()) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
    }
    m_catcher.opened.clear();
}

bool TestAboutBox::runShown(const std::function<void()> &action)
{
    bool leftOpen = false;
    // Made before exec(), which does not return until the box closes. From then on only the
    // driver's callback can act.
    const ModalDriver driver([&](QWidget *shown) {
        // Some other modal widget is just closed without running the action, so leftOpen stays
        // false and a test that expects the box to stay open fails.
        if (shown == m_box.get()) {
            action();
            // Read before the close below, which would otherwise hide whether the action itself
            // had closed the box.
            leftOpen = m_box->isVisible();
        }
        shown->close();
    });
    m_box->exec();
    return driver.fired() && leftOpen;
}

void TestAboutBox::createdHiddenAsLaidOut()
{
    QVERIFY(!m_box->isVisible());
    QCOMPARE(m_box->objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(m_box->windowTitle(), QStringLiteral("O programu..."));
    // Equal minimum and maximum sizes keep the box from being resized.
    QCOMPARE(m_box->minimumSize(), QSize(392, 194));
    QCOMPARE(m_box->maximumSize(), QSize(392, 194));
    QVERIFY(!(m_box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(m_box->font().pixelSize(), 11);
    QCOMPARE(m_controls->ProgramIcon->pixmap().size(), QSize(57, 49));
    // As neither a default nor an auto-default button, OK reacts to Enter only when it has the
    // focus. The "Enter without focus" row of keysInTheBox relies on this.
    QVERIFY(!m_controls->okButton->isDefault());
    QVERIFY(!m_controls->okButton->autoDefault());
    QVERIFY(!m_controls->okButton->icon().isNull());
}

void TestAboutBox::controlsAsLaidOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text"); // null: not a caption of its own size

    QTest::newRow("panel") << "panel" << QRect(8, 8, 377, 145) << QString();
    QTest::newRow("ProgramIcon") << "ProgramIcon" << QRect(8, 8, 57, 49) << QString();
    QTest::newRow("ProductName") << "ProductName" << QRect(120, 16, 77, 13) << "Quelvora 1.2";
    QTest::newRow("Version") << "Version" << QRect(120, 40, 222, 13)
                             << "Prozkoumejte nekonečně členitý fraktální útvar";
    // An empty text is not a null one: the null rows have their size compared, while this row
    // still goes through the caption checks, with the expected text worked out from the link's
    // address.
    QTest::newRow("firstLink") << "firstLink" << QRect(8, 72, 88, 13) << "";
    QTest::newRow("firstLinkNote") << "firstLinkNote" << QRect(112, 72, 252, 13)
                                   << " - Informace, novější verze, ostatní mé hry a programy";
    QTest::newRow("secondLink") << "secondLink" << QRect(8, 104, 100, 13) << "";
    QTest::newRow("secondLinkNote") << "secondLinkNote" << QRect(112, 104, 243, 13)
                                    << " - Programování na zakázku, tvorba WWW stránek";
    QTest::newRow("okButton") << "okButton" << QRect(160, 163, 81, 25) << QString();
}

void TestAboutBox::controlsAsLaidOut()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    auto *control = m_box->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->pos(), geometry.topLeft());
    // Only these controls have the row's width and height compared. A caption's size depends on
    // the font in use, so for captions the row fixes just the position, and the size is compared
    // with the label's own hint.
    if (text.isNull()) {
        QCOMPARE(control->size(), geometry.size());
        return;
    }
    // Captions size themselves to their text in the box's font.
    auto *label = qobject_cast<QLabel *>(control);
    QVERIFY(label);
    if (auto *linkLabel = qobject_cast<LinkLabel *>(label)) {
        QVERIFY(linkLabel->address().isValid());
        QVERIFY(linkLabel->address().scheme().startsWith(QLatin1String("http")));
        text = LinkLabel::captionFor(linkLabel->address());
        QVERIFY(!text.isEmpty());
    }
    QCOMPARE(label->text(), text);
    QCOMPARE(label->size(), label->sizeHint());
    // A caption may be wider than its row says, but it must still fit inside its parent.
    QVERIFY(label->parentWidget()->contentsRect().contains(label->geometry()));
}

void TestAboutBox::linkCaptions_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("caption");

    QTest::newRow("site") << "https://www.example.com/"
                          << "www.example.com";
    QTest::newRow("without slash") << "http://example.org"
                                   << "example.org";
    QTest::newRow("page") << "https://example.org/hry/"
                          << "example.org/hry";
}

void TestAboutBox::linkCaptions()
{
    QFETCH(QString, address);
    QFETCH(QString, caption);
    QCOMPARE(LinkLabel::captionFor(QUrl(address)), caption);
}

void TestAboutBox::linkColoursFollowPointer_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("firstLink") << "firstLink";
    QTest::newRow("secondLink") << "secondLink";
}

void TestAboutBox::linkColoursFollowPointer()
{
    QFETCH(QString, name);
    LinkLabel *label = link(name);
    QVERIFY(label);
    QVERIFY(label->font().underline());
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    // Plain blue is the link colour of the default palette, so this holds only while the box has
    // no palette of its own. linkColoursComeFromThePalette therefore restores it.
    QCOMPARE(label->fontColour(), QColor(0, 0, 255));

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(label, &enter);
    QCOMPARE(label->fontColour(), QColor(0, 255, 255));
    // Hovering must change just the link under the pointer, so each of the others is checked to be
    // still blue.
    for (LinkLabel *other : m_box->findChildren<LinkLabel *>())
        if (other != label)
            QCOMPARE(other->fontColour(), QColor(0, 0, 255));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    QCOMPARE(label->fontColour(), QColor(0, 0, 255));
}

void TestAboutBox::linkClickOpensItsAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releasedInside");
    QTest::addColumn<bool>("opens");

    // Three rows for each link: only a left press that is also released on the link opens the
    // address.
    for (const char *name : {"firstLink", "secondLink"}) {
        QTest::addRow("%s clicked", name) << name << Qt::LeftButton << true << true;
        QTest::addRow("%s released elsewhere", name) << name << Qt::LeftButton << false << false;
        QTest::addRow("%s right button", name) << name << Qt::RightButton << true << false;
    }
}

void TestAboutBox::linkClickOpensItsAddress()
{
    QFETCH(QString, name);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releasedInside);
    QFETCH(bool, opens);

    LinkLabel *label = link(name);
    QVERIFY(label);
    const bool stayedOpen = runShown([&] {
        const QPoint inside = label->rect().center();
        QTest::mousePress(label, button, {}, inside);
        // The release goes to the label even when its point lies 20 pixels left of the label's
        // edge, just as a widget that took the press also receives the release.
        QTest::mouseRelease(label, button, {}, releasedInside ? inside : QPoint(-20, inside.y()));
    });

    QVERIFY(stayedOpen);
    // The whole list is compared, so opening the address twice fails as well as not opening it.
    QCOMPARE(m_catcher.opened, opens ? QList<QUrl>{label->address()} : QList<QUrl>());
}

void TestAboutBox::keysInTheBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus"); // empty: no control has it
    QTest::addColumn<bool>("closes");

    QTest::newRow("Enter on OK") << int(Qt::Key_Return) << "okButton" << true;
    QTest::newRow("keypad Enter on OK") << int(Qt::Key_Enter) << "okButton" << true;
    QTest::newRow("Space on OK") << int(Qt::Key_Space) << "okButton" << true;
    QTest::newRow("Enter without focus") << int(Qt::Key_Return) << "" << false;
    // Esc must leave the box open wherever the focus is, unlike the usual behaviour of a QDialog.
    QTest::newRow("Esc on OK") << int(Qt::Key_Escape) << "okButton" << false;
    QTest::newRow("Esc on a link") << int(Qt::Key_Escape) << "secondLink" << false;
    QTest::newRow("Esc without focus") << int(Qt::Key_Escape) << "" << false;
}

void TestAboutBox::keysInTheBox()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(bool, closes);

    // Shown before the box, so that there is a window for the modal box to block.
    OtherWindow mainWindow;
    QVERIFY(mainWindow.exposed());
    bool focusAsWanted = false;
    bool modalAfterKey = false;
    const bool stayedOpen = runShown([&] {
        QWindow *window = m_box->windowHandle();
        // Leaving early keeps focusAsWanted false, so a window that never became active fails the
        // test instead of passing the rows that expect the box to stay open.
        if (!QTest::qWaitForWindowActive(window))
            return;
        if (focus.isEmpty()) {
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            focusAsWanted = !QApplication::focusWidget();
        } else {
            QWidget *control = m_box->findChild<QWidget *>(focus);
            control->setFocus(Qt::TabFocusReason);
            focusAsWanted = control->hasFocus();
        }
        // Through the window, so the key goes wherever the focus is.
        QTest::keyClick(window, static_cast<Qt::Key>(key));
        // Lets a close that the key only queued take effect before visibility is read.
        QCoreApplication::processEvents();
        if (m_box->isVisible()) {
            mainWindow.clickButton();
            // Still being visible is not enough. The box must also be the active modal widget, and
            // the click just sent to the other window must not have reached its button.
            modalAfterKey = QApplication::activeModalWidget() == m_box.get() && mainWindow.clicks() == 0;
        }
    });

    QVERIFY(focusAsWanted);
    QCOMPARE(stayedOpen, !closes);
    if (stayedOpen)
        QVERIFY2(modalAfterKey, "the box no longer keeps the other window from input");
}

void TestAboutBox::titleBarCloseClosesTheBox()
{
    // The request a window manager sends for the title bar's close button,
    // delivered to the window as the platform delivers it.
    const bool stayedOpen = runShown([&] {
        QCloseEvent request;
        QCoreApplication::sendEvent(m_box->windowHandle(), &request);
    });
    QVERIFY(!stayedOpen);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestAboutBox::tabReachesTheLinksAfterOk()
{
    QStringList focused;
    QStringList framed; // the links with a ring in the highlight colour just left of them
    runShown([&] {
        if (!QTest::qWaitForWindowActive(m_box->windowHandle()))
            return;
        const QRgb highlight = m_box->palette().color(QPalette::Highlight).rgb();
        // Focus is noted before each Tab, so the four rounds give the starting control, the two
        // links and the return to OK.
        for (int i = 0; i < 4; ++i) {
            QWidget *widget = QApplication::focusWidget();
            focused.append(widget ? widget->objectName() : QString());
            const QImage panel = m_controls->panel->grab().toImage();
            QStringList ringed;
            for (LinkLabel *label : {m_controls->firstLink, m_controls->secondLink}) {
                // One pixel left of the label at half its height: a link at (8, 72) that is 13
                // high is sampled at (7, 78). The position is used as a point in the panel's
                // picture, so the links must be direct children of the panel.
                const QPoint outside(label->x() - 1, label->y() + label->height() / 2);
                if (panel.pixel(outside) == highlight)
                    ringed.append(label->objectName());
            }
            // Had both links a ring at once, the entry would read "firstLink+secondLink" and the
            // comparison would fail.
            framed.append(ringed.join(QLatin1Char('+')));
            QTest::keyClick(m_box->windowHandle(), Qt::Key_Tab);
        }
    });
    // If the window never became active both lists are empty, and this comparison fails.
    QCOMPARE(focused, QStringList({"okButton", "firstLink", "secondLink", "okButton"}));
    QCOMPARE(framed, QStringList({"", "firstLink", "secondLink", ""}));
}

void TestAboutBox::linkKeysOpenItsAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opens");

    for (const char *name : {"firstLink", "secondLink"}) {
        QTest::addRow("%s Enter", name) << name << int(Qt::Key_Return) << true;
        QTest::addRow("%s keypad Enter", name) << name << int(Qt::Key_Enter) << true;
        QTest::addRow("%s Space", name) << name << int(Qt::Key_Space) << true;
        // An ordinary letter shows that the link does not open on just any key.
        QTest::addRow("%s letter", name) << name << int(Qt::Key_A) << false;
    }
}

void TestAboutBox::linkKeysOpenItsAddress()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(bool, opens);

    LinkLabel *label = link(name);
    QVERIFY(label);
    bool focused = false;
    const bool stayedOpen = runShown([&] {
        if (!QTest::qWaitForWindowActive(m_box->windowHandle()))
            return;
        label->setFocus(Qt::TabFocusReason);
        focused = label->hasFocus();
        // Sent to the window, so the key reaches the link only through the focus set above.
        QTest::keyClick(m_box->windowHandle(), static_cast<Qt::Key>(key));
    });

    QVERIFY(focused);
    // The key opens the address; it does not close the box as Enter on OK would.
    QVERIFY(stayedOpen);
    QCOMPARE(m_catcher.opened, opens ? QList<QUrl>{label->address()} : QList<QUrl>());
}

void TestAboutBox::linksAreAccessibleLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("firstLink") << "firstLink";
    QTest::newRow("secondLink") << "secondLink";
}

void TestAboutBox::linksAreAccessibleLinks()
{
    QFETCH(QString, name);
    LinkLabel *label = link(name);
    QVERIFY(label);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Link);
    QCOMPARE(iface->text(QAccessible::Name), label->text());
    QCOMPARE(iface->text(QAccessible::Description), label->address().toString());
    QVERIFY(iface->state().focusable);
    QVERIFY(iface->state().linked);

    // A screen reader's press opens the address, as a click does.
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The box is not shown in this test, so the action has to work without focus or pointer.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_catcher.opened, QList<QUrl>{label->address()});
}

void TestAboutBox::linkColoursComeFromThePalette()
{
    // A dark theme's link colour, say.
    QPalette palette = m_box->palette();
    const QColor link(42, 130, 218);
    palette.setColor(QPalette::Link, link);
    // The links have no palette of their own to set here: they must pick the new colour up from
    // the box.
    m_box->setPalette(palette);
    LinkLabel *label = m_controls->firstLink;
    const QColor normal = label->fontColour(), other = m_controls->secondLink->fontColour();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(label, &enter);
    const QColor hovered = label->fontColour();
    // The colours are read first, the palette is restored next and the checks come last, so a
    // failing check cannot leave the changed palette to the later tests.
    m_box->setPalette(QPalette());

    QCOMPARE(normal, link);
    QCOMPARE(other, link);
    QCOMPARE(hovered, LinkLabel::hoverColourFor(link));
    // And back to the desktop's own once the theme changes back.
    QCOMPARE(m_controls->secondLink->fontColour(), QGuiApplication::palette().color(QPalette::Link));
}

void TestAboutBox::hoverColourFromLinkColour_data()
{
    QTest::addColumn<QColor>("link");
    QTest::addColumn<QColor>("hover");

    // The coloured rows turn the hue back by 60 degrees and keep saturation and value: blue goes
    // from 240 to 180, the dark theme's from 210 to 150, and red from 0 round to 300. Grey has no
    // hue to turn, so it is lightened by half, from 100 to 150.
    QTest::newRow("blue") << QColor(0, 0, 255) << QColor(0, 255, 255);
    QTest::newRow("dark theme") << QColor(42, 130, 218) << QColor(42, 218, 130);
    QTest::newRow("red wraps round") << QColor(255, 0, 0) << QColor(255, 0, 255);
    QTest::newRow("grey gets lighter") << QColor(100, 100, 100) << QColor(150, 150, 150);
}

void TestAboutBox::hoverColourFromLinkColour()
{
    QFETCH(QColor, link);
    QFETCH(QColor, hover);
    // QColor's comparison includes the colour model, so a result left in HSV would differ even
    // with the same red, green and blue.
    QCOMPARE(LinkLabel::hoverColourFor(link), hover);
}

void TestAboutBox::blocksOtherWindowsWhileShown()
{
    OtherWindow mainWindow;
    QVERIFY(mainWindow.exposed());

    QWidget *modal = nullptr;
    QWindow *modalWindow = nullptr;
    // This and offCentre start at values that fail the checks below, so the test cannot pass if
    // the action never runs.
    int clicksWhileShown = -1;
    QPoint offCentre(-1000, -1000);
    runShown([&] {
        modal = QApplication::activeModalWidget();
        // Modality is checked for the widget and for its native window, as each is tracked
        // separately.
        modalWindow = QGuiApplication::modalWindow();
        mainWindow.clickButton();
        clicksWhileShown = mainWindow.clicks();
        const QRect screen = m_box->screen()->availableGeometry();
        offCentre = m_box->frameGeometry().center() - screen.center();
    });

    QCOMPARE(modal, m_box.get());
    QCOMPARE(modalWindow, m_box->windowHandle());
    QCOMPARE(clicksWhileShown, 0);
    // One pixel is allowed because QRect::center() rounds to whole pixels: a width of 392 starting
    // at 0 has its centre at 195.
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1, "not centred on the screen");

    QVERIFY(!m_box->isVisible());
    mainWindow.clickButton();
    // The same click now gets through, which shows that the zero above came from the modal box and
    // not from a click that missed the button.
    QCOMPARE(mainWindow.clicks(), 1);
}

void TestAboutBox::reopensSameBoxWithLinkColours()
{
    // Becomes null if closing deletes the box, which the check after the first showing would
    // catch.
    const QPointer<AboutBox> box = m_box.get();
    runShown([&] {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), m_controls->firstLink->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(m_controls->firstLink, &enter);
        // OK is clicked while the link is still hovered, and no Leave event is sent, so the link
        // keeps its hover colour while the box is hidden.
        m_controls->okButton->click();
    });
    QVERIFY(box);
    QVERIFY(!box->isVisible());

    QColor colourWhenReopened, colourAfterLeave;
    QWidget *reopened = nullptr;
    const bool stayedOpen = runShown([&] {
        reopened = QApplication::activeModalWidget();
        colourWhenReopened = m_controls->firstLink->fontColour();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_controls->firstLink, &leave);
        colourAfterLeave = m_controls->firstLink->fontColour();
    });

    QVERIFY(stayedOpen);
    QCOMPARE(reopened, box.data());
    // The reopened box still shows the hover colour, and only the Leave event sent during the
    // second showing brings the plain blue back.
    QCOMPARE(colourWhenReopened, QColor(0, 255, 255));
    QCOMPARE(colourAfterLeave, QColor(0, 0, 255));
}

// Creates a full QApplication, which widgets need, before the test object, so the box is destroyed
// while the application still exists.
QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
