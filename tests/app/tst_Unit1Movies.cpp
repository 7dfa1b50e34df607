#include "tests/support/AppTestSupport.h"
#include "tests/support/MovieFixtures.h"

#include "app/rules/SiteRule.h"

#include <QLabel>
#include <QRadioButton>
#include <QTimer>

using namespace verandel;
using namespace verandel::test;

namespace {
const QString Reading = QString::fromUtf16(ReadingMovieText);
} // namespace

// The window with the movie library: what a movie taken in sets, shows and asks at make.
class TestUnit1Movies : public QObject, protected TFormFixture {
    Q_OBJECT

    QString site, sources;

    QLabel* summaryOf(QWidget* Page) const
    {
        return form->findChild<QLabel*>(Page == ui->TS_copy ? QStringLiteral("lbl_orgfile_info")
                                                            : QStringLiteral("lbl_ezmovie_direct_info"));
    }

    // Takes the file in on the page with its open button; the folders point into the site. The
    // reader's answer is waited for unless Read is false.
    void takeIn(QWidget* Page, const QString& Path, bool Read = true)
    {
        ShowPage(*ui, Page);
        for (QLineEdit* edit : {ui->edt_html, ui->edt_ezmovie, ui->edt_html_direct})
            edit->setText(site);
        Choose(Page == ui->TS_copy ? ui->bbtn_fileopen : ui->bbtn_OpenMVFile, Path);
        if (Read)
            QTRY_VERIFY_WITH_TIMEOUT(summaryOf(Page)->text() != Reading, 2 * TMovieProbe::TimeLimitMs);
    }

