// What a screen reader learns from the main window through Qt's
// accessibility: the controls' names and roles, the spin buttons' values and
// ranges, and the picture's description as renders start and end.
#include "AccessibleNames.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "PictureDescription.h"
#include "text/DecimalSeparator.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <limits>
#include <set>

namespace {

QAccessibleInterface *interfaceOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Every interface under root, root itself included.
QList<QAccessibleInterface *> wholeTree(QAccessibleInterface *root)
{
    QList<QAccessibleInterface *> all{root};
    for (qsizetype i = 0; i < all.size(); ++i)
        for (int c = 0; c < all[i]->childCount(); ++c)
            if (QAccessibleInterface *child = all[i]->child(c))
                all.append(child);
    return all;
}

QString descriptionOf(QObject *object)
{
    return interfaceOf(object)->text(QAccessible::Description);
}

// The picture's description while the draw button's render runs, as read
// from the render's own event processing (which then runs whileDrawing),
// and once it has ended.
QStringList descriptionsAcrossDraw(MainWindow &form, const std::function<void()> &whileDrawing = {})
{
    const WindowControls ui(form);
    QStringList seen;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, &form, [&] {
        if (!form.isRenderRunning())
            return;
        seen.append(descriptionOf(ui.imageOverlay));
        during.stop();
        if (whileDrawing)
            whileDrawing();
    });
    during.start(0);
    ui.drawButton->click();
    seen.append(descriptionOf(ui.imageOverlay));
    return seen;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // The offscreen platform has no accessibility bridge, so the events
    // that announce changes never leave Qt here; the AT-SPI end-to-end test
    // hears them.
    void init() { setDecimalSeparator(","); }

