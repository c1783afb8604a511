// The history of views on its own: recording, going back and forward, the
// entries dropped ahead of a new view, and the bound.
#include "view/ViewHistory.h"

#include <QTest>

#include <cctype>

namespace {

// A lower-case letter is a view whose left edge reads as that letter; the
// upper-case letter is the same texts with another limit.
ViewHistory::Entry viewOf(char name)
{
    // tolower is undefined for negative values other than EOF, which a plain char can hold, so the
    // name goes through unsigned char first.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(name)));
    // Both 'a' and 'A' give the left text "a"; the limit alone differs, 30 against 40.
    return {{std::string(1, lower), "0,5", "-1,25", "1,25"}, name == lower ? 30 : 40};
}

// The reverse of viewOf: it takes the letter from the left text and its case from the limit, so a
// returned entry can be compared with the script.
QString nameOf(const ViewHistory::Entry &view)
{
    const QString letter = QString::fromStdString(view.texts[0]);
    return view.limit == 30 ? letter : letter.toUpper();
}

// "a [b] c": the entries, oldest first, the current one in brackets.
QString stateOf(const ViewHistory &history)
{
    QStringList names;
    // An empty history skips the loop and gives an empty string, so its current index is not
    // looked at.
    for (std::size_t i = 0; i < history.entries().size(); ++i) {
        const QString name = nameOf(history.entries()[i]);
        names << (i == history.currentIndex() ? u'[' + name + u']' : name);
    }
    return names.join(u' ');
}

// A distinct left text for each n keeps neighbours unequal; recording a view equal to the current
// one adds no entry and would upset the counts.
ViewHistory::Entry numbered(int n)
{
    return {{std::to_string(n), "1", "0", "1"}, 30};
}

} // namespace

// The script rows check the order of moves on short histories, and the two bound tests check what
// falls out once the history is full.
class ViewHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void script_data()
    {
        // A letter records that view, "<" goes back, ">" forward, "!" is a
        // view asked for that drew nothing; moves lists what each "<" or ">"
        // returned ("-" for nothing).
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("state");

        QTest::newRow("empty") << "<>"
                               << "--"
                               << "";
        QTest::newRow("one view") << "a<>"
                                  << "--"
                                  << "[a]";
        QTest::newRow("back and forward") << "abc<<>"
                                          << "bab"
                                          << "a [b] c";
        QTest::newRow("back at the start") << "ab<<<"
                                           << "a--"
                                           << "[a] b";
        QTest::newRow("forward at the end") << "ab<>>"
                                            << "ab-"
                                            << "a [b]";
        // After two steps back a is current, so recording d drops b and c and leaves d as the
        // newest entry.
        QTest::newRow("a new view drops those ahead") << "abc<<d"
                                                      << "ba"
                                                      << "a [d]";
        QTest::newRow("forward after a new view") << "abc<d>"
                                                  << "b-"
                                                  << "a b [d]";
        QTest::newRow("equal view not recorded twice") << "aab<<"
                                                       << "a-"
                                                       << "[a] b";
        // Recording a view equal to the current one is no new view, so b and c stay and ">" still
        // reaches b.
        QTest::newRow("the current view again keeps those ahead") << "abc<<a>"
                                                                  << "bab"
                                                                  << "a [b] c";
        // A new view is compared with the current entry alone: with b current, a is recorded again
        // although it is already in the history.
        QTest::newRow("an older view again is a new entry") << "aba<"
                                                            << "b"
                                                            << "a [b] a";
        QTest::newRow("only the limit differs") << "aA<"
                                                << "a"
                                                << "[a] A";
        // The refused view is not an entry, but the next "<" steps back from it: it returns b
        // without moving, and the one after that returns a.
        QTest::newRow("back after a refused view shows the current one") << "ab!<<"
                                                                         << "ba"
                                                                         << "[a] b";
        QTest::newRow("a refused view with one entry") << "a!<<"
                                                       << "a-"
                                                       << "[a]";
        // Refusals do not add up: one "<" uses up both.
        QTest::newRow("two refused views are one step") << "ab!!<"
                                                        << "b"
                                                        << "a [b]";
        // Recording c ends the refusal. Were it still pending, "<" would return c itself instead
        // of b.
        QTest::newRow("a view drawn after a refused one") << "ab!c<"
                                                          << "b"
                                                          << "a [b] c";
        // The move forward to c ends the refusal as well, so the last "<" goes on to b instead of
        // returning c.
        QTest::newRow("forward from a refused view") << "abc<!><"
                                                     << "bcb"
                                                     << "a [b] c";
        // A ">" that finds nothing ahead leaves the refusal pending, so "<" still returns b.
        QTest::newRow("forward at the end keeps the refusal") << "ab!><"
                                                              << "-b"
                                                              << "a [b]";
        QTest::newRow("refused with no entries") << "!<>"
                                                 << "--"
                                                 << "";
    }
    void script()
    {
        QFETCH(QString, script);
        QFETCH(QString, moves);
        QFETCH(QString, state);
        ViewHistory history;
        QString returned;
        for (const QChar c : script) {
            if (c == u'<' || c == u'>') {
                const auto view = c == u'<' ? history.back() : history.forward();
                // A move with nowhere to go returns an empty result, which must be tested before
                // it is dereferenced.
                returned += view ? nameOf(*view) : QStringLiteral("-");
            } else if (c == u'!') {
                history.refuse();
            } else {
                history.record(viewOf(c.toLatin1()));
            }
        }
        QCOMPARE(returned, moves);
        QCOMPARE(stateOf(history), state);
    }

    void boundDropsTheOldest()
    {
        ViewHistory history;
        // Five more than fit: views 0 to 4 must fall out, and view 5 becomes the oldest.
        const int recorded = int(ViewHistory::kDefaultCapacity) + 5;
        for (int n = 0; n < recorded; ++n)
            history.record(numbered(n));
        QCOMPARE(history.entries().size(), ViewHistory::kDefaultCapacity);
        int backs = 0;
        std::optional<ViewHistory::Entry> last;
        // Walks back until there is nothing older. Starting on the newest entry, a full history
        // allows one step fewer than its capacity, and last ends up holding the oldest entry.
        while (const auto view = history.back()) {
            last = view;
            ++backs;
        }
        QCOMPARE(backs, int(ViewHistory::kDefaultCapacity) - 1);
        QVERIFY(last);
        QCOMPARE(*last, numbered(recorded - int(ViewHistory::kDefaultCapacity)));
    }

    void boundCountsOnlyTheEntriesKept()
    {
        // Going back from a full history and recording drops the entries
        // ahead, so the oldest stays.
        ViewHistory history;
        const int full = int(ViewHistory::kDefaultCapacity);
        for (int n = 0; n < full; ++n)
            history.record(numbered(n));
        // Makes the entry before the newest current, so that the next record first drops view full
        // - 1.
        QVERIFY(history.back());
        history.record(numbered(full));
        QCOMPARE(history.entries().size(), ViewHistory::kDefaultCapacity);
        QCOMPARE(history.entries().front(), numbered(0));
        QCOMPARE(history.entries().back(), numbered(full));
        // Dropping one entry and adding one keeps the size at the capacity. The new view follows
        // full - 2 directly, which shows that full - 1 went and not the oldest.
        QCOMPARE(history.entries()[history.entries().size() - 2], numbered(full - 2));
    }
};

// The history needs neither an application object nor an event loop, so the tests run without
// them.
QTEST_APPLESS_MAIN(ViewHistoryTest)
#include "tst_viewhistory.moc"
