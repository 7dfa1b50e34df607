// The run of すべて作成 without widgets: what each row of the list becomes, from the plan to its
// tag, on rows made up here (no files: the sizes are given as measured).
#include <QDir>
#include <QTest>

#include "app/rules/Batch.h"
#include "platform/system/Sjis.h"

using namespace verandel;

namespace {

const QChar Slash = QLatin1Char('/');

TBatchRow Row(const QString& Name)
{
    TBatchRow row;
    row.File = QDir::toNativeSeparators(QStringLiteral("/camera/") + Name + QStringLiteral(".amc"));
    row.CopyName = Name + QStringLiteral(".amc");
    row.Title = Name;
    row.Standby = Name;
    row.Size = {1000, true};
    return row;
}

TMakeInputs Window(TMakeMode Page)
{
    TMakeInputs in;
    in.Page = Page;
    in.HtmlDir = QStringLiteral("/site/pages/");
    in.MovieDir = QStringLiteral("/site/movies/");
    in.HtmlDirDirect = QStringLiteral("/site/pages/");
    return in;
}

// The tag the window makes for the row alone.
std::string AloneTag(const TBatchRow& Row, TMakeMode Page)
{
    TMakeInputs in = RowInputs(Row, Window(Page));
    return ComposeTagText(std::get<TMakePlan>(CheckInputs(in, Slash)).Request);
}

TCopyResult Outcome(TCopyResult::TOutcome Outcome)
{
    return {Outcome, QStringLiteral("/camera/x.amc"), QStringLiteral("disk full")};
}

} // namespace

