#include <QTest>
#include "platform/system/FileIdentity.h"
#include "platform/movie/MovieFields.h"
#include "platform/movie/MovieProbe.h"
#include "reader/protocol/MovieReader.h"
#include "tests/support/MovieFixtures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <numeric>

#include <QProcess>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace verandel;

#if defined(__SANITIZE_ADDRESS__)
#define VERANDEL_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERANDEL_ASAN
#endif
#endif
using namespace verandel::test;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

#ifdef Q_OS_LINUX
// Whether a library whose name contains Name is mapped into this process.
bool Mapped(const char* Name)
{
    return ReadAll(QStringLiteral("/proc/self/maps")).contains(Name);
}

qint64 PeakMemoryKb()
{
    const QByteArray status = ReadAll(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("VmHWM:");
    return at < 0 ? -1
                  : status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong();
}
#endif

quint32 BigEndian(const QByteArray& bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

void SetBigEndian(QByteArray& bytes, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(v >> (24 - 8 * i));
}

// The movie with its first track repeated until it has Tracks of them.
QByteArray ManyTracks(QByteArray movie, int tracks)
{
    const qsizetype moov = movie.indexOf("moov") - 4, trak = movie.indexOf("trak") - 4;
    if (moov < 0 || trak < moov)
        qFatal("no track");
    const QByteArray track = movie.mid(trak, BigEndian(movie, trak));
    const QByteArray more = track.repeated(tracks - 1);
    movie.insert(trak, more);
    SetBigEndian(movie, moov, BigEndian(movie, moov) + quint32(more.size()));
    return movie;
}

// The reasons a movie that overruns a bound may give: under the sanitizer, which reserves the
// address space, the reader's bound is its own memory in use, past which it ends as a crash,
// and what comes first depends on the machine.
QStringList Overran(const QString& Reason)
{
#ifdef VERANDEL_ASAN
    return {Reason, QString::fromUtf16(TimeLimitText), QString::fromUtf16(ReaderFailedText)};
#else
    return {Reason};
#endif
}

// The request of the reader's protocol for a file.
std::string RequestFor(const QString& Path, const TFileIdentity& Identity, quint64 Inode)
{
    TReadRequest r;
    r.Id = 1;
#ifdef Q_OS_WIN
    r.Path = QDir::toNativeSeparators(Path).toStdString();
#else
    r.Path = QFile::encodeName(Path).toStdString();
#endif
    r.Size = Identity.Size;
    r.Device = Identity.Device;
    r.Inode = Inode;
    return RequestLine(r);
}

} // namespace

Q_DECLARE_METATYPE(verandel::TMovieState)
Q_DECLARE_METATYPE(verandel::TAudioKind)

class TestMovieProbe : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    TMovieProbe inspector; // the program's own search, shared as the window would share it

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() { VERANDEL_NEED_MOVIE_READER("startFailures", "namesOfSounds"); }

    // What the message and the summary call the sound, from the library's words.
    void namesOfSounds_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("codecId");
        QTest::addColumn<TAudioKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("QCELP in mp4a") << "QCELP"
                                       << ""
                                       << "mp4a-E1" << akQcelp << "QCELP";
        QTest::newRow("QCELP in sqcp") << ""
                                       << ""
                                       << "sqcp" << akQcelp << "QCELP";
        QTest::newRow("MP3") << "MPEG Audio"
                             << "Layer 3"
                             << "mp4a-6B" << akMp3 << "MP3";
        QTest::newRow("AAC") << "AAC"
                             << "LC"
                             << "mp4a-40-2" << akOther << "AAC";
        QTest::newRow("codec ID only") << ""
                                       << ""
                                       << "samr" << akOther << "samr";
        QTest::newRow("nothing named") << ""
                                       << ""
                                       << "" << akOther << QStringLiteral("不明");
    }
    void namesOfSounds()
    {
        QFETCH(QString, format);
        QFETCH(QString, profile);
        QFETCH(QString, codecId);
        QFETCH(TAudioKind, kind);
        QFETCH(QString, name);
        TMovieFields fields;
        fields.Read = true;
        fields.Format = QStringLiteral("MPEG-4");
        fields.AudioCount = 1;
        fields.AudioFormat = format;
        fields.AudioProfile = profile;
        fields.AudioCodecId = codecId;
        const TMovieInfo info = MovieInfoFrom(fields, 100);
        QCOMPARE(info.Audio, kind);
        QCOMPARE(info.AudioName, name);
    }

    // The reader costs a process start: none before the first movie, one for all after it, and
    // the library never in this process.
    void startsTheReaderOnlyForTheFirstMovie()
    {
        QVERIFY(!inspector.ReaderRunning());
        QCOMPARE(inspector.Inspect(dir.filePath("missing.amc")).State, msUnreadable);
        QVERIFY(!inspector.ReaderRunning());
        QCOMPARE(inspector.Inspect(MovieFixture("video-only.amc")).State, msOk);
        QVERIFY2(inspector.ReaderRunning(), qPrintable(inspector.StartError()));
        QCOMPARE(inspector.Inspect(MovieFixture("video-mp3.amc")).Audio, akMp3);
        QCOMPARE(inspector.ReaderStarts(), 1);
#ifdef Q_OS_LINUX
        QVERIFY(!Mapped("libmediainfo"));
#endif
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<TMovieState>("state");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("video"); // "format width×height fps", empty without a track
        QTest::addColumn<TAudioKind>("audio");
        QTest::addColumn<QString>("audioName");
        QTest::addColumn<qint64>("durationMs");

        const QString mpeg4v = QStringLiteral("MPEG-4 Visual 176×144 15");
        QTest::newRow("video only") << "video-only.amc" << msOk << "MPEG-4" << mpeg4v << akNone << "" << 2000ll;
        QTest::newRow("video + MP3") << "video-mp3.amc" << msOk << "MPEG-4" << mpeg4v << akMp3 << "MP3" << 2000ll;
        QTest::newRow("MP3 only") << "mp3-only.amc" << msOk << "MPEG-4"
                                  << "" << akMp3 << "MP3" << 2000ll;
        QTest::newRow("MP3 at 48 kHz only") << "mp3-48k-only.amc" << msOk << "MPEG-4"
                                            << "" << akMp3 << "MP3" << 2000ll;
        QTest::newRow("video + AAC") << "video-aac.amc" << msOk << "MPEG-4" << mpeg4v << akOther << "AAC" << 2000ll;
        QTest::newRow("video + QCELP in sqcp")
            << "video-qcelp.amc" << msOk << "MPEG-4" << mpeg4v << akQcelp << "QCELP" << 2000ll;
        QTest::newRow("QCELP in sqcp only") << "qcelp-sqcp-only.amc" << msOk << "MPEG-4"
                                            << "" << akQcelp << "QCELP" << 2000ll;
        QTest::newRow("QCELP in mp4a 0xE1 only") << "qcelp-mp4a-only.amc" << msOk << "MPEG-4"
                                                 << "" << akQcelp << "QCELP" << 2000ll;
        QTest::newRow("AMR only") << "amr-only.amc" << msOk << "MPEG-4"
                                  << "" << akOther << "AMR" << 2000ll;
        QTest::newRow("truncated") << "truncated.amc" << msTruncated << "MPEG-4"
                                   << "" << akNone << "" << 0ll;
        QTest::newRow("JPEG") << "picture.amc" << msNotMpeg4 << "JPEG"
                              << "" << akNone << "" << 0ll;
        QTest::newRow("text") << "notes.amc" << msNotMovie << ""
                              << "" << akNone << "" << 0ll;
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(TMovieState, state);
        QFETCH(QString, format);
        QFETCH(QString, video);
        QFETCH(TAudioKind, audio);
        QFETCH(QString, audioName);
        QFETCH(qint64, durationMs);

        const TMovieInfo info = inspector.Inspect(MovieFixture(file));
        QCOMPARE(info.State, state);
        QCOMPARE(info.Format, format);
        QCOMPARE(info.Brand, format == QLatin1String("MPEG-4") ? QStringLiteral("3g2a") : QString());
        QCOMPARE(info.HasVideo, !video.isEmpty());
        const QString seen = info.HasVideo
            ? QStringLiteral("%1 %2×%3 %4").arg(info.VideoFormat).arg(info.Width).arg(info.Height).arg(info.FrameRate)
            : QString();
        QCOMPARE(seen, video);
        QCOMPARE(info.Audio, audio);
        QCOMPARE(info.AudioName, audioName);
        QCOMPARE(info.DurationMs, durationMs);
        QCOMPARE(info.SizeBytes, QFileInfo(MovieFixture(file)).size());
    }

    // The file is read by the program, not by name in the library: names in any script work.
    void readsFilesWithJapaneseNames()
    {
        const QString path = Write(dir.filePath("動画　テスト ｶﾅ.amc"), ReadAll(MovieFixture("video-qcelp.amc")));
        const TMovieInfo info = inspector.Inspect(path);
        QCOMPARE(info.State, msOk);
        QCOMPARE(info.Audio, akQcelp);
        QVERIFY(info.HasVideo);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TMovieState>("state");

        const QByteArray movie = ReadAll(MovieFixture("video-mp3.amc"));
        QVERIFY(movie.size() > 20000);
        QTest::newRow("empty") << QByteArray() << msNotMovie;
        // The movie: a 28-byte 'ftyp', an 8-byte 'free', 'mdat' from byte 36, 'moov' at the end.
        // Cut inside 'ftyp' it is nothing; cut before any media data, a container without tracks.
        for (const int size : {1, 4, 8, 27, 28, 36})
            QTest::addRow("cut after %d bytes", size) << movie.left(size) << msNotMovie;
        // Once 'mdat' announces more than there is, and even when only the end of 'moov' is
        // missing and every track is still described, it is cut short.
        const int whole = int(movie.size());
        for (const int size : {44, 1000, whole / 2, whole - 2000, whole - 100, whole - 1})
            QTest::addRow("cut after %d bytes", size) << movie.left(size) << msTruncated;
        for (const int size : {1, 100, 70000}) {
            QByteArray noise(size, Qt::Uninitialized);
            QRandomGenerator gen(size);
            for (char& c : noise)
                c = char(gen.bounded(256));
            QTest::addRow("%d random bytes", size) << noise << msNotMovie;
        }
        QByteArray lying = movie.left(3000); // its first box claims 4 GiB
        lying[0] = lying[1] = lying[2] = lying[3] = char(0xFF);
        QTest::newRow("box larger than the file") << lying << msTruncated;
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TMovieState, state);
        const QString path = Write(dir.filePath("bad.amc"), bytes);
        const TMovieInfo info = inspector.Inspect(path);
        QCOMPARE(info.State, state);
        QCOMPARE(info.SizeBytes, qint64(bytes.size()));
    }

    void unreadablePaths()
    {
        QVERIFY(QDir(dir.path()).mkpath("x.amc"));
        QCOMPARE(inspector.Inspect(dir.filePath("x.amc")).State, msUnreadable);
        QCOMPARE(inspector.Inspect(dir.filePath("nothing here.amc")).State, msUnreadable);
        QCOMPARE(inspector.Inspect(QString()).State, msUnreadable);
#ifdef Q_OS_UNIX
        // Reading a pipe with no writer would block for ever.
        const QByteArray fifo = QFile::encodeName(dir.filePath("pipe.amc"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(inspector.Inspect(dir.filePath("pipe.amc")).State, msUnreadable);
#endif
    }

    // What lies under the reader's name when its start fails, and what the movie says then:
    // a failed start costs the movie it was for, the next movie starts the reader again, and
    // after MaxFailedStarts failures in a row no more are tried.
    void startFailures_data()
    {
        QTest::addColumn<QByteArray>("readerFile"); // written under the reader's name; empty: none
        QTest::addColumn<bool>("endsAtOnce"); // PutReaderThatEndsAtOnce instead
        QTest::addColumn<QString>("reason");
        if (TMovieProbe::ReaderFileName().isEmpty()) {
            QTest::newRow("not built") << QByteArray() << false << QString::fromUtf16(NoReaderText);
            return;
        }
        QTest::newRow("missing") << QByteArray() << false << QString::fromUtf16(ReaderMissingText);
#ifdef Q_OS_WIN
        const QByteArray damaged("MZ not really a program");
#else
        const QByteArray damaged("\x7f"
                                 "ELF not really a program");
#endif
        QTest::newRow("a damaged copy") << damaged << false << QString::fromUtf16(ReaderUnstartableText);
        QTest::newRow("ends at once") << QByteArray() << true << QString::fromUtf16(ReaderEndedText);
#ifdef Q_OS_UNIX
        QTest::newRow("not a reader") << QByteArray("#!/bin/sh\necho hello\nread line\n") << false
                                      << QString::fromUtf16(ReaderUnstartableText);
#endif
    }
    void startFailures()
    {
        QFETCH(QByteArray, readerFile);
        QFETCH(bool, endsAtOnce);
        QFETCH(QString, reason);
        const bool built = !TMovieProbe::ReaderFileName().isEmpty();
        const QString movie = MovieFixture("video-mp3.amc");
        const auto putFailing = [&](const QString& folder) {
            if (endsAtOnce)
                return PutReaderThatEndsAtOnce(folder);
            if (readerFile.isEmpty())
                return true;
            QFile written(Write(QDir(folder).filePath(TMovieProbe::ReaderFileName()), readerFile));
            return written.setPermissions(written.permissions() | QFileDevice::ExeOwner);
        };

        QTemporaryDir once;
        QVERIFY(once.isValid() && putFailing(once.path()));
        TMovieProbe recovering(QStringList{once.path()});
        const TMovieInfo failed = recovering.Inspect(movie);
        QCOMPARE(failed.State, msUnavailable);
        QCOMPARE(failed.Reason, reason);
        QCOMPARE(failed.SizeBytes, QFileInfo(movie).size());
        QVERIFY(!recovering.ReaderRunning());
        QVERIFY(!recovering.StartError().isEmpty());
        if (built) {
            QVERIFY(PutReader(once.path()));
            QCOMPARE(recovering.Inspect(movie).Audio, akMp3);
            QVERIFY2(recovering.StartError().isEmpty(), qPrintable(recovering.StartError()));
        }

        QTemporaryDir always;
        QVERIFY(always.isValid() && putFailing(always.path()));
        TMovieProbe givingUp(QStringList{always.path()});
        for (int i = 0; i < TMovieProbe::MaxFailedStarts; ++i)
            QCOMPARE(givingUp.Inspect(movie).Reason, reason);
        const int starts = givingUp.ReaderStarts();
        QCOMPARE(starts, readerFile.isEmpty() && !endsAtOnce ? 0 : TMovieProbe::MaxFailedStarts);
        if (built)
            QVERIFY(PutReader(always.path()));
        QCOMPARE(givingUp.Inspect(movie).Reason, reason);
        QCOMPARE(givingUp.ReaderStarts(), starts);
        QCOMPARE(givingUp.Inspect(always.path()).State, msUnreadable);
    }

#ifdef Q_OS_UNIX
    // Only failures in a row count: a start that works begins the count again.
    void onlyFailedStartsInARowCount()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Killed at the starts listed in "fail", the built reader at the others.
        QFile script(Write(folder.filePath(TMovieProbe::ReaderFileName()),
                           "#!/bin/sh\n"
                           "d=$(dirname \"$0\")\n"
                           "n=$(($(cat \"$d/starts\" 2>/dev/null || echo 0) + 1))\n"
                           "echo $n >\"$d/starts\"\n"
                           "grep -qx $n \"$d/fail\" && kill -KILL $$\n"
                           "exec '"
                               + QFile::encodeName(BuiltReader()) + "'\n"));
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        Write(folder.filePath("fail"), "1\n2\n4\n5\n");
        TMovieProbe probe(QStringList{folder.path()});
        const QString movie = MovieFixture("mp3-48k-only.amc"), ended = QString::fromUtf16(ReaderEndedText);
        QCOMPARE(probe.Inspect(movie).Reason, ended);
        QCOMPARE(probe.Inspect(movie).Reason, ended);
        QCOMPARE(probe.Inspect(movie).Audio, akMp3);
        // A movie on which the library runs away ends the reader that worked.
        QCOMPARE(probe.Inspect(DamagedFixture("elst-count.amc")).State, msUnavailable);
        QVERIFY(!probe.ReaderRunning());
        QCOMPARE(probe.Inspect(movie).Reason, ended);
        QCOMPARE(probe.Inspect(movie).Reason, ended);
        QCOMPARE(probe.Inspect(movie).Audio, akMp3);
        QCOMPARE(probe.ReaderStarts(), 6);
    }
#endif

    // The program looks for its reader beside itself and, but on Windows, in its own prefix
    // (libexec/verandel/ beside bin/), nowhere else: the build tree has the same layout. It finds
    // a reader in the folders given.
    void findsTheReaderInTheFoldersGiven()
    {
        const QStringList defaults = TMovieProbe::DefaultReaderFolders();
        const QString program = QCoreApplication::applicationDirPath();
        QCOMPARE(defaults.value(0), program);
#ifdef Q_OS_WIN
        QCOMPARE(defaults.size(), 1);
#else
        QCOMPARE(defaults.size(), 2);
        QVERIFY2(defaults[1].startsWith(QDir::cleanPath(program + QStringLiteral("/..")) + QLatin1Char('/'))
                     && defaults[1].endsWith(QStringLiteral("/verandel")),
                 qPrintable(defaults[1]));
#endif
        const QString built = BuiltReader();
        QVERIFY(!built.isEmpty());

        QTemporaryDir beside;
        QVERIFY(QFile::copy(built, beside.filePath(TMovieProbe::ReaderFileName())));
#ifdef Q_OS_WIN
        // As in the program's folder, the DLLs it needs lie beside it.
        const QDir builtDir = QFileInfo(built).dir();
        for (const QString& dll : builtDir.entryList({QStringLiteral("*.dll")}, QDir::Files))
            QVERIFY(QFile::copy(builtDir.filePath(dll), beside.filePath(dll)));
#endif
        TMovieProbe copied(QStringList{dir.filePath("empty"), beside.path()});
        QCOMPARE(copied.Inspect(MovieFixture("mp3-only.amc")).Audio, akMp3);
        QVERIFY(copied.ReaderRunning());
    }

    // Movies that make the library run away: each ends within the bound with its reason, this
    // process stays small, and the next movie is read by a new reader.
    void hostileMovies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("edit list of 2^32-1 entries") << ReadAll(DamagedFixture("elst-count.amc")) << "メモリ不足";
        QTest::newRow("time table of 2^32-1 entries") << ReadAll(DamagedFixture("stts-count.amc")) << "時間切れ";
        QTest::newRow("5,000 tracks") << ManyTracks(ReadAll(MovieFixture("video-only.amc")), 5000) << "時間切れ";
    }
    void hostileMovies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = Write(dir.filePath("hostile.amc"), bytes);
        const int starts = inspector.ReaderStarts();
        const TMovieInfo info = inspector.Inspect(path);
        QCOMPARE(info.State, msUnavailable);
        QVERIFY2(Overran(reason).contains(info.Reason), qPrintable(info.Reason));
        QCOMPARE(info.SizeBytes, qint64(bytes.size()));
        QCOMPARE(inspector.Inspect(MovieFixture("video-qcelp.amc")).Audio, akQcelp);
        QVERIFY(inspector.ReaderStarts() > starts);
