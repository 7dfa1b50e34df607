/*
 * Checks that the program's movie reader and the mediainfo command line agree. The setup makes
 * movies with ffmpeg, writes a template that asks mediainfo for the fields in ReaderFields, and
 * stores the command's answer for the made and the committed movies by path. The data function
 * turns these into rows. For each row the stored answer is parsed and passed through
 * MovieFieldsFrom and MovieInfoFrom, the file is inspected with TMovieProbe, and the two results
 * are compared as text. Asked and KindNames tie the template to the parsing, so both must keep the
 * order of TTrackKind.
 */
#include <QTest>
#include "platform/movie/MovieFields.h"
#include "platform/movie/MovieInfo.h"
#include "platform/movie/MovieProbe.h"
#include "reader/protocol/MovieReader.h"
#include "tests/support/MovieFixtures.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace verandel;
using verandel::test::MovieFixture;

namespace {

// What the program makes of a movie, every field the window, the list and the command line use.
QString Described(const TMovieInfo& I)
{
    // Markers are filled from the lowest number up, so the arg calls must stay in the order of the
    // text. The call with two arguments fills %2 and %3 together.
    return QStringLiteral("state %1, %2 %3, video %4 %5 %6×%7 %8, sound %9 %10, %11 ms, %12 bytes")
        .arg(int(I.State))
        .arg(I.Format, I.Brand)
        .arg(I.HasVideo)
        .arg(I.VideoFormat)
        .arg(I.Width)
        .arg(I.Height)
        .arg(I.FrameRate)
        .arg(int(I.Audio))
        .arg(I.AudioName)
        .arg(I.DurationMs)
        .arg(I.SizeBytes);
}

// The fields the reader asks the library for, one line of the command's answer per kind.
QList<std::pair<TTrackKind, QStringList>> AskedFields()
{
    // The position in this list is the numeric value of the kind, because the loop below indexes
    // it with int(field.Kind). A new kind needs an entry here and in KindNames at the same
    // position.
    QList<std::pair<TTrackKind, QStringList>> asked{
        {TTrackKind::General, {}}, {TTrackKind::Video, {}}, {TTrackKind::Audio, {}}};
    for (const TReaderField& field : ReaderFields)
        asked[int(field.Kind)].second << QLatin1String(field.Name);
    return asked;
}
// Shared by the template writer and the answer parser. The order of names within a kind is the
// order of the values in the command's answer line.
const QList<std::pair<TTrackKind, QStringList>> Asked = AskedFields();
const char* const KindNames[] = {"General", "Video", "Audio"};

// Runs the commands, two at a time (the other tests run beside); their standard outputs, or
// empty where one failed.
QList<QByteArray> RunAll(const QList<QStringList>& Commands)
{
    constexpr int AtOnce = 2;
    // Holds one entry per command in the order of Commands, so callers can match outputs to inputs
    // by index. A failed command still adds its empty entry.
    QList<QByteArray> Outputs;
    for (qsizetype First = 0; First < Commands.size(); First += AtOnce) {
        std::vector<std::unique_ptr<QProcess>> Running;
        // The bound is cut to the list size for an odd count: with 73 commands the last batch
        // starts at 72 and runs one.
        for (qsizetype i = First; i < std::min(First + AtOnce, Commands.size()); ++i) {
            // QProcess can be neither copied nor moved, so the vector holds pointers. The
            // reference is used only until the next emplace_back, which may move the elements.
            auto& P = Running.emplace_back(std::make_unique<QProcess>());
            P->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            P->start(Commands[i].first(), Commands[i].mid(1));
        }
        // The whole batch is waited for before the next one starts. Each wait allows two minutes.
        // A process still running after that counts as failed and is killed when Running is
        // destroyed at the end of the batch.
        for (auto& P : Running) {
            const bool Ok = P->waitForFinished(120000) && P->exitStatus() == QProcess::NormalExit && P->exitCode() == 0;
            Outputs << (Ok ? P->readAllStandardOutput() : QByteArray());
            if (!Ok)
                qWarning("%s failed: %s", qPrintable(P->program()), qPrintable(P->arguments().join(' ')));
        }
    }
    return Outputs;
}

} // namespace

Q_DECLARE_METATYPE(verandel::TAudioKind)

