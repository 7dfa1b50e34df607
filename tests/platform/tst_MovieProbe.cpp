/*
 * Checks what TMovieProbe reports about a file: its state, container, tracks, duration and size.
 * Most tests pass a path to Inspect, either a prepared movie or bytes written to a temporary
 * folder, and compare the TMovieInfo that comes back. The naming of sounds is tested apart from
 * that, by giving MovieInfoFrom hand-filled fields. One probe is shared by most tests and loads
 * its plugin at the first movie, so the order of the slots matters. The tests about finding the
 * plugin construct probes of their own.
 */
#include <QtTest>
#include "platform/MovieProbe.h"
#include "platform/MovieReader.h"
#include "tests/MovieFixtures.h"

#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace verandel;
using verandel::test::MovieFixture;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stops the whole run on a short write, since a test on incomplete bytes would judge the wrong
// file. Returns the path so that the call can stand where a path is needed.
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
    // The kernel lists the path of every mapped file here, so a shared library shows up whichever
    // code loaded it.
    return ReadAll(QStringLiteral("/proc/self/maps")).contains(Name);
}
#endif

} // namespace

// Lets Qt Test carry these enums as columns, through QVariant, from the tables to QFETCH.
Q_DECLARE_METATYPE(verandel::TMovieState)
Q_DECLARE_METATYPE(verandel::TAudioKind)

