/*
 * Checks how the contents of a movie file steer the choices for its tag. A TMovieProbe reads a
 * file into a TMovieInfo; from that PresetChoices() adjusts the picture and sound choices,
 * MovieSummary() words the line shown to the user, and MakeQuestion() returns the text to ask
 * before the tag is made, or nothing. intake() follows fixtures through all of these and on into
 * the composed tag, while the other tests cover number formats, damaged files, contradicting
 * choices and a missing reader library. The probe and the temporary folder are members shared by
 * the tests.
 */
#include <QTest>
#include <QRandomGenerator>
#include "app/rules/MovieChecks.h"
#include "platform/movie/MovieProbe.h"
#include "tests/support/MovieFixtures.h"
#include "tag/TagText.h"

#include <string>

using namespace verandel;
using verandel::test::MovieFixture;

namespace {

// The disposition value of the tag made with these choices, e.g. "devdl1bq".
QString Disposition(TMovieChoices Choices)
{
    // Only the picture and sound choices vary; the other fields are fixed values to complete the
    // request.
    const TTagRequest request{mmCopy, "movie/a.amc", TDataKind::dkDownload, "a",
                              "a",    1000,          Choices.NoPicture,     Choices.Voice};
    const std::string tag = ComposeTagText(request, ',');
    // The key ends with the opening quote, so the value starts right behind it and runs up to the
    // next quote.
    const std::string key = "<param name=\"disposition\" value=\"";
    const auto at = tag.find(key);
    // Without the attribute the result is an empty string, which matches no row, so the comparison
    // in intake() fails.
    if (at == std::string::npos)
        return QString();
    const auto from = at + key.size();
    return QString::fromStdString(tag.substr(from, tag.find('"', from) - from));
}

const TMovieChoices Defaults{false, TVoice::vcQcelp}; // as the window starts

} // namespace

Q_DECLARE_METATYPE(verandel::TMovieChoices)

class TestMovieChecks : public QObject {
    Q_OBJECT
    TMovieProbe inspector;
    // Parent of the folders that badFiles() creates, removed together with the test object.
    QTemporaryDir dir;

    TMovieInfo inspect(const QString& File) { return inspector.Inspect(MovieFixture(File)); }

private slots:
    // Qt Test calls init() before each test function and each data row. The two tests named here
    // do not use the shared probe: one fills its TMovieInfo by hand, the other makes a probe of
    // its own.
    void init() { VERANDEL_NEED_MOVIE_READER("summaryFormats", "withoutTheLibrary"); }

    // Each fixture as the window takes it in: the presets, the line under the file field, the
    // tag's disposition with those presets, and whether the make command then asks.
    void intake_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<TMovieChoices>("before");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<bool>("asks");

