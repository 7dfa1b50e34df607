// What a history box saves when another window shares the settings file: its own entries,
// then what the file gained since it was loaded, never what this window dropped.
#include <QTest>

#include "app/rules/HistoryMerge.h"

using namespace verandel;

// merged() compares the whole list that MergedHistory() returns, so a wrong order fails as surely
// as a missing or extra entry.
class TestHistoryMerge : public QObject {
    Q_OBJECT
private slots:
    void merged_data()
    {
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("saved");
        // "a" was there at load time, so only y and x count as gained. They follow the own entries
        // in their stored order.
        QTest::newRow("another window added two")
            << QStringList{"b", "a"} << QStringList{"a"} << QStringList{"y", "x", "a"} << 10
            << QStringList{"b", "a", "y", "x"};
        QTest::newRow("nobody else wrote")
            << QStringList{"b", "a"} << QStringList{"a"} << QStringList{"a"} << 10 << QStringList{"b", "a"};
        // b and a stand in loaded as well as stored, so they are no gain, and c already fills the
        // one place.
        QTest::newRow("dropped by a lower limit stays dropped")
            << QStringList{"c"} << QStringList{"c", "b", "a"} << QStringList{"c", "b", "a"} << 1 << QStringList{"c"};
        // A limit of 0 wins over everything, even over "new", which was gained since the load.
        QTest::newRow("なし keeps nothing")
            << QStringList{} << QStringList{"a"} << QStringList{"new", "a"} << 0 << QStringList{};
        // Duplicates are found without regard to case, and the own spelling is the one kept.
        QTest::newRow("same entry in another case")
            << QStringList{"Movie.amc"} << QStringList{} << QStringList{"movie.amc", "other.amc"} << 10
            << QStringList{"Movie.amc", "other.amc"};
        // Four own entries leave one of five places, so x gets in and y and z are cut.
        QTest::newRow("up to the limit") << QStringList{"a", "b", "c", "d"} << QStringList{}
                                         << QStringList{"x", "y", "z"} << 5 << QStringList{"a", "b", "c", "d", "x"};
        // With nothing loaded, all stored entries count as gained, but a repeated one is saved
        // once.
        QTest::newRow("no file at load") << QStringList{"mine"} << QStringList{} << QStringList{"theirs", "theirs"}
                                         << 10 << QStringList{"mine", "theirs"};
    }
    void merged()
    {
        QFETCH(QStringList, own);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, stored);
        QFETCH(int, limit);
        QFETCH(QStringList, saved);
        QCOMPARE(MergedHistory(own, loaded, stored, limit), saved);
    }
};

QTEST_GUILESS_MAIN(TestHistoryMerge)
#include "tst_HistoryMerge.moc"