class TestBatchRun : public QObject {
    Q_OBJECT

private slots:
    // A row that breaks a rule shows the rule's message and is not made; the others are planned
    // as the window plans them, and the copies go in row order.
    void planAndCopies()
    {
        QList<TBatchRow> rows{Row("a"), Row("b"), Row("c")};
        rows[1].Title = QStringLiteral("  ");
        TBatchRun run = PlanBatch(rows, Window(mmCopy), Slash);
        QCOMPARE(run.Size(), 3);
        QCOMPARE(run.Results(), QStringList({"", "データフォルダに保存されるファイル名を入力・選択してください", ""}));
        QCOMPARE(run.Question(), QString());
        const QList<TBatchCopier::TJob> jobs = run.Start();
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs[0].Row, 0);
        QCOMPARE(jobs[0].Source, rows[0].File);
        QCOMPARE(jobs[0].Destination, QStringLiteral("/site/movies/a.amc"));
        QCOMPARE(jobs[0].Size, 1000);
        QCOMPARE(jobs[1].Row, 2);
        // Nothing is made before its copy.
        QCOMPARE(run.Tags().size(), 0);
        run.Copied(2, Outcome(TCopyResult::Done));
        run.Copied(0, Outcome(TCopyResult::Done));
        QCOMPARE(run.Tags(), QList<std::string>({AloneTag(rows[0], mmCopy), AloneTag(rows[2], mmCopy)}));
        QCOMPARE(run.MadeRows().size(), 2);
        QCOMPARE(run.MadeRows()[1].File, rows[2].File);
        QCOMPARE(run.Summary(),
                 QStringLiteral("2 件のタグを作成しました。\n作成しなかった行:\n"
                                "b.amc: データフォルダに保存されるファイル名を入力・選択してください"));
    }

    // What each outcome of a copy shows, and whether the row still gets its tag.
    void copyOutcomes_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("tagged");
        const QString failure = QStringLiteral("「/camera/x.amc」をコピーできませんでした。 disk full");
        QTest::newRow("done") << int(TCopyResult::Done) << "作成しました" << true;
        QTest::newRow("kept") << int(TCopyResult::Declined) << "作成しました (コピーは元のファイルのまま)" << true;
        QTest::newRow("failed") << int(TCopyResult::Failed) << "作成しました (" + failure + ")" << true;
        QTest::newRow("source changed") << int(TCopyResult::SourceChanged) << failure << false;
    }
    void copyOutcomes()
    {
        QFETCH(int, outcome);
        QFETCH(QString, result);
        QFETCH(bool, tagged);
        TBatchRun run = PlanBatch({Row("a")}, Window(mmCopy), Slash);
        QCOMPARE(run.Start().size(), 1);
        run.Copied(0, Outcome(TCopyResult::TOutcome(outcome)));
        QCOMPARE(run.Result(0), result);
        QCOMPARE(run.Tags().size(), tagged ? 1 : 0);
        QCOMPARE(run.Summary().startsWith(QStringLiteral("%1 件").arg(tagged ? 1 : 0)), true);
    }

    // On the direct page nothing is copied: every planned row has its tag once started.
    void directPage()
    {
        const QList<TBatchRow> rows{Row("a"), Row("b")};
        TBatchRun run = PlanBatch(rows, Window(mmDirect), Slash);
        QVERIFY(run.Start().isEmpty());
        QCOMPARE(run.Results(), QStringList({"作成しました", "作成しました"}));
        QCOMPARE(run.Tags(), QList<std::string>({AloneTag(rows[0], mmDirect), AloneTag(rows[1], mmDirect)}));
        QCOMPARE(run.Summary(), QStringLiteral("2 件のタグを作成しました。"));
    }

    // The movies that would be asked about alone are asked about in one question; a no leaves
    // them unmade and the others as they were.
    void oneQuestion()
    {
        QList<TBatchRow> rows{Row("a"), Row("b"), Row("c")};
        rows[0].Movie.State = msNotMovie;
        rows[2].Movie.State = msOk;
        rows[2].Movie.HasVideo = true;
        rows[2].Movie.Audio = akMp3;
        rows[2].Movie.AudioName = QStringLiteral("MP3");
        TBatchRun run = PlanBatch(rows, Window(mmDirect), Slash);
        QCOMPARE(run.Question(),
                 QStringLiteral("a.amc: 動画ファイルではありません。\n"
                                "c.amc: 選択が動画の内容と違います:\n"
                                "「音声」はQCELPですが、動画の音声はMP3です。\n"
                                "これらもタグを作成しますか？"));
        run.Decline();
        // Each row declined says what it was asked about.
        const QString notMade = QStringLiteral("作成しませんでした（確認に「いいえ」）: 動画ファイルではありません。");
        const QString otherSound = QStringLiteral("作成しませんでした（確認に「いいえ」）: 選択が動画の内容と違います: "
                                                  "「音声」はQCELPですが、動画の音声はMP3です。");
        QCOMPARE(run.Results(), QStringList({notMade, "", otherSound}));
        run.Start();
        QCOMPARE(run.Results(), QStringList({notMade, "作成しました", otherSound}));
        QCOMPARE(run.Summary(),
                 QStringLiteral("1 件のタグを作成しました。\n作成しなかった行:\na.amc: ") + notMade
                     + QStringLiteral("\nc.amc: ") + otherSound);
        QCOMPARE(run.Tags(), QList<std::string>({AloneTag(rows[1], mmDirect)}));
        // Said yes to, they are made as the others.
        TBatchRun yes = PlanBatch(rows, Window(mmDirect), Slash);
        yes.Start();
        QCOMPARE(yes.Tags().size(), 3);
    }

    // A cancel leaves the rows not yet copied without a tag, and says so.
    void cancelled()
    {
        TBatchRun run = PlanBatch({Row("a"), Row("b"), Row("c")}, Window(mmCopy), Slash);
        QCOMPARE(run.Start().size(), 3);
        run.Copied(0, Outcome(TCopyResult::Done));
        run.Cancelled({1, 2});
        QCOMPARE(run.Results(), QStringList({"作成しました", "中止しました", "中止しました"}));
        QCOMPARE(run.Summary(),
                 QStringLiteral("1 件のタグを作成しました。\n作成しなかった行:\n"
                                "b.amc: 中止しました\nc.amc: 中止しました"));
    }

    // A copy stopped within its file counts as cancelled; a name's control characters show as
    // escapes in the summary's lines and in its one line of 結果.
    void stoppedAndNamesShown()
    {
        QList<TBatchRow> rows{Row(QStringLiteral("a\x1b[2Jb")), Row(QStringLiteral("c"))};
        rows[0].CopyName = QStringLiteral("ab.amc");
        TBatchRun run = PlanBatch(rows, Window(mmCopy), Slash);
        QCOMPARE(run.Start().size(), 2);
        run.Copied(0, {TCopyResult::Stopped, QStringLiteral("/site/movies/ab.amc"), {}});
        run.Copied(1, {TCopyResult::Failed, QStringLiteral("/site/\nmovies/c.amc"), QStringLiteral("disk full")});
        QCOMPARE(run.Results(),
                 QStringList(
                     {"中止しました", "作成しました (「/site/\\nmovies/c.amc」をコピーできませんでした。 disk full)"}));
        QCOMPARE(run.Tags().size(), 1);
        QCOMPARE(run.Summary(),
                 QStringLiteral("1 件のタグを作成しました。\n作成しなかった行:\na\\e[2Jb.amc: 中止しました"));
    }

    // Thousands of rows, their copies reported in any order: the tags still come in row order.
    void thousandsOfRows()
    {
        QList<TBatchRow> rows;
        for (int i = 0; i < 5000; ++i)
            rows << Row(QStringLiteral("clip%1").arg(i));
        TBatchRun run = PlanBatch(rows, Window(mmCopy), Slash);
        const QList<TBatchCopier::TJob> jobs = run.Start();
        QCOMPARE(jobs.size(), 5000);
        for (qsizetype i = jobs.size() - 1; i >= 0; --i)
            run.Copied(jobs[i].Row, Outcome(TCopyResult::Done));
        const QList<std::string> tags = run.Tags();
        QCOMPARE(tags.size(), 5000);
        QVERIFY(FromSjis(tags[0]).contains(QStringLiteral("data=../movies/clip0.amc ")));
        QVERIFY(FromSjis(tags[4999]).contains(QStringLiteral("data=../movies/clip4999.amc ")));
        QCOMPARE(run.MadeRows()[1234].File, rows[1234].File);
        QCOMPARE(run.Summary(), QStringLiteral("5000 件のタグを作成しました。"));
    }
};

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_BatchRun.moc"