class TestMovieProbe : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Once loaded, the plugin stays visible to later tests. Qt Test runs slots in the order they
    // are declared, so a test that inspects a real movie with this probe must come after
    // loadsTheLibraryOnlyForTheFirstMovie, which expects it unloaded.
    TMovieProbe inspector; // the program's own search, shared as the window would share it

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() { VERANDEL_NEED_MOVIE_PLUGIN("withoutThePluginEverythingIsUnavailable", "namesOfSounds"); }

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
        // With no format given, the codec ID alone must identify the sound; in the row above the
        // format says it while the ID is another.
        QTest::newRow("QCELP in sqcp") << ""
                                       << ""
                                       << "sqcp" << akQcelp << "QCELP";
        // "MPEG Audio" covers several layers, so the profile takes part in the choice and the name
        // shown is the short "MP3".
        QTest::newRow("MP3") << "MPEG Audio"
                             << "Layer 3"
                             << "mp4a-6B" << akMp3 << "MP3";
        QTest::newRow("AAC") << "AAC"
                             << "LC"
                             << "mp4a-40-2" << akOther << "AAC";
        // The name falls back step by step: the format if there is one, else the codec ID, else
        // the word for "unknown" as in the next row.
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

    // The library costs start-up time and memory: nothing of it is loaded before a movie is.
    void loadsTheLibraryOnlyForTheFirstMovie()
    {
#ifdef Q_OS_LINUX
        QVERIFY(!Mapped("libmediainfo"));
#endif
        QVERIFY(!inspector.PluginLoaded());
        // A path that cannot be read is settled before the library is needed, so this call must
        // leave it unloaded.
        QCOMPARE(inspector.Inspect(dir.filePath("missing.amc")).State, msUnreadable);
        QVERIFY(!inspector.PluginLoaded());
        QCOMPARE(inspector.Inspect(MovieFixture("video-only.amc")).State, msOk);
        QVERIFY2(inspector.PluginLoaded(), qPrintable(inspector.LoadError()));
#ifdef Q_OS_LINUX
        QVERIFY(Mapped("libmediainfo"));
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

        // Written as fixtures() builds it from the result: format "MPEG-4 Visual", width 176,
        // height 144 and rate 15 give "MPEG-4 Visual 176×144 15".
        const QString mpeg4v = QStringLiteral("MPEG-4 Visual 176×144 15");
        QTest::newRow("video only") << "video-only.amc" << msOk << "MPEG-4" << mpeg4v << akNone << "" << 2000ll;
        QTest::newRow("video + MP3") << "video-mp3.amc" << msOk << "MPEG-4" << mpeg4v << akMp3 << "MP3" << 2000ll;
        QTest::newRow("MP3 only") << "mp3-only.amc" << msOk << "MPEG-4"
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
        // The container is still recognized, but no track or duration is reported for it.
        QTest::newRow("truncated") << "truncated.amc" << msTruncated << "MPEG-4"
                                   << "" << akNone << "" << 0ll;
        // A known format other than MPEG-4 keeps its name in the result, while plain text, in the
        // next row, has none to give.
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
        // The brand is expected for the MPEG-4 rows, the truncated one included, and must be empty
        // for the picture and the text.
        QCOMPARE(info.Brand, format == QLatin1String("MPEG-4") ? QStringLiteral("3g2a") : QString());
        QCOMPARE(info.HasVideo, !video.isEmpty());
        const QString seen = info.HasVideo
            ? QStringLiteral("%1 %2×%3 %4").arg(info.VideoFormat).arg(info.Width).arg(info.Height).arg(info.FrameRate)
            : QString();
        QCOMPARE(seen, video);
        QCOMPARE(info.Audio, audio);
        QCOMPARE(info.AudioName, audioName);
        QCOMPARE(info.DurationMs, durationMs);
        // The size is reported for every state in the table, also where the content was refused.
        QCOMPARE(info.SizeBytes, QFileInfo(MovieFixture(file)).size());
    }

    // The file is read by the program, not by name in the library: names in any script work.
    void readsFilesWithJapaneseNames()
    {
        // The name mixes kanji, a full-width space, full-width and half-width kana; the content is
        // a plain fixture, so only the name can make a difference.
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
        // Keeps the cuts below meaningful: left() returns everything when asked for more than
        // there is, and a short movie would turn the "cut" rows into whole files or negative
        // sizes.
        QVERIFY(movie.size() > 20000);
        QTest::newRow("empty") << QByteArray() << msNotMovie;
        // The movie: a 28-byte 'ftyp', an 8-byte 'free', 'mdat' from byte 36, 'moov' at the end.
        // Cut inside 'ftyp' it is nothing; cut before any media data, a container without tracks.
        for (const int size : {1, 4, 8, 27, 28, 36})
            QTest::addRow("cut after %d bytes", size) << movie.left(size) << msNotMovie;
        // Once 'mdat' announces more than there is, and even when only the end of 'moov' is
        // missing and every track is still described, it is cut short.
        const int whole = int(movie.size());
        // 44 is 36 + 8: the 'mdat' header is complete but none of its data follows. From there to
        // one byte short of the whole, the answer is the same.
        for (const int size : {44, 1000, whole / 2, whole - 2000, whole - 100, whole - 1})
            QTest::addRow("cut after %d bytes", size) << movie.left(size) << msTruncated;
        for (const int size : {1, 100, 70000}) {
            QByteArray noise(size, Qt::Uninitialized);
            // Seeded with the size, so every run tests the same bytes and a failure can be
            // repeated.
            QRandomGenerator gen(size);
            for (char& c : noise)
                c = char(gen.bounded(256));
            QTest::addRow("%d random bytes", size) << noise << msNotMovie;
        }
        QByteArray lying = movie.left(3000); // its first box claims 4 GiB
        // A box starts with its length as a 32-bit big-endian number. Four FF bytes make it
        // 4294967295, against the 3000 bytes present; the type 'ftyp' after it is untouched.
        lying[0] = lying[1] = lying[2] = lying[3] = char(0xFF);
        QTest::newRow("box larger than the file") << lying << msTruncated;
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TMovieState, state);
        // All rows reuse one name. Opening for writing truncates, so nothing of a longer earlier
        // row remains behind a shorter one.
        const QString path = Write(dir.filePath("bad.amc"), bytes);
        const TMovieInfo info = inspector.Inspect(path);
        QCOMPARE(info.State, state);
        QCOMPARE(info.SizeBytes, qint64(bytes.size()));
    }

    void unreadablePaths()
    {
        // A folder may bear a movie's name, so the suffix alone must not lead to a read.
        QVERIFY(QDir(dir.path()).mkpath("x.amc"));
        QCOMPARE(inspector.Inspect(dir.filePath("x.amc")).State, msUnreadable);
        QCOMPARE(inspector.Inspect(dir.filePath("nothing here.amc")).State, msUnreadable);
        QCOMPARE(inspector.Inspect(QString()).State, msUnreadable);
#ifdef Q_OS_UNIX
        // Reading a pipe with no writer would block for ever.
        const QByteArray fifo = QFile::encodeName(dir.filePath("pipe.amc"));
        // The pipe has no writer; Inspect must recognize it as no regular file and return, or this
        // test would hang.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(inspector.Inspect(dir.filePath("pipe.amc")).State, msUnreadable);
#endif
    }

    void withoutThePluginEverythingIsUnavailable_data()
    {
        QTest::addColumn<QByteArray>("pluginFile"); // written under the plugin's name; empty: none
        QTest::newRow("folder without it") << QByteArray();
        // Without a plugin name there is nothing to write the damaged copy under. The literal is
        // split after \x7f because the E of "ELF" would otherwise be read as another hex digit.
        if (!TMovieProbe::PluginFileName().isEmpty())
            QTest::newRow("a damaged copy") << QByteArray("\x7f"
                                                          "ELF not really a library");
    }
    void withoutThePluginEverythingIsUnavailable()
    {
        QFETCH(QByteArray, pluginFile);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!pluginFile.isEmpty())
            Write(folder.filePath(TMovieProbe::PluginFileName()), pluginFile);
        // Searches only the empty or damaged folder, apart from the shared probe, which may have
        // its plugin loaded already.
        TMovieProbe without(QStringList{folder.path()});
        // The second round checks that a failed load leaves the probe usable: same state, same
        // size and still an error text.
        for (int i = 0; i < 2; ++i) {
            const TMovieInfo info = without.Inspect(MovieFixture("video-mp3.amc"));
            QCOMPARE(info.State, msUnavailable);
            QCOMPARE(info.SizeBytes, QFileInfo(MovieFixture("video-mp3.amc")).size());
            QVERIFY(!without.PluginLoaded());
            QVERIFY(!without.LoadError().isEmpty());
        }
        // Whether the path can be read is judged before the plugin's absence, so a folder is
        // unreadable rather than unavailable.
        QCOMPARE(without.Inspect(folder.path()).State, msUnreadable);
    }

    // The program finds the plugin beside itself.
    void findsThePluginInTheFoldersGiven()
    {
        const QStringList defaults = TMovieProbe::DefaultPluginFolders();
        QCOMPARE(defaults.value(0), QCoreApplication::applicationDirPath());
        QString built;
        // Looks for the plugin in the program's default folders; it has to be in one of them for
        // the copy below.
        for (const QString& folder : defaults)
            if (QFileInfo(QDir(folder), TMovieProbe::PluginFileName()).isFile())
                built = QDir(folder).filePath(TMovieProbe::PluginFileName());
        QVERIFY(!built.isEmpty());

        QTemporaryDir beside;
        QVERIFY(QFile::copy(built, beside.filePath(TMovieProbe::PluginFileName())));
        // The first folder is never created, so the search must pass over it and go on to the
        // second.
        TMovieProbe copied(QStringList{dir.filePath("empty"), beside.path()});
        QCOMPARE(copied.Inspect(MovieFixture("mp3-only.amc")).Audio, akMp3);
        QVERIFY(copied.PluginLoaded());
    }
};

QTEST_GUILESS_MAIN(TestMovieProbe)
#include "tst_MovieProbe.moc"
