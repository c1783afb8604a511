#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

struct ModalDriver::Poller : QObject {
    QTimer timer;
    QElapsedTimer clock;
};

ModalDriver::ModalDriver(Action action, int timeoutMs) : m_poller(new Poller)
{
    m_poller->clock.start();
    m_poller->timer.setInterval(10);
    QObject::connect(&m_poller->timer, &QTimer::timeout, m_poller, [this, action, timeoutMs] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            m_poller->timer.stop();
            m_fired = true;
            action(dialog);
        } else if (m_poller->clock.elapsed() > timeoutMs) {
            m_poller->timer.stop();
        }
    });
    m_poller->timer.start();
}

ModalDriver::~ModalDriver()
{
    delete m_poller;
}

QString acceptNextErrorMessage(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            const QString text = box->text();
            box->button(QMessageBox::Ok)->click();
            QCoreApplication::processEvents();
            return text;
        }
        QTest::qWait(10);
    }
    return {};
}