#ifdef Q_OS_LINUX
        QVERIFY2(PeakMemoryKb() < 200 * 1024, qPrintable(QString::number(PeakMemoryKb())));
#endif
    }

    // One movie starts one reader, however many may read at once; a run of several movies adds
    // readers to it.
    void oneMovieStartsOneReader()
    {
        TMovieProbe probe(QStringList{QFileInfo(BuiltReader()).path()}, 4);
        QCOMPARE(probe.Inspect(MovieFixture("video-mp3.amc")).Audio, akMp3);
        QCOMPARE(probe.ReaderStarts(), 1);
        QList<TAudioKind> heard;
        probe.InspectAll({MovieFixture("mp3-only.amc")}, [&](qsizetype, const TMovieInfo& info) {
            heard << info.Audio;
            return true;
        });
        QCOMPARE(heard, QList<TAudioKind>{akMp3});
        QCOMPARE(probe.ReaderStarts(), 1);
        probe.InspectAll(QStringList(8, MovieFixture("video-qcelp.amc")), [&](qsizetype, const TMovieInfo& info) {
            heard << info.Audio;
            return true;
        });
        QList<TAudioKind> expected(9, akQcelp);
        expected[0] = akMp3;
        QCOMPARE(heard, expected);
        // More than one for more movies than one reader takes ahead, and never more than four; how
        // many depends on how soon the first reader answers.
        QVERIFY2(probe.ReaderStarts() >= 2 && probe.ReaderStarts() <= 4,
                 qPrintable(QString::number(probe.ReaderStarts())));
        QCOMPARE(probe.Inspect(MovieFixture("video-only.amc")).State, msOk);
        QVERIFY(probe.ReaderRunning());
    }

    // Many movies read at once by four readers: every answer comes in the movies' order and is
    // its movie's, and a movie that overruns a bound costs only itself while the others go on.
    void manyMoviesKeepTheirOrder()
    {
        struct TExpected {
            QString Path;
            TMovieState State;
            TAudioKind Audio;
            QStringList Reasons;
        };
        const QList<std::pair<QString, TAudioKind>> kinds = {{"video-only.amc", akNone},
                                                             {"video-mp3.amc", akMp3},
                                                             {"qcelp-sqcp-only.amc", akQcelp},
                                                             {"video-aac.amc", akOther},
                                                             {"mp3-48k-only.amc", akMp3}};
        QList<TExpected> movies;
        for (int i = 0; i < 200; ++i) {
            if (i == 3)
                movies.append({DamagedFixture("elst-count.amc"), msUnavailable, akNone,
                               Overran(QString::fromUtf16(MemoryLimitText))});
            else if (i == 9)
                movies.append({DamagedFixture("stts-count.amc"), msUnavailable, akNone,
                               Overran(QString::fromUtf16(TimeLimitText))});
            else if (i == 20)
                movies.append({dir.filePath("not here.amc"), msUnreadable, akNone, {QString()}});
            else
                movies.append(
                    {MovieFixture(kinds[i % kinds.size()].first), msOk, kinds[i % kinds.size()].second, {QString()}});
        }
        QStringList paths;
        for (const TExpected& m : movies)
            paths << m.Path;

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
#ifdef Q_OS_UNIX
        // Each reader waits at its start until as many readers as the file "need" says have
        // started: the movies are not all answered unless four start before any of the last
        // three answers. Readers started later for the movies after an overrun go on at once:
        // waiting for four alive, one could wait for a slot that holds no movie and so no reader.
        // The one that starts first cannot take them all meanwhile: answers are kept for 64
        // movies after the first unanswered one.
        QFile script(Write(folder.filePath(TMovieProbe::ReaderFileName()),
                           "#!/bin/sh\n"
                           "d=$(dirname \"$0\")\n"
                           ": >\"$d/started.$$\"\n"
                           "n=0\n"
                           "until [ $(ls \"$d\" | grep -c '^started') -ge $(cat \"$d/need\") ]; do\n"
                           "  n=$((n + 1)); [ $n -gt 400 ] && exit 1; sleep 0.05\n"
                           "done\n"
                           "exec '"
                               + QFile::encodeName(BuiltReader()) + "'\n"));
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        Write(folder.filePath("need"), "1\n");
#else
        QVERIFY(PutReader(folder.path()));
#endif
        TMovieProbe probe(QStringList{folder.path()}, 4);
        // The first reader starts alone; once it has, the others start beside it.
        QCOMPARE(probe.Inspect(MovieFixture("video-mp3.amc")).Audio, akMp3);
        Write(folder.filePath("need"), "4\n");
        QList<qsizetype> order;
        QList<TMovieInfo> answers;
        probe.InspectAll(paths, [&](qsizetype index, const TMovieInfo& info) {
            order << index;
            answers << info;
            return true;
        });
        QList<qsizetype> expectedOrder(movies.size());
        std::iota(expectedOrder.begin(), expectedOrder.end(), 0);
        QCOMPARE(order, expectedOrder);
        for (qsizetype i = 0; i < movies.size(); ++i) {
            const QString row = QStringLiteral("%1 %2: %3").arg(i).arg(movies[i].Path, answers[i].Reason);
            QVERIFY2(answers[i].State == movies[i].State, qPrintable(row));
            QVERIFY2(answers[i].Audio == movies[i].Audio, qPrintable(row));
            QVERIFY2(movies[i].Reasons.contains(answers[i].Reason), qPrintable(row));
        }
        // The first, three beside it, and a new one for the movies after each of the two that
        // ended theirs.
        QVERIFY2(probe.ReaderStarts() >= 4 && probe.ReaderStarts() <= 6,
                 qPrintable(QString::number(probe.ReaderStarts())));
    }

    // The movies queued in a reader that is ended for overrunning are answered by a new one, and
    // a stop asked by the answer ends the run there.
    void queuedMoviesGoToAFreshReader()
    {
        const QString mp3 = MovieFixture("mp3-only.amc"), qcelp = MovieFixture("video-qcelp.amc");
        TMovieProbe probe(QStringList{QFileInfo(BuiltReader()).path()}, 1);
        const QStringList paths{
            mp3, DamagedFixture("elst-count.amc"), qcelp, mp3, DamagedFixture("stts-count.amc"), qcelp, mp3};
        QStringList seen;
        probe.InspectAll(paths, [&](qsizetype, const TMovieInfo& info) {
            seen << (info.State == msOk ? info.AudioName : info.Reason);
            return true;
        });
        QCOMPARE(seen.size(), paths.size());
        QCOMPARE(QStringList({seen[0], seen[2], seen[3], seen[5], seen[6]}),
                 QStringList({"MP3", "QCELP", "MP3", "QCELP", "MP3"}));
        QVERIFY2(Overran(QString::fromUtf16(MemoryLimitText)).contains(seen[1]), qPrintable(seen[1]));
        QVERIFY2(Overran(QString::fromUtf16(TimeLimitText)).contains(seen[4]), qPrintable(seen[4]));
        QCOMPARE(probe.ReaderStarts(), 3);

        qsizetype answered = 0;
        probe.InspectAll(QStringList(20, mp3), [&](qsizetype index, const TMovieInfo& info) {
            ++answered;
            return index < 2 && info.Audio == akMp3;
        });
        QCOMPARE(answered, 3);
        QCOMPARE(probe.Inspect(qcelp).Audio, akQcelp);
    }

    // The reader reads only the regular file that was measured: a name swapped meanwhile for
    // another file of the same size, or for a pipe, is refused at once, never waited on.
    void readerRefusesWhatWasNotMeasured()
    {
        const QByteArray bytes = ReadAll(MovieFixture("video-mp3.amc"));
        const QString movie = Write(dir.filePath("measured.amc"), bytes);
        const QString other = Write(dir.filePath("same size.amc"), bytes);
        const auto measured = RegularFileIdentity(movie);
        QVERIFY(measured);
        QCOMPARE(measured->Size, qint64(bytes.size()));
        QVERIFY(measured->Inode != 0); // the check is more than the size
        const auto request = [&](const QString& path, quint64 inode) {
            return QByteArray::fromStdString(RequestFor(path, *measured, inode));
        };
        QList<std::pair<QByteArray, TReadFailure>> cases = {
            {request(other, measured->Inode), TReadFailure::Changed},
            {request(movie, measured->Inode + 1), TReadFailure::Changed},
            {request(dir.filePath("gone.amc"), measured->Inode), TReadFailure::Unopened},
        };
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("swapped.amc")).constData(), 0600), 0);
        cases.append({request(dir.filePath("swapped.amc"), measured->Inode), TReadFailure::Changed});
#endif
        QProcess reader;
        reader.start(BuiltReader(), QStringList());
        QVERIFY(reader.waitForStarted());
        QVERIFY(reader.waitForReadyRead(30000));
        QCOMPARE(reader.readLine(), QByteArray(ReaderReady));
        for (const auto& [line, failure] : cases) {
            reader.write(line);
            while (!reader.canReadLine())
                QVERIFY2(reader.waitForReadyRead(10000), line.constData());
            const auto answer = ParseAnswer(reader.readLine().toStdString());
            QVERIFY(answer);
            QCOMPARE(int(answer->Failure), int(failure));
        }
        reader.write(request(movie, measured->Inode));
        while (!reader.canReadLine())
            QVERIFY(reader.waitForReadyRead(10000));
        const auto answer = ParseAnswer(reader.readLine().toStdString());
        QVERIFY(answer && answer->Failure == TReadFailure::None);
        QCOMPARE(answer->Word(TTrackKind::Audio, "Format_Profile"), "Layer 3");
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished());
        QCOMPARE(reader.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMovieProbe)
#include "tst_MovieProbe.moc"