    QString tagDisposition() const
    {
        const QString tag = QGuiApplication::clipboard()->text();
        const QString key = QStringLiteral("name=\"disposition\" value=\"");
        const qsizetype at = tag.indexOf(key);
        return at < 0 ? QString()
                      : tag.mid(at + key.size(), tag.indexOf(QLatin1Char('"'), at + key.size()) - at - key.size());
    }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
        site = Native(dir.filePath(QStringLiteral("site/")));
        sources = Native(dir.filePath(QStringLiteral("src/")));
        QVERIFY(QDir().mkpath(site) && QDir().mkpath(sources));
    }
    void init()
    {
        VERANDEL_NEED_MOVIE_READER("withoutTheLibrary");
        OpenForm(true);
    }
    void cleanup()
    {
        CloseForm();
        for (const QString& folder : {site, sources}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
    }

    // Each kind of file through the window: 映像なし and 音声 after the intake, the line under
    // the field, and the tag's disposition, the question (if any) answered yes.
    void intakeToTag_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("directPage");
        QTest::addColumn<bool>("noPicture");
        QTest::addColumn<int>("voice");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("disposition");
        QTest::newRow("video + QCELP") << "video-qcelp.amc" << false << false << 0
                                       << "MPEG-4 Visual 176×144 15fps · QCELP · 2.0秒 · 20,104 byte" << false
                                       << "devdl1q";
        QTest::newRow("MP3 only, direct page")
            << "mp3-only.amc" << true << true << 1 << "映像なし · MP3 · 2.0秒 · 9,334 byte" << false << "devdl1bm";
        QTest::newRow("MP3 at 48 kHz") << "mp3-48k-only.amc" << false << true << 1
                                       << "映像なし · MP3 · 2.0秒 · 8,923 byte" << false << "devdl1bm";
        QTest::newRow("video only") << "video-only.amc" << false << false << 2
                                    << "MPEG-4 Visual 176×144 15fps · 音声なし · 2.0秒 · 16,185 byte" << false
                                    << "devdl1n";
        QTest::newRow("QCELP in an mp4a entry") << "qcelp-mp4a-only.amc" << false << true << 0
                                                << "映像なし · QCELP · 2.0秒 · 4,080 byte" << false << "devdl1bq";
        QTest::newRow("AAC leaves the sound")
            << "video-aac.amc" << false << false << 0 << "MPEG-4 Visual 176×144 15fps · AAC · 2.0秒 · 21,478 byte"
            << true << "devdl1q";
        QTest::newRow("not a movie") << "notes.amc" << true << false << 0 << "動画ファイルではありません" << true
                                     << "devdl1q";
    }
    void intakeToTag()
    {
        QFETCH(QString, file);
        QFETCH(bool, directPage);
        QFETCH(bool, noPicture);
        QFETCH(int, voice);
        QFETCH(QString, summary);
        QFETCH(bool, asks);
        QFETCH(QString, disposition);
        QWidget* page = directPage ? ui->ts_file : ui->TS_copy;
        QVERIFY(summaryOf(page)->text().isEmpty());
        const QString movie = sources + file;
        QVERIFY(QFile::copy(MovieFixture(file), movie));
        takeIn(page, movie);
        QCOMPARE(ui->cbx_nopic->isChecked(), noPicture);
        QCOMPARE(ui->rg_voice->ItemIndex(), voice);
        QCOMPARE(summaryOf(page)->text(), summary);

        DialogSeam::QueueAnswer(true);
        const auto records = Make(*ui);
        QCOMPARE(records.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(records[0].Kind, QStringLiteral("question"));
            QVERIFY(records[0].Text.endsWith(QStringLiteral("このままタグを作成しますか？")));
        }
        QCOMPARE(tagDisposition(), disposition);
    }

    // A reader that ends at its start costs the movie it was for: the line says why, and the
    // next movie starts the reader again.
    void aFailedStartCostsOneMovie()
    {
        CloseForm();
        QTemporaryDir readers;
        QVERIFY(readers.isValid() && PutReaderThatEndsAtOnce(readers.path()));
        OpenForm(QStringList{readers.path()});
        const QString first = sources + QStringLiteral("first.amc"), second = sources + QStringLiteral("second.amc");
        for (const QString& movie : {first, second})
            QVERIFY(QFile::copy(MovieFixture(QStringLiteral("mp3-48k-only.amc")), movie));
        takeIn(ui->TS_copy, first);
        QCOMPARE(summaryOf(ui->TS_copy)->text(),
                 QStringLiteral("内容を調べられません (読み取りプログラムがすぐに終了しました)"));
        QCOMPARE(ui->rg_voice->ItemIndex(), 0);

        QVERIFY(PutReader(readers.path()));
        takeIn(ui->TS_copy, second);
        QCOMPARE(summaryOf(ui->TS_copy)->text(), QStringLiteral("映像なし · MP3 · 2.0秒 · 8,923 byte"));
        QCOMPARE(ui->rg_voice->ItemIndex(), 1);
        QVERIFY(ui->cbx_nopic->isChecked());
        CloseForm(); // ends the reader, so that its folder can go
    }

    // Choices against the file: the question names the difference; No leaves everything as it was.
    void contradictionAnsweredBothWays_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes makes the tag") << true;
        QTest::newRow("no makes nothing") << false;
    }
    void contradictionAnsweredBothWays()
    {
        QFETCH(bool, yes);
        const QString movie = sources + QStringLiteral("in.amc");
        QVERIFY(QFile::copy(MovieFixture(QStringLiteral("video-qcelp.amc")), movie));
        takeIn(ui->TS_copy, movie);
        ui->filename_history->setEditText(QStringLiteral("copy.amc"));
        ClickOn(ui->rg_voice->Button(1)); // MP3, though the movie's sound is QCELP
        ui->mem_tag->setPlainText(QStringLiteral("old tag"));
        DialogSeam::QueueAnswer(yes);
        const auto records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Kind, QStringLiteral("question"));
        QVERIFY2(records[0].Text.contains(QStringLiteral("動画の音声はQCELPです")), qPrintable(records[0].Text));
        QCOMPARE(QFile::exists(site + QStringLiteral("copy.amc")), yes);
        QCOMPARE(tagDisposition(), yes ? QStringLiteral("devdl1m") : QString());
        QCOMPARE(ui->mem_tag->toPlainText() == QStringLiteral("old tag"), !yes);
        QCOMPARE(ui->rg_voice->ItemIndex(), 1);
    }

    // A movie that contradicts the choices and lies outside the page's site: its content is
    // asked about first, its site after; いいえ to either makes nothing.
    void siteAskedAfterTheMovie()
    {
        const QString pages = site + QStringLiteral("pages") + QDir::separator();
        QVERIFY(QDir().mkpath(pages));
        AddSites(form.get(), {{pages, QString()}});
        const QString movie = sources + QStringLiteral("in.amc");
        QVERIFY(QFile::copy(MovieFixture(QStringLiteral("video-qcelp.amc")), movie));
        takeIn(ui->TS_copy, movie);
        for (const auto& [folder, button] : {std::pair{pages, ui->bbtn_diropenhtml}, {site, ui->bbtn_diropenmovie}}) {
            DialogSeam::QueueAnswer(folder);
            ClickOn(button);
        }
        ui->filename_history->setEditText(QStringLiteral("copy.amc"));
        ClickOn(ui->rg_voice->Button(1)); // MP3, though the movie's sound is QCELP
        DialogSeam::QueueAnswer(false);
        auto records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QVERIFY(records[0].Text.contains(QStringLiteral("動画の音声はQCELPです")));
        DialogSeam::QueueAnswer(true);
        DialogSeam::QueueAnswer(false);
        records = Make(*ui);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].Kind, QStringLiteral("question"));
        QCOMPARE(records[1].Text, LeavingSiteQuestion(pages));
        QVERIFY(!QFile::exists(site + QStringLiteral("copy.amc")));
        QCOMPARE(tagDisposition(), QString());
        DialogSeam::QueueAnswer(true);
        DialogSeam::QueueAnswer(true);
        QCOMPARE(Make(*ui).size(), 2);
        QVERIFY(QFile::exists(site + QStringLiteral("copy.amc")));
        QCOMPARE(tagDisposition(), QStringLiteral("devdl1m"));
    }

    // Files that are no movies: a clear line, the choices untouched, and the question at make.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<folder>" for a folder named x.amc
        QTest::addColumn<QString>("summary");
        const QByteArray movie = ReadFile(MovieFixture(QStringLiteral("truncated.amc")));
        QTest::newRow("empty") << QByteArray() << "動画ファイルではありません";
        QTest::newRow("random bytes") << QByteArray(5000, '\x9d') << "動画ファイルではありません";
        QTest::newRow("truncated") << movie << "途中で切れた動画ファイルです";
        QTest::newRow("folder") << QByteArray("<folder>") << "ファイルを読めません";
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, summary);
        const QString path = sources + QStringLiteral("x.amc");
        if (content == "<folder>")
            QVERIFY(QDir().mkpath(path));
        else
            WriteFile(path, content);
        ClickOn(ui->cbx_nopic);
        ClickOn(ui->rg_voice->Button(1));
        takeIn(ui->TS_copy, path);
        QCOMPARE(summaryOf(ui->TS_copy)->text(), summary);
        QVERIFY(ui->cbx_nopic->isChecked());
        QCOMPARE(ui->rg_voice->ItemIndex(), 1);
    }

    // Where the library cannot be loaded the window works as before and says so.
    void withoutTheLibrary()
    {
        CloseForm();
        OpenForm(false);
        const QString movie = sources + QStringLiteral("clip.amc");
        QVERIFY(QFile::copy(MovieFixture(QStringLiteral("mp3-only.amc")), movie));
        takeIn(ui->TS_copy, movie);
        QVERIFY(summaryOf(ui->TS_copy)->text().startsWith(QStringLiteral("内容を調べられません")));
        QVERIFY(!ui->cbx_nopic->isChecked());
        QVERIFY(Make(*ui).isEmpty());
        QCOMPARE(tagDisposition(), QStringLiteral("devdl1q"));
    }

    // A make right after the intake waits for the movie, and takes its choices from it.
    void makeWaitsForTheMovie()
    {
        const QString movie = sources + QStringLiteral("song.amc");
        QVERIFY(QFile::copy(MovieFixture(QStringLiteral("mp3-only.amc")), movie));
        takeIn(ui->TS_copy, movie, false);
        ui->filename_history->setEditText(QStringLiteral("song.amc"));
        QVERIFY(Make(*ui).isEmpty());
        QCOMPARE(tagDisposition(), QStringLiteral("devdl1bm"));
        QVERIFY(ui->cbx_nopic->isChecked());
    }

    // A later start's movie handed in while a make waits for its movie and its copy comes in
    // after the make, which is made from what was there when it began.
    void filesHandedInDuringAMake()
    {
        const QString movie = sources + QStringLiteral("song.amc");
        const QString later = sources + QStringLiteral("Later.amc");
        QVERIFY(QFile::copy(MovieFixture(QStringLiteral("mp3-only.amc")), movie));
        QVERIFY(QFile::copy(MovieFixture(QStringLiteral("video-qcelp.amc")), later));
        takeIn(ui->TS_copy, movie, false);
        ui->filename_history->setEditText(QStringLiteral("song.amc"));
        QString during;
        QTimer::singleShot(0, form.get(), [&] {
            form->TakeInFiles({later});
            during = ui->edt_orgfile->text();
        });
        QVERIFY(Make(*ui).isEmpty());
        QCOMPARE(during, movie.toLower());
        QCOMPARE(tagDisposition(), QStringLiteral("devdl1bm"));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("value=\"song\"")));
        QTRY_COMPARE(ui->edt_orgfile->text(), later.toLower());
        QTRY_VERIFY_WITH_TIMEOUT(summaryOf(ui->TS_copy)->text() != Reading, 2 * TMovieProbe::TimeLimitMs);
    }

    // Movies on which the library runs away: the window goes on while the reader is bounded, the
    // line says why, and the window stays small.
    void hostileMovies_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("summary");
        QTest::newRow("time") << "stts-count.amc"
                              << "内容を調べられません (時間切れ)";
