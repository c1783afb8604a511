/*
 * Answers modal dialogs from a timer, because the code that called exec() is blocked until its
 * dialog closes. The timer ticks in the dialog's own event loop; a tick that finds a new dialog
 * notes it, and a later one runs the next action on it. The driver must live until the handler
 * returns, since its destructor ends the polling.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

struct ModalDriver::Poller : QObject {
    QTimer timer;
    QElapsedTimer clock;
    std::vector<Action> actions;
    std::size_t next = 0;
    // These pointers become null when their dialog is destroyed, so a later dialog at the same
    // address is not taken for the old one.
    QPointer<QWidget> seen;
    QPointer<QWidget> handled;
};

ModalDriver::ModalDriver(Action action, int timeoutMs)
    : ModalDriver(std::vector<Action>{std::move(action)}, timeoutMs)
{
}

ModalDriver::ModalDriver(std::vector<Action> actions, int timeoutMs) : m_poller(new Poller)
{
    m_poller->actions = std::move(actions);
    m_poller->clock.start();
    m_poller->timer.setInterval(10);
    Poller *poller = m_poller;
    QObject::connect(&poller->timer, &QTimer::timeout, poller, [poller, timeoutMs] {
        QWidget *dialog = QApplication::activeModalWidget();
        // The time counts from construction and covers all the actions together. After it no
        // dialog is answered any more, and fired() stays false unless the last action had already
        // begun.
        if (poller->clock.elapsed() > timeoutMs) {
            poller->timer.stop();
        } else if (!dialog || dialog == poller->handled) {
            // Nothing new is up yet.
        } else if (dialog != poller->seen) {
            // Act only once the dialog has been up for a whole poll: closing
            // it while exec() is still showing it would leave exec() waiting.
            poller->seen = dialog;
        } else if (dialog->isVisible()) {
            poller->handled = dialog;
            // The count and the timer are settled before the action runs, and the poller is not
            // touched afterwards. Stopping at the last action keeps next within the list.
            const Action action = poller->actions[poller->next++];
            if (poller->next == poller->actions.size())
                poller->timer.stop();
            action(dialog);
        }
    });
    poller->timer.start();
}

ModalDriver::~ModalDriver()
{
    delete m_poller;
}

bool ModalDriver::fired() const
{
    return m_poller->next == m_poller->actions.size();
}

QString acceptErrorBox(QWidget *dialog)
{
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (!box)
        return QStringLiteral("<not a message box>");
    // Read before the click, which closes the box.
    const QString text = box->text();
    box->button(QMessageBox::Ok)->click();
    return text;
}

void chooseFile(QWidget *dialog, const QString &fileName)
{
    auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
    QVERIFY2(fileDialog, "no file dialog shown");
    auto *nameEdit = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY2(nameEdit, "file dialog without a name field");
    nameEdit->setText(fileName);
    // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs the
    // file dialog's version.
    static_cast<QDialog *>(fileDialog)->accept();
}
