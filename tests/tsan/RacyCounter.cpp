// A deliberate data race, for the ThreadSanitizer build only: two threads
// add to one counter without a lock, from a timer event in Qt's event loop,
// inside a Qt Test function, so that Qt's frames are on the stack as they
// are on every engine test's. Run with the engine tests' suppressions, it
// must be reported: suppressions that hid it would hide the engine's races
// too.

#include <QTest>
#include <QTestEventLoop>
#include <QTimer>

#include <thread>

namespace {

// Not inlined, so that the report names it.
[[gnu::noinline]] void addUnlocked(int &counter)
{
    for (int k = 0; k < 1000; ++k)
        ++counter;
}

void raceOn(int &counter)
{
    std::thread other([&counter] { addUnlocked(counter); });
    addUnlocked(counter);
    other.join();
}

} // namespace

class RacyCounter : public QObject {
    Q_OBJECT

private slots:
    void unlockedCounterFromAnEvent()
    {
        int counter = 0;
        QTimer::singleShot(0, this, [&counter] {
            raceOn(counter);
            QTestEventLoop::instance().exitLoop();
        });
        QTestEventLoop::instance().enterLoop(60);
        QVERIFY(!QTestEventLoop::instance().timeout());
    }
};

QTEST_GUILESS_MAIN(RacyCounter)

#include "RacyCounter.moc"