// The reader reads what the mediainfo command reads, with the same library, on MP3 movies of
// every sample rate, bit rate and length the tag offers, with and without a picture, and on
// the committed movies: the same format, picture, sound and length.
class TestReaderMatchesMediaInfo : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Name is relative to dir, and Picture is what HasVideo must turn out to be.
    struct TMade {
        QString Name;
        bool Picture;
    };
    QList<TMade> made;
    QHash<QString, QByteArray> answers; // the command's answer by file
    TMovieProbe probe;

private slots:
    // Runs once, before any row is built, since the data function reads made and answers. A failed
    // check here keeps the comparisons from running.
    void initTestCase()
    {
        VERANDEL_READER_MISSING_IF(TMovieProbe::ReaderFileName().isEmpty());
        QVERIFY(dir.isValid());
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const QString mediainfo = QStandardPaths::findExecutable(QStringLiteral("mediainfo"));
        QVERIFY2(!ffmpeg.isEmpty() && !mediainfo.isEmpty(), "ffmpeg and mediainfo (scripts/packages-tests.txt)");

        // As scripts/make-movie-fixtures.py makes its movies.
        const QStringList quiet{ffmpeg, "-hide_banner", "-loglevel", "error", "-y"};
        QList<QStringList> making;
        // Three rates, two bit rates, six lengths, with and without picture: 72 movies.
        for (const int rate : {22050, 44100, 48000})
            for (const char* bits : {"32k", "128k"})
                for (int seconds = 1; seconds <= 6; ++seconds)
                    for (const bool picture : {false, true}) {
                        // For example 22050-32k-1s-picture.amc. All four varied settings are in
                        // the name, so no movie overwrites another.
                        const QString name = QStringLiteral("%1-%2-%3s%4.amc")
                                                 .arg(rate)
                                                 .arg(QLatin1String(bits))
                                                 .arg(seconds)
                                                 .arg(picture ? "-picture" : "");
                        const QString length = QString::number(seconds);
                        QStringList c = quiet;
                        // ffmpeg applies options to the next file named, so both inputs come first
                        // and the encoder settings follow them, before the output file.
                        if (picture)
                            c += {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15:duration=" + length};
                        c += {"-f", "lavfi", "-i",
                              QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(length)};
                        if (picture)
                            c += {"-c:v", "mpeg4", "-q:v", "12"};
                        c += {"-c:a", "libmp3lame", "-b:a", bits, "-ac", "1"};
                        // The container is given with -f because the .amc ending does not name one
                        // to ffmpeg.
                        c += {"-threads", "1", "-f", "mp4", "-brand", "3g2a", dir.filePath(name)};
                        making << c;
                        made.append({name, picture});
                    }
        // As a user makes one with ffmpeg's defaults.
        const QString so2 = dir.filePath("so2.amc");
        // The sine source has no end of its own, so -t 2 stops it. Bit rate and channel count are
        // left unset here, unlike in the loop above.
        making << quiet + QStringList{"-f", "lavfi", "-i", "sine", "-t", "2", "-vn", "-c:a", "libmp3lame"}
                + QStringList{"-threads", "1", "-f", "mp4", so2};
        made.append({QStringLiteral("so2.amc"), false});
        // The outputs are dropped because ffmpeg writes to files. A failed run shows up in the
        // size check below, where a missing file has size 0.
        RunAll(making);
        for (qsizetype i = 0; i < made.size(); ++i)
            QVERIFY2(QFileInfo(dir.filePath(made[i].Name)).size() > 0, qPrintable(made[i].Name));

        QFile form(dir.filePath("fields.txt"));
        QVERIFY(form.open(QIODevice::WriteOnly));
        // For Audio with names A and B the line is Audio;Audio|%A%|%B%\n, with the \n written as
        // two characters for mediainfo to turn into a line end. The kind repeated after the
        // semicolon starts the answer line, which is how the parser recognises it.
        for (const auto& [kind, names] : Asked)
            form.write(QStringLiteral("%1;%1|%%2%\\n\n").arg(KindNames[int(kind)], names.join("%|%")).toUtf8());
        // Closing writes out the buffered text before mediainfo opens the file.
        form.close();
        QStringList files;
        for (const TMade& m : made)
            files << dir.filePath(m.Name);
        for (const char* fixture : {"video-only.amc", "video-mp3.amc", "mp3-only.amc", "mp3-48k-only.amc",
                                    "video-aac.amc", "video-qcelp.amc", "qcelp-sqcp-only.amc", "qcelp-mp4a-only.amc",
                                    "amr-only.amc", "truncated.amc", "picture.amc", "notes.amc"})
            files << MovieFixture(fixture);
        QList<QStringList> asking;
        for (const QString& file : files)
            asking << QStringList{mediainfo, QStringLiteral("--Inform=file://") + form.fileName(), file};
        // Outputs come back in the order of files, so the index joins them. An empty one means the
        // command failed or said nothing, and stops the setup.
        const QList<QByteArray> told = RunAll(asking);
        for (qsizetype i = 0; i < files.size(); ++i) {
            QVERIFY2(!told[i].isEmpty(), qPrintable(files[i]));
            answers.insert(files[i], told[i]);
        }
    }

    void sameAsTheCommand_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("made"); // an MP3 movie made here
        QTest::addColumn<bool>("picture");
        for (const TMade& m : made)
            QTest::newRow(qPrintable(m.Name)) << dir.filePath(m.Name) << true << m.Picture;
        // The made movies are in answers too. They already have rows with their expected picture
        // flag, so paths inside dir are passed over.
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            if (!it.key().startsWith(dir.path()))
                QTest::newRow(qPrintable(QFileInfo(it.key()).fileName())) << it.key() << false << false;
    }
    // The fetched made hides the member list of the same name in this function.
    void sameAsTheCommand()
    {
        QFETCH(QString, file);
        QFETCH(bool, made);
        QFETCH(bool, picture);

        QHash<QString, QString> said; // "Audio/Format" -> "MPEG Audio", from each kind's first line
        for (const QByteArray& line : answers.value(file).split('\n')) {
            const QStringList values = QString::fromUtf8(line).split(QLatin1Char('|'));
            for (const auto& [kind, names] : Asked) {
                const QString prefix = QLatin1String(KindNames[int(kind)]);
                // A line belongs to a kind when its first value is the kind's name and it has one
                // value per asked field after it. Once a kind has been seen, lines of further
                // tracks of that kind are ignored.
                if (values.size() != names.size() + 1 || values[0] != prefix || said.contains(prefix))
                    continue;
                // The bare kind name marks the kind as seen. It cannot clash with the field keys,
                // which contain a slash.
                said.insert(prefix, QString());
                for (qsizetype i = 0; i < names.size(); ++i)
                    said.insert(prefix + QLatin1Char('/') + names[i], values[i + 1]);
            }
        }
        // Only the General line is required. A movie without sound or picture has no line for that
        // kind, and its fields then read as empty strings.
        QVERIFY2(said.contains("General"), answers.value(file).constData());
        // Collects fields that MovieFieldsFrom looks up but the template never requested. Without
        // this check they would pass silently as empty.
        QStringList unasked;
        TMovieFields fields = MovieFieldsFrom([&](TTrackKind kind, const char* name) {
            const QString key = QLatin1String(KindNames[int(kind)]) + QLatin1Char('/') + QLatin1String(name);
            if (!Asked[int(kind)].second.contains(QLatin1String(name)))
                unasked << key;
            return said.value(key);
        });
        QVERIFY2(unasked.isEmpty(), qPrintable("the command was not asked for " + unasked.join(", ")));
        // The values came from the command's answer, so the test marks the fields as read itself.
        fields.Read = true;
        const qint64 size = QFileInfo(file).size();
        const TMovieInfo command = MovieInfoFrom(fields, size);

        const TMovieInfo ours = probe.Inspect(file);
        QCOMPARE(Described(ours), Described(command));
        // Agreement alone would also hold if both sides were wrong in the same way, so made movies
        // are checked against known facts. Testing command is enough: state, sound kind and
        // picture are part of the text just compared.
        if (made) {
            QCOMPARE(command.State, msOk);
            QCOMPARE(command.Audio, akMp3);
            QCOMPARE(command.HasVideo, picture);
        }
    }
};

QTEST_GUILESS_MAIN(TestReaderMatchesMediaInfo)
#include "tst_ReaderMatchesMediaInfo.moc"