    void controlsHaveNamesAndRoles_data()
    {
        QTest::addColumn<QString>("path"); // object names from the window down
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");

        const int edit = QAccessible::EditableText, spin = QAccessible::SpinBox;
        QTest::newRow("left") << "leftField"
                              << "Levý okraj, reálná část" << edit;
        QTest::newRow("right") << "rightField"
                               << "Pravý okraj, reálná část" << edit;
        QTest::newRow("top") << "topField"
                             << "Horní okraj, imaginární část" << edit;
        QTest::newRow("bottom") << "bottomField"
                                << "Dolní okraj, imaginární část" << edit;
        QTest::newRow("limit") << "limitField"
                               << "Mez iterací" << spin;
        QTest::newRow("limit's text") << "limitField/edit"
                                      << "Mez iterací" << edit;
        QTest::newRow("red") << "redField"
                             << "Červená složka" << spin;
        QTest::newRow("green") << "greenField"
                               << "Zelená složka" << spin;
        QTest::newRow("blue") << "blueField"
                              << "Modrá složka" << spin;
        QTest::newRow("blue's text") << "blueField/edit"
                                     << "Modrá složka" << edit;
        QTest::newRow("up") << "redField/up"
                            << "Zvýšit" << int(QAccessible::Button);
        QTest::newRow("down") << "limitField/down"
                              << "Snížit" << int(QAccessible::Button);
        const int graphic = QAccessible::Graphic;
        QTest::newRow("red swatch") << "redSwatch"
                                    << "Ukázka červené" << graphic;
        QTest::newRow("green swatch") << "greenSwatch"
                                      << "Ukázka zelené" << graphic;
        QTest::newRow("blue swatch") << "blueSwatch"
                                     << "Ukázka modré" << graphic;
        QTest::newRow("picture") << "imageOverlay" << AccessibleNames::kPictureName << graphic;
        QTest::newRow("draw button") << "drawButton"
                                     << "Vykreslit" << int(QAccessible::Button);
        QTest::newRow("window") << ""
                                << "Quelvora v 1.2" << int(QAccessible::Window);
    }
    void controlsHaveNamesAndRoles()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(int, role);
        auto form = startMainWindow();
        QVERIFY(form);
        QObject *control = form.get();
        for (const QString &step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            control = control->findChild<QObject *>(step);
            QVERIFY2(control, qPrintable(step));
        }
        QAccessibleInterface *iface = interfaceOf(control);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
        // Reachable from the window's interface, as a screen reader walks it.
        QVERIFY(wholeTree(interfaceOf(form.get())).contains(iface));
    }

    // Whatever is added to the window later: no text field is left unnamed
    // or shares its name with another.
    void everyTextFieldHasItsOwnName()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        std::set<QString> names;
        int fields = 0;
        for (QAccessibleInterface *iface : wholeTree(interfaceOf(form.get()))) {
            if (iface->role() != QAccessible::EditableText)
                continue;
            ++fields;
            const QString name = iface->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(iface->object()->objectName()));
            QVERIFY2(names.insert(name).second, qPrintable(name));
        }
        QCOMPARE(fields, 8);
    }

    void spinButtonsTellValueAndRange_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");

        // The limit field has no bounds of its own.
        constexpr int kMin = std::numeric_limits<std::int32_t>::min();
        constexpr int kMax = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("limit") << "limitField" << 30 << kMin << kMax;
        QTest::newRow("red") << "redField" << 1 << 0 << 3;
        QTest::newRow("green") << "greenField" << 2 << 0 << 3;
        QTest::newRow("blue") << "blueField" << 3 << 0 << 3;
    }
    void spinButtonsTellValueAndRange()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        auto form = startMainWindow();
        QVERIFY(form);
        auto *spin = form->findChild<SpinEdit *>(field);
        QVERIFY(spin);
        QAccessibleInterface *iface = interfaceOf(spin);
        QAccessibleValueInterface *values = iface->valueInterface();
        QVERIFY(values);
        QCOMPARE(values->currentValue().toInt(), value);
        QCOMPARE(values->minimumValue().toInt(), minimum);
        QCOMPARE(values->maximumValue().toInt(), maximum);
        QCOMPARE(values->minimumStepSize().toInt(), 1);
        QCOMPARE(iface->text(QAccessible::Value), QString::number(value));
        QVERIFY(iface->state().focusable);

        // Typed, stepped by its action, set through the interface: the value
        // follows.
        spin->lineEdit()->setText(QStringLiteral("2"));
        QCOMPARE(values->currentValue().toInt(), 2);
        iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        QCOMPARE(spin->value(), 1);
        values->setCurrentValue(0);
        QCOMPARE(spin->value(), 0);
    }

    void pictureDescriptionFollowsTheRender()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QString expected = QStringLiteral(
            "Levý okraj -2, pravý okraj 0,5, horní okraj -1,25, dolní okraj 1,25, mez iterací %1: %2");
        QCOMPARE(descriptionOf(ui.imageOverlay), expected.arg("30", "hotovo"));

        // The view that the render reads, not what the fields hold later.
        ui.limitField->setValue(45);
        QCOMPARE(descriptionsAcrossDraw(*form, [&] { ui.limitField->setValue(46); }),
                 QStringList({expected.arg("45", "kreslím…"), expected.arg("45", "hotovo")}));
    }

    void failedRenderDescribesItsError_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("message");

        QTest::newRow("not a number") << "0,5x" << 30 << "'0,5x' is not a valid floating point value.";
        QTest::newRow("beyond a double") << "1E400" << 30 << "Floating point overflow.";
    }
    void failedRenderDescribesItsError()
    {
        QFETCH(QString, right);
        QFETCH(int, limit);
        QFETCH(QString, message);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-2", right, "-1,25", "1,25", limit);
        QString shown, describedWhileShown;
        ModalDriver driver([&](QWidget *box) {
            describedWhileShown = descriptionOf(ui.imageOverlay);
            shown = acceptErrorBox(box);
        });
        ui.drawButton->click();
        QTRY_VERIFY(driver.fired());
        QCOMPARE(shown, message);
        const QString description = descriptionOf(ui.imageOverlay);
        QCOMPARE(describedWhileShown, description);
        QVERIFY2(description.endsWith(QStringLiteral(": chyba: ") + message), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("pravý okraj %1,").arg(right)), qPrintable(description));

        // The next render that succeeds is described as done.
        setView(*form, "-2", "0,5", "-1,25", "1,25", 30);
        QCOMPARE(descriptionsAcrossDraw(*form).last(),
                 PictureDescription::text(form->viewFields(), PictureDescription::Stage::kDone));
    }

    void deepOrbitTellsItsShare_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::newRow("comma") << ",";
        QTest::newRow("full stop") << ".";
    }
    // A long reference orbit puts the share of its steps done into the
    // description, no sooner than a second after its start, and the
    // description goes back to the drawing stage once the pixels follow.
    void deepOrbitTellsItsShare()
    {
        QFETCH(QString, separator);
        setDecimalSeparator(separator.toStdString());
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // Inside the main cardioid the reference never escapes: the orbit
        // runs all of its million steps, and so does every pixel.
        const auto text = [&](const char *commaText) { return QString(commaText).replace(",", separator); };
        setView(*form, text("0,1"), text("0,10000000000000000001"), "0", text("0,00000000000000000001"),
                1000000);
        const QString drawing =
            PictureDescription::text(form->viewFields(), PictureDescription::Stage::kDrawing);
        const QRegularExpression share(QRegularExpression::escape(drawing) +
                                       QStringLiteral(" \\(referenční dráha (\\d+) %\\)"));

        // The orbit's first event processing, some milliseconds into it,
        // still sees the drawing stage; holding it for a second stands for
        // the second that a longer orbit would take. The render is abandoned
        // once its pixels have begun, or should the description never come
        // back, before they take hours.
        QString atFirstEvents;
        QStringList seen;
        QElapsedTimer sinceStart;
        QTimer during;
        connect(&during, &QTimer::timeout, form.get(), [&] {
            if (!form->isRenderRunning())
                return;
            const QString now = descriptionOf(ui.imageOverlay);
            if (!sinceStart.isValid()) {
                atFirstEvents = now;
                sinceStart.start();
                QThread::msleep(1100);
                return;
            }
            if (seen.isEmpty() || seen.last() != now)
                seen.append(now);
            if ((seen.size() > 1 && now == drawing) || sinceStart.elapsed() > 30000)
                form->abandonRender();
        });
        during.start(0);
        ui.drawButton->click();
        during.stop();

        QCOMPARE(atFirstEvents, drawing);
        QVERIFY2(seen.size() >= 2, qPrintable(seen.join('\n')));
        QCOMPARE(seen.last(), drawing);
        int lastShare = -1;
        for (qsizetype i = 0; i + 1 < seen.size(); ++i) {
            const QRegularExpressionMatch match = share.match(seen[i]);
            QVERIFY2(match.hasMatch() && match.capturedLength() == seen[i].size(), qPrintable(seen[i]));
            const int shareNow = match.captured(1).toInt();
            QVERIFY2(lastShare < shareNow && shareNow < 100, qPrintable(seen.join('\n')));
            lastShare = shareNow;
        }
    }

    // A nested render that failed during the orbit has told its error; the
    // orbit that goes on leaves that in place.
    void nestedErrorOutlastsTheOrbitsShare()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "0,1", "0,10000000000000000001", "0", "0,00000000000000000001", 1000000);
        ModalDriver driver([](QWidget *box) { acceptErrorBox(box); });
        QString failed, afterAWhile;
        QTimer during;
        connect(&during, &QTimer::timeout, form.get(), [&] {
            if (!form->isRenderRunning())
                return;
            if (failed.isEmpty()) {
                ui.leftField->setText("x");
                ui.drawButton->click();
                failed = descriptionOf(ui.imageOverlay);
                QThread::msleep(1100);
                return;
            }
            afterAWhile = descriptionOf(ui.imageOverlay);
            form->abandonRender();
        });
        during.start(0);
        ui.drawButton->click();
        during.stop();

        QVERIFY(driver.fired());
        QVERIFY2(failed.endsWith(": chyba: 'x' is not a valid floating point value."), qPrintable(failed));
        QCOMPARE(afterAWhile, failed);
    }

    void longCoordinatesAreCut()
    {
        ViewFields view;
        view.coordinates = {"-0," + std::string(100, '7'), "1", "2", "3"};
        view.limit = 5;
        const QString text = PictureDescription::text(view, PictureDescription::Stage::kDone);
        QCOMPARE(text, QStringLiteral("Levý okraj -0,%1…, pravý okraj 1, horní okraj 2, dolní okraj 3, "
                                      "mez iterací 5: hotovo")
                           .arg(QString(PictureDescription::kLongestCoordinate - 3, QLatin1Char('7'))));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