#if !defined(__SANITIZE_ADDRESS__)
        QTest::newRow("memory") << "elst-count.amc"
                                << "内容を調べられません (メモリ不足)";
#endif
    }
    void hostileMovies()
    {
        QFETCH(QString, file);
        QFETCH(QString, summary);
        const QString movie = sources + file;
        QVERIFY(QFile::copy(DamagedFixture(file), movie));
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&ticks] { ++ticks; });
        beat.start(20);
        takeIn(ui->TS_copy, movie, false);
        // The reader takes its time on these: meanwhile the line says so.
        QCOMPARE(summaryOf(ui->TS_copy)->text(), Reading);
        QTRY_VERIFY_WITH_TIMEOUT(summaryOf(ui->TS_copy)->text() != Reading, 2 * TMovieProbe::TimeLimitMs);
        QCOMPARE(summaryOf(ui->TS_copy)->text(), summary);
        QVERIFY2(ticks > 5, "the window's events stopped while the movie was read");
        // The next movie is read by a new reader.
        QVERIFY(QFile::copy(MovieFixture(QStringLiteral("mp3-only.amc")), sources + QStringLiteral("next.amc")));
        takeIn(ui->TS_copy, sources + QStringLiteral("next.amc"));
        QVERIFY(ui->cbx_nopic->isChecked());
#ifdef Q_OS_LINUX
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("VmHWM:");
        const qint64 peakKb =
            text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong();
        QVERIFY2(peakKb > 0 && peakKb < 200 * 1024, qPrintable(QString::number(peakKb)));
#endif
    }
};

QTEST_MAIN(TestUnit1Movies)
#include "tst_Unit1Movies.moc"