        // In the expected values, "b" stands for no picture, and the last letter is m for MP3, q
        // for QCELP or n for no sound. These choices alone would give devdl1bm.
        const TMovieChoices mp3NoPicture{true, TVoice::vcMp3};
        // Both starting choices are wrong for this file, so the expected devdl1n appears only if
        // picture and sound are both preset.
        QTest::newRow("video only") << "video-only.amc" << mp3NoPicture
                                    << "MPEG-4 Visual 176×144 15fps · 音声なし · 2.0秒 · 16,185 byte"
                                    << "devdl1n" << false;
        QTest::newRow("video + MP3") << "video-mp3.amc" << Defaults
                                     << "MPEG-4 Visual 176×144 15fps · MP3 · 2.0秒 · 25,939 byte"
                                     << "devdl1m" << false;
        QTest::newRow("MP3 only") << "mp3-only.amc" << Defaults << "映像なし · MP3 · 2.0秒 · 9,334 byte"
                                  << "devdl1bm" << false;
        QTest::newRow("video + QCELP in sqcp")
            << "video-qcelp.amc" << mp3NoPicture << "MPEG-4 Visual 176×144 15fps · QCELP · 2.0秒 · 20,104 byte"
            << "devdl1q" << false;
        QTest::newRow("QCELP in sqcp only")
            << "qcelp-sqcp-only.amc" << TMovieChoices{false, TVoice::vcNone} << "映像なし · QCELP · 2.0秒 · 4,059 byte"
            << "devdl1bq" << false;
        QTest::newRow("QCELP in mp4a 0xE1 only")
            << "qcelp-mp4a-only.amc" << TMovieChoices{false, TVoice::vcMp3} << "映像なし · QCELP · 2.0秒 · 4,080 byte"
            << "devdl1bq" << false;
        // A sound the tag cannot name leaves 音声 as it was; the picture is still set.
        QTest::newRow("video + AAC") << "video-aac.amc" << mp3NoPicture
                                     << "MPEG-4 Visual 176×144 15fps · AAC · 2.0秒 · 21,478 byte"
                                     << "devdl1m" << true;
        // The picture is set to none, but the sound stays at QCELP from the defaults. That differs
        // from AMR, so the make command asks.
        QTest::newRow("AMR only") << "amr-only.amc" << Defaults << "映像なし · AMR · 2.0秒 · 3,762 byte"
                                  << "devdl1bq" << true;
        // Files that are no such movie leave both as they were.
        QTest::newRow("truncated") << "truncated.amc" << mp3NoPicture << "途中で切れた動画ファイルです"
                                   << "devdl1bm" << true;
        // The defaults come through unchanged as devdl1q, and the summary names the format that
        // was found.
        QTest::newRow("JPEG") << "picture.amc" << Defaults << "MPEG-4 形式ではありません: JPEG"
                              << "devdl1q" << true;
        QTest::newRow("text") << "notes.amc" << mp3NoPicture << "動画ファイルではありません"
                              << "devdl1bm" << true;
    }
    void intake()
    {
        QFETCH(QString, file);
        QFETCH(TMovieChoices, before);
        QFETCH(QString, summary);
        QFETCH(QString, disposition);
        QFETCH(bool, asks);

        const TMovieInfo info = inspect(file);
        const TMovieChoices after = PresetChoices(info, before);
        QCOMPARE(MovieSummary(info), summary);
        QCOMPARE(Disposition(after), disposition);
        // The question is put for the choices after the preset. That is why a movie whose sound
        // the tag can name raises none, even when it started from contradicting choices.
        const QString question = MakeQuestion(info, after);
        QCOMPARE(!question.isEmpty(), asks);
        // Only the common ending is checked here; badFiles() and contradictions() compare the full
        // text.
        if (asks)
            QVERIFY2(question.endsWith(QStringLiteral("このままタグを作成しますか？")), qPrintable(question));
    }

    // What the fixtures do not show: other rates, missing values, large sizes.
    void summaryFormats_data()
    {
        QTest::addColumn<double>("frameRate");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("summary");

        // 3049 ms is shown as 3.0 seconds, the rate keeps its two decimals, and the size is
        // grouped in thousands.
        QTest::newRow("NTSC rate") << 29.97 << 176 << 3049ll << 1234567ll
                                   << "MPEG-4 Visual 176×144 29.97fps · QCELP · 3.0秒 · 1,234,567 byte";
        // Three decimals of the rate are kept, and ten minutes are still given in seconds.
        QTest::newRow("film rate, long") << 23.976 << 320 << 600000ll << 12ll
                                         << "MPEG-4 Visual 320×144 23.976fps · QCELP · 600.0秒 · 12 byte";
        // A rate, width or duration of zero is left out, while the size is shown even as 0. The
        // height is still 144, so an unknown width alone is enough to drop the dimensions.
        QTest::newRow("nothing known") << 0.0 << 0 << 0ll << 0ll << "MPEG-4 Visual · QCELP · 0 byte";
    }
    void summaryFormats()
    {
        QFETCH(double, frameRate);
        QFETCH(int, width);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, size);
        QFETCH(QString, summary);
        TMovieInfo info;
        info.State = msOk;
        info.HasVideo = true;
        info.VideoFormat = QStringLiteral("MPEG-4 Visual");
        info.Width = width;
        info.Height = 144;
        info.FrameRate = frameRate;
        info.Audio = akQcelp;
        info.AudioName = QStringLiteral("QCELP");
        info.DurationMs = durationMs;
        info.SizeBytes = size;
        QCOMPARE(MovieSummary(info), summary);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // written to x.amc; "<dir>" makes x.amc a folder
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("asks");

        QFile movie(MovieFixture("video-qcelp.amc"));
        QVERIFY(movie.open(QIODevice::ReadOnly));
        const QByteArray whole = movie.readAll();
        QTest::newRow("empty") << QByteArray() << "動画ファイルではありません" << true;
        QTest::newRow("only the file type") << whole.left(28) << "動画ファイルではありません" << true;
        // A real movie that breaks off is told apart from a file that is no movie, whether the cut
        // falls in the media data or just 10 bytes before the end.
        QTest::newRow("cut in the media data") << whole.left(5000) << "途中で切れた動画ファイルです" << true;
        QTest::newRow("cut in the index") << whole.left(whole.size() - 10) << "途中で切れた動画ファイルです" << true;
        QByteArray noise(5000, Qt::Uninitialized);
        // The fixed seed gives the same bytes in each run, so a failure can be repeated. The loop
        // overwrites the whole uninitialised array.
        QRandomGenerator gen(16);
        for (char& c : noise)
            c = char(gen.bounded(256));
        QTest::newRow("random bytes") << noise << "動画ファイルではありません" << true;
        // The size check refuses such a path before the make command would ask.
        QTest::newRow("a folder") << QByteArray("<dir>") << "ファイルを読めません" << false;
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, summary);
        QFETCH(bool, asks);
        QVERIFY(dir.isValid());
        // Qt adds a random ending to the name, so each row gets its own folder below dir, which is
        // deleted when the row ends.
        QTemporaryDir here(dir.filePath("case"));
        const QString path = here.filePath("x.amc");
        if (bytes == "<dir>") {
            QVERIFY(QDir().mkpath(path));
        } else {
            // The file object ends with this block, which closes it and writes out its buffer
            // before the probe opens the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), qint64(bytes.size()));
        }
        const TMovieInfo info = inspector.Inspect(path);
        const TMovieChoices before{true, TVoice::vcMp3};
        // A file that cannot be understood must not touch the user's choices.
        QCOMPARE(PresetChoices(info, before), before);
        QCOMPARE(MovieSummary(info), summary);
        // For a bad file the question repeats the summary as its reason. The folder row expects an
        // empty string although its summary reports an error.
        QCOMPARE(MakeQuestion(info, before),
                 asks ? summary + QStringLiteral("。\nこのままタグを作成しますか？") : QString());
    }

    // The make command names each difference between the choices and the file.
    void contradictions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<TMovieChoices>("chosen");
        QTest::addColumn<QStringList>("differences"); // empty: no question

        const QString picture = QStringLiteral("「映像なし」が選ばれていますが、動画には映像があります。");
        const QString noPicture = QStringLiteral("「映像なし」が選ばれていませんが、動画に映像がありません。");
        QTest::newRow("agrees") << "video-qcelp.amc" << TMovieChoices{false, TVoice::vcQcelp} << QStringList();
        QTest::newRow("agrees, no picture") << "mp3-only.amc" << TMovieChoices{true, TVoice::vcMp3} << QStringList();
        QTest::newRow("no picture ticked")
            << "video-qcelp.amc" << TMovieChoices{true, TVoice::vcQcelp} << QStringList{picture};
        // The opposite case: the file has sound only, but the box is not ticked.
        QTest::newRow("no picture cleared")
            << "qcelp-mp4a-only.amc" << TMovieChoices{false, TVoice::vcQcelp} << QStringList{noPicture};
        QTest::newRow("MP3 for QCELP") << "video-qcelp.amc" << TMovieChoices{false, TVoice::vcMp3}
                                       << QStringList{"「音声」はMP3ですが、動画の音声はQCELPです。"};
        QTest::newRow("none for MP3") << "video-mp3.amc" << TMovieChoices{false, TVoice::vcNone}
                                      << QStringList{"「音声」はなしですが、動画の音声はMP3です。"};
        // A file without sound gets a sentence of its own, as there is no format to name.
        QTest::newRow("QCELP without sound") << "video-only.amc" << TMovieChoices{false, TVoice::vcQcelp}
                                             << QStringList{"「音声」はQCELPですが、動画に音声がありません。"};
        QTest::newRow("QCELP for AAC") << "video-aac.amc" << TMovieChoices{false, TVoice::vcQcelp}
                                       << QStringList{"「音声」はQCELPですが、動画の音声はAACです。"};
        // Two differences give two lines, the picture before the sound.
        QTest::newRow("both") << "mp3-only.amc" << TMovieChoices{false, TVoice::vcQcelp}
                              << QStringList{noPicture, "「音声」はQCELPですが、動画の音声はMP3です。"};
    }
    void contradictions()
    {
        QFETCH(QString, file);
        QFETCH(TMovieChoices, chosen);
        QFETCH(QStringList, differences);
        // The choices go in directly, without PresetChoices(), which would bring them into line
        // with the file and remove most of these contradictions.
        const QString question = MakeQuestion(inspect(file), chosen);
        // Agreement means no text at all, not the heading with an empty list, so this case must
        // return before the comparison below.
        if (differences.isEmpty()) {
            QCOMPARE(question, QString());
            return;
        }
        QCOMPARE(question,
                 QStringLiteral("選択が動画の内容と違います:\n") + differences.join('\n')
                     + QStringLiteral("\nこのままタグを作成しますか？"));
    }

    // Without the reader the window works as before: nothing is preset and nothing asked.
    void withoutTheLibrary()
    {
        QTemporaryDir empty;
        // The probe is given nothing but an empty folder, so it finds no reader there, even on a
        // machine that has one.
        TMovieProbe without(QStringList{empty.path()});
        // The reason depends on the platform: without a reader file name the text says there is no
        // reader, otherwise that it is missing.
        const QString reason =
            QString::fromUtf16(TMovieProbe::ReaderFileName().isEmpty() ? NoReaderText : ReaderMissingText);
        // A good movie and a text file must give the same line, since nothing is known about
        // either.
        for (const QString file : {"video-only.amc", "notes.amc"}) {
            const TMovieInfo info = without.Inspect(MovieFixture(file));
            QCOMPARE(MovieSummary(info), QStringLiteral("内容を調べられません (%1)").arg(reason));
            const TMovieChoices before{true, TVoice::vcMp3};
            QCOMPARE(PresetChoices(info, before), before);
            // With a working reader notes.amc does raise a question, as intake() shows; here the
            // make command must go on without one.
            QCOMPARE(MakeQuestion(info, {false, TVoice::vcNone}), QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestMovieChecks)
#include "tst_MovieChecks.moc"
