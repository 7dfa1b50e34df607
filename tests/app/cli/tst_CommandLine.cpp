/*
 * Runs the built program as a child process and compares its exit status, standard output,
 * standard error and copy folder with exact expectations. The test functions share one temporary
 * tree: movies under src, the page folder site/pages and the copy folder site/movies, which is
 * emptied before each function and each data row. Helpers above the class cut the printed output
 * into tags and pick values out of them, so a case can name the link or disposition it expects.
 * Cases that depend on looking inside a movie are guarded by NeedsReader. The Unix part goes
 * further: it puts a script in the reader's place, sends signals, changes the locale, and runs the
 * program on a terminal through script(1).
 */
#include <QDir>
#include <algorithm>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <unistd.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QMap>
#include <QStandardPaths>
#include <QTest>

#include "platform/movie/MovieProbe.h"
#include "platform/system/Sjis.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/CommandRun.h"
#include "tests/support/RuleMessages.h"

using namespace verandel;
using namespace verandel::test;

namespace {

// Ends the messages that --force can answer. Expected messages without it ask for a choice such as
// --sound, or report something that --force does not get past. The leading space belongs to the
// text, because it follows a Japanese full stop directly.
const QString Ask = QStringLiteral(" このままタグを作成しますか？ (--force で作成します)");
// Starts with a line end because it follows the message on the same stream: a usage error is two
// lines, the mistake and then this hint.
const QString Usage = QStringLiteral("\n使い方 / usage: verandel make --help\n");

// The last line on standard error of a run with several movies.
QString Summary(int made, int failed)
{
    // The marker %1 stands twice, and one arg call fills both places: Summary(2, 1) gives "タグ 2
    // 件を作成、失敗 1 件 / 2 tags made, 1 failed". The wording has no singular form, and runs with one
    // movie are expected to print no summary at all.
    return QStringLiteral("タグ %1 件を作成、失敗 %2 件 / %1 tags made, %2 failed\n").arg(made).arg(failed);
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. The counting of
// reader starts relies on this: no count file means no lines, so zero starts.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folders on the way and replaces what the file held. QVERIFY2 returns from this
// function only, so after a failure to open, the test is marked failed but the calling function
// goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// The tags of an output, in order: each ends with an empty line.
QList<QByteArray> Tags(const QByteArray& out)
{
    // Lines before the first "<object" are dropped, and each later line is joined to the tag begun
    // last. "<object A\n\n<object B\n\n" gives two entries, "<object A\n" and "<object B\n\n": the
    // empty piece after the final line end goes to the last tag.
    QList<QByteArray> tags;
    for (const QByteArray& part : out.split('\n'))
        if (part.startsWith("<object"))
            tags << part;
        else if (!tags.isEmpty())
            tags.last() += '\n' + part;
    return tags;
}

// A value of each tag: "data" (the link) or a param's name ("disposition").
QStringList Values(const QByteArray& out, const QString& name)
{
    // The link stands unquoted and is followed by a space, so it is read as a run of non-blank
    // characters. Params are quoted and read up to the next quotation mark.
    const QRegularExpression pattern(name == QLatin1String("data")
                                         ? QStringLiteral("<object data=(\\S+) ")
                                         : QStringLiteral("<param name=\"%1\" value=\"([^\"]*)\"").arg(name));
    // The list has one entry for each tag, in order. A tag without the value adds an empty string
    // instead of being left out, so comparing with a list of expected values also checks the
    // number of tags. Tags are decoded as Shift_JIS before matching.
    QStringList values;
    for (const QByteArray& tag : Tags(out))
        values << pattern.match(FromSjis(tag.toStdString())).captured(1);
    return values;
}

// True only when the case has to look inside a movie and there is no reader to do it, which an
// empty ReaderFileName() shows. Cases that do not inspect therefore run with or without a reader.
bool NeedsReader(bool inspects)
{
    return inspects && TMovieProbe::ReaderFileName().isEmpty();
}

} // namespace

// Qt Test runs the private slots: initTestCase once, init before each test function and again
// before each of its rows, and a slot ending in _data to fill the rows of the function it is named
// after. The helpers above the slots are no tests. Files put into src stay there for later
// functions; only the copy folder starts afresh.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString root; // the folder the command runs in, as the system names it
    QString movies; // the copy folder

    // Runs in root, which is why the cases can write short relative paths such as site/pages, and
    // why messages can repeat the movie exactly as it was given.
    TCommandRun Make(const QStringList& arguments) { return RunProgram(QStringList{"make"} + arguments, root); }

    // Only builds the path. The file is there because initTestCase copied the fixtures to src
    // under their own names; use Movie for a file under another name.
    QString Src(const QString& fixture) { return QStringLiteral("src/") + fixture; }

    // A fixture copied to src/<name>; its path relative to the folder the command runs in.
    QString Movie(const QString& name, const QString& fixture = QStringLiteral("video-qcelp.amc"))
    {
        // Slashes in the name make subfolders, as in one/Clip.amc, so that several movies can
        // share a file name. The default fixture has a picture and QCELP sound, which agrees with
        // the options "--sound qcelp --picture yes" used by many cases.
        const QString path = QStringLiteral("src/") + name;
        WriteFile(root + QLatin1Char('/') + path, ReadFile(MovieFixture(fixture)));
        return path;
    }

#ifdef Q_OS_UNIX
    // The program copied into Folder as installed, beside a script in its reader's place that
    // runs the shell line Before and then the built reader; the program's path, empty on failure.
    static QString installWithReader(const QTemporaryDir& Folder, const QByteArray& Before)
    {
        // Needs a reader name that is not empty; the callers pass through NeedsReader(true) first.
        const QString program = Folder.filePath(QStringLiteral("verandel"));
        QFile reader(Folder.filePath(TMovieProbe::ReaderFileName()));
        if (!QFile::copy(ProgramPath(), program) || !reader.open(QIODevice::WriteOnly))
            return QString();
        // Before stands on a line of its own, so the reader is started even if that line ends in
        // failure. With exec the reader takes over the shell's process, keeping its process id and
        // its standard streams, so whoever started the script talks to the reader itself.
        reader.write("#!/bin/sh\n" + Before + "\nexec '" + QFile::encodeName(BuiltReader()) + "'\n");
        reader.close();
        // A file newly written by QFile has no execute bit, and the script could not be started
        // without it. The copied program needs no such step, as QFile::copy carries the
        // permissions over.
        return reader.setPermissions(reader.permissions() | QFileDevice::ExeOwner) ? program : QString();
    }
#endif

    // Hidden files and subfolders are listed too, so a temporary file left behind makes a
    // comparison fail. QDir sorts by name, letter case aside, so the result says nothing about the
    // order in which copies were made.
    QStringList CopyFolderFiles()
    {
        return QDir(movies).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The path is resolved because expected messages hold absolute paths built from root, and
        // the kill test compares link targets under /proc with the copy folder. With a symbolic
        // link in the temporary path, those texts could differ for the same folder.
        root = QDir(dir.path()).canonicalPath();
        movies = root + QStringLiteral("/site/movies");
        // The depth of this folder shapes the expected links: from site/pages a copy is
        // "../movies/NAME" and an original is "../../src/NAME". The copy folder is made by init,
        // not here.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/site/pages")));
        for (const QString& name : QDir(MovieFixture(QString())).entryList(QDir::Files))
            Movie(name, name);
    }

    void init()
    {
        // Removing a folder that does not exist counts as success, so this also works before the
        // first test, when it creates the folder. Some tests call it themselves between two runs;
        // otherwise the second run would meet the copies of the first and refuse to replace them.
        QVERIFY(QDir(movies).removeRecursively() && QDir().mkpath(movies));
    }

    // Each row holds one mistake in an otherwise acceptable command, and the text expected between
    // the program's prefix and the usage hint.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString movie = QStringLiteral("src/video-qcelp.amc");
        QTest::newRow("nothing") << QStringList{}
                                 << "HTMLページのフォルダを -p で指定してください / the page folder (-p) is required";
        QTest::newRow("no movie") << QStringList{"-p", "site/pages"} << "動画を指定してください / no movie given";
        QTest::newRow("unknown option") << QStringList{"-p", "site/pages", "--bogus", movie}
                                        << "不明なオプションです / unknown option: --bogus";
        QTest::newRow("unknown short option")
            << QStringList{"-p", "site/pages", "-x", movie} << "不明なオプションです / unknown option: -x";
        // The option has to stand last here: with a word after it, that word would be taken as its
        // value. The same holds for --sound in the next row.
        QTest::newRow("missing value") << QStringList{movie, "-p"} << "-p には値が必要です / -p needs a value";
        QTest::newRow("missing long value")
            << QStringList{"-p", "site/pages", movie, "--sound"} << "--sound には値が必要です / --sound needs a value";
        QTest::newRow("no such page folder")
            << QStringList{"-p", "site/nowhere", movie} << "フォルダがありません / no such folder: site/nowhere";
        QTest::newRow("page folder is a file")
            << QStringList{"-p", movie, movie} << "フォルダではなくファイルです / a file, not a folder: " + movie;
        QTest::newRow("no such copy folder") << QStringList{"-p", "site/pages", "-c", "site/nowhere", movie}
                                             << "フォルダがありません / no such folder: site/nowhere";
        QTest::newRow("name without copy") << QStringList{"-p", "site/pages", "-n", "x.amc", movie}
                                           << "--name は --copy-to と使います / --name goes with --copy-to";
        // The same movie given twice counts as two movies, so the repeated path is enough to
        // trigger the error.
        QTest::newRow("name with two movies")
            << QStringList{"-p", "site/pages", "-c", "site/movies", "-n", "x.amc", movie, movie}
            << "--name は動画が一つのときだけ使えます / --name takes one movie only";
        QTest::newRow("sound") << QStringList{
            "-p", "site/pages", "--sound", "aac",
            movie} << "--sound は auto、qcelp、mp3、none のどれかです / --sound takes auto, qcelp, mp3 or none";
        QTest::newRow("picture") << QStringList{"-p", "site/pages", "--picture", "maybe", movie}
                                 << "--picture は auto、yes、no のどれかです / --picture takes auto, yes or no";
        QTest::newRow("encoding") << QStringList{"-p", "site/pages", "--encoding", "euc-jp", movie}
                                  << "--encoding は cp932 か utf-8 です / --encoding takes cp932 or utf-8";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const TCommandRun run = Make(arguments);
        // Status 2 is kept for mistakes in the command itself; a movie that fails gives 1.
        // Standard output must stay empty because it carries the tags, and the copy folder must be
        // empty because the command is refused before work on a movie starts.
        QCOMPARE(run.Exit, 2);
        QCOMPARE(run.Err, QStringLiteral("verandel make: ") + message + Usage);
        QVERIFY(run.Out.isEmpty());
        QVERIFY(CopyFolderFiles().isEmpty());
    }

    void helpAndVersion()
    {
        for (const QStringList& arguments : {QStringList{"make", "--help"}, QStringList{"--help"}, QStringList{"-h"}}) {
            const TCommandRun run = RunProgram(arguments, root);
            QCOMPARE(run.Exit, 0);
            QVERIFY(run.Err.isEmpty());
            // Help asked for is a result, not an error: it goes to standard output with status 0.
            // Its Japanese is written in the local character set, hence the decoding before the
            // search.
            const QString help = QString::fromLocal8Bit(run.Out);
            for (const char* text :
                 {"使い方: verandel make [オプション] 動画...", "Usage:  verandel make [options] MOVIE...",
                  "--keep-case", "2  使い方の誤り / usage error"})
                QVERIFY2(help.contains(QString::fromUtf8(text)), text);
        }
        const TCommandRun version = RunProgram({QStringLiteral("--version")}, root);
        QCOMPARE(version.Exit, 0);
        // Anchored at both ends, so no other output may surround the line. The numbers are left
        // open, which lets the version change without touching the test, and both kinds of line
        // end are accepted.
        QVERIFY2(QRegularExpression(QStringLiteral("^Verandel \\d+\\.\\d+\\r?\\n$"))
                     .match(QString::fromLatin1(version.Out))
                     .hasMatch(),
                 version.Out.constData());
    }

    // Each kind of failure: its message after the file name as given, exit status 1, no tag,
    // no copy.
    void failures_data()
    {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("english"); // the same, after the Japanese
        QTest::addColumn<bool>("inspects");
        // Both questions about the content answered on the command line. This alone does not spare
        // the inspection: notes.amc with these options still fails as "not a movie file" unless
        // --force is added.
        const QStringList given{"--sound", "qcelp", "--picture", "yes"};
        // Added where a copy could have been made, which gives the check for an empty copy folder
        // its meaning. Without -c there would be no copy to find in any case.
        const QStringList copy{"-c", "site/movies"};
        // The file as the window would hold it, named below the first line (here after it).
        QTest::newRow("missing file") << "src/missing.amc" << copy + given
                                      << SizeUnknownLine(NoSuchFile(
                                             QDir::toNativeSeparators(root + QStringLiteral("/src/missing.amc"))))
                                      << QStringLiteral("could not get the file's size: no such file") << false;
        QTest::newRow("a folder") << "src/folder.amc" << given
                                  << SizeUnknownLine(
                                         IsAFolder(QDir::toNativeSeparators(root + QStringLiteral("/src/folder.amc"))))
                                  << QStringLiteral("could not get the file's size: a folder") << false;
        // Passing --force does not help here: it overrides doubts about the content, not the size
        // limit on streaming.
        QTest::newRow("too large to stream")
            << "src/big.amc" << copy + given + QStringList{"--stream", "--force"} << StreamTooLarge
            << QStringLiteral("a file larger than 140 KB cannot be streamed") << false;
        // Fails in spite of --force, since a tag with neither picture nor sound is ruled out by
        // the choices alone. No reader is needed to see that, so the row runs without one.
        QTest::newRow("neither picture nor sound")
            << Src("video-qcelp.amc") << QStringList{"--sound", "none", "--picture", "no", "--force"}
            << NeitherPictureNorSound << QStringLiteral("a movie needs a picture or a sound") << false;
        QTest::newRow("title outside Shift_JIS")
            << Src("video-qcelp.amc") << given + QStringList{"-t", "clip \U0001F600"} << NotSjis
            << QStringLiteral("a text holds characters outside Shift_JIS") << false;
        QTest::newRow("copy name outside Shift_JIS")
            << Src("video-qcelp.amc") << copy + given + QStringList{"-n", "\u00e9t\u00e9"} << NotSjis
            << QStringLiteral("a text holds characters outside Shift_JIS") << false;
        QTest::newRow("blank title") << Src("video-qcelp.amc") << given + QStringList{"-t", " "} << TitleMissing
                                     << QStringLiteral("give the title") << false;
        QTest::newRow("empty standby") << Src("video-qcelp.amc") << given + QStringList{"-s", ""} << StandbyMissing
                                       << QStringLiteral("give the standby text") << false;
        QTest::newRow("blank copy name") << Src("video-qcelp.amc") << copy + given + QStringList{"-n", " "}
                                         << CopyNameMissing << QStringLiteral("give the copy a name") << false;
        // Cut to its last part, nothing of the name is left.
        for (const char* name : {"/", "sub/", ".", ":"})
            QTest::addRow("copy name \"%s\"", name)
                << Src("video-qcelp.amc") << copy + given + QStringList{"-n", name} << CopyNameMissing
                << QStringLiteral("give the copy a name") << false;
        // The library runs away on these: the reader is ended, the run goes on.
        QTest::newRow("runs out of memory")
            << DamagedFixture("elst-count.amc") << copy
            << "内容を調べられません (メモリ不足)。音声と映像の有無を --sound と --picture で指定してください"
            << QStringLiteral("the movie cannot be inspected (out of memory); give the sound and the picture with "
                              "--sound and --picture")
            << true;
        // The damaged fixture has no --sound or --picture beside it, so the run has to inspect it.
        // Ending the reader leaves both questions open, and the message asks for both.
        QTest::newRow("runs out of time")
            << DamagedFixture("stts-count.amc") << copy
            << "内容を調べられません (時間切れ)。音声と映像の有無を --sound と --picture で指定してください"
            << QStringLiteral("the movie cannot be inspected (out of time); give the sound and the picture with "
                              "--sound and --picture")
            << true;
        QTest::newRow("not a movie") << Src("notes.amc") << copy + given << "動画ファイルではありません。" + Ask
                                     << QStringLiteral("not a movie file; --force makes the tag") << true;
        QTest::newRow("a picture") << Src("picture.amc") << given << "MPEG-4 形式ではありません: JPEG。" + Ask
                                   << QStringLiteral("not MPEG-4: JPEG; --force makes the tag") << true;
        // With --force the file is accepted although it is no movie, but nothing can be learned
        // from it, so sound and picture must be given. The next row gives the sound and is asked
        // for the picture only.
        QTest::newRow("not a movie, forced, choices left to it")
            << Src("notes.amc") << QStringList{"--force"}
            << "動画ファイルではありません。音声と映像の有無を --sound と --picture で指定してください"
            << QStringLiteral("not a movie file; give the sound and the picture with --sound and --picture") << true;
        QTest::newRow("truncated, forced, picture left to it")
            << Src("truncated.amc") << QStringList{"--force", "--sound", "mp3"}
            << "途中で切れた動画ファイルです。映像の有無を --picture で指定してください"
            << QStringLiteral("a movie file cut short; give the picture with --picture") << true;
        // The inspection works, but --sound takes only auto, qcelp, mp3 or none, so AAC has no
        // value of its own. The user has to pick one; "--force --sound mp3" is accepted for this
        // movie in answeredQuestions.
        QTest::newRow("sound the tag cannot name")
            << Src("video-aac.amc") << copy << "動画の音声はAACです。音声を --sound で指定してください"
            << QStringLiteral("the movie's sound is AAC; give the sound with --sound") << true;
        QTest::newRow("AMR, picture given")
            << Src("amr-only.amc") << QStringList{"--picture", "no"}
            << "動画の音声はAMRです。音声を --sound で指定してください"
            << QStringLiteral("the movie's sound is AMR; give the sound with --sound") << true;
        // A choice that disagrees with the content is neither followed nor corrected silently: the
        // run names the difference and stops until --force confirms the choice.
        QTest::newRow("sound contradicts")
            << Src("video-qcelp.amc") << copy + QStringList{"--sound", "mp3"}
            << "選択が動画の内容と違います: 「音声」はMP3ですが、動画の音声はQCELPです。" + Ask
            << QStringLiteral("the choices contradict the movie: the movie's sound is QCELP; --force makes the tag")
            << true;
        QTest::newRow("picture contradicts")
            << Src("mp3-only.amc") << QStringList{"--picture", "yes"}
            << "選択が動画の内容と違います: 「映像なし」が選ばれていませんが、動画に映像がありません。" + Ask
            << QStringLiteral("the choices contradict the movie: the movie has no picture; --force makes the tag")
            << true;
        // This row exists only where there is no reader. It is marked as not inspecting although
        // it is about inspection; otherwise NeedsReader would be true for it in exactly the one
        // situation it describes.
        if (TMovieProbe::ReaderFileName().isEmpty())
            QTest::newRow("inspection unavailable")
                << Src("video-qcelp.amc") << copy
                << "内容を調べられません (MediaInfoLib を読み込めません)。音声と映像の有無を --sound と --picture "
                   "で指定してください"
                << QStringLiteral("the movie cannot be inspected (no movie reader); give the sound and the picture "
                                  "with --sound and --picture")
                << false;
    }
    void failures()
    {
        QFETCH(QString, movie);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QString, english);
        QFETCH(bool, inspects);
        VERANDEL_READER_MISSING_IF(NeedsReader(inspects));
        // A folder with a movie's file name, for the row that passes a folder. Making it again for
        // each row does no harm, as mkpath accepts a folder that is already there.
        QDir().mkpath(root + QStringLiteral("/src/folder.amc"));
        // One byte over 140 × 1000, so the limit is held to a KB of 1000 bytes: with 1024 it would
        // be 143360, and this file would still be small enough.
        WriteFile(root + QStringLiteral("/src/big.amc"), QByteArray(140001, '\0'));

        const TCommandRun run = Make(QStringList{"-p", "site/pages"} + arguments + QStringList{movie});
        // The whole of standard error is compared, so this also shows that a single movie gets no
        // summary line and no usage hint. The name is repeated as typed, relative path included.
        QCOMPARE(run.Err, movie + QStringLiteral(": ") + message + QStringLiteral(" / ") + english + QLatin1Char('\n'));
        QCOMPARE(run.Exit, 1);
        QVERIFY(run.Out.isEmpty());
        QVERIFY(CopyFolderFiles().isEmpty());
    }

    // The options that answer the window's questions make the tag.
    void answeredQuestions_data()
    {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<bool>("inspects");
        // With --force and both answers given, nothing is left to learn from the file. The tag is
        // therefore expected even without a reader, although notes.amc is no movie.
        QTest::newRow("no movie, all given")
            << Src("notes.amc") << QStringList{"--force", "--sound", "qcelp", "--picture", "yes"} << "devdl1q" << false;
        QTest::newRow("AAC given as MP3")
            << Src("video-aac.amc") << QStringList{"--force", "--sound", "mp3"} << "devdl1m" << true;
        QTest::newRow("contradiction forced")
            << Src("video-qcelp.amc") << QStringList{"--force", "--sound", "none"} << "devdl1n" << true;
        // Only the picture is overridden; the sound still comes from the movie. The result is
        // devdl1m, where the same file left to itself gives devdl1bm in choicesFromTheMovies.
        QTest::newRow("picture forced, sound found")
            << Src("mp3-only.amc") << QStringList{"--force", "--picture", "yes"} << "devdl1m" << true;
    }
    void answeredQuestions()
    {
        QFETCH(QString, movie);
        QFETCH(QStringList, arguments);
        QFETCH(QString, disposition);
        QFETCH(bool, inspects);
        VERANDEL_READER_MISSING_IF(NeedsReader(inspects));
        const TCommandRun run =
            Make(QStringList{"-p", "site/pages", "-c", "site/movies"} + arguments + QStringList{movie});
        QCOMPARE(run.Err, QString());
        QCOMPARE(run.Exit, 0);
        QCOMPARE(Values(run.Out, QStringLiteral("disposition")), QStringList{disposition});
        // The copy must equal the source byte for byte, also for a file that is no movie. Its name
        // can be taken over unchanged because the names in these rows are already in lower case.
        QCOMPARE(ReadFile(movies + QLatin1Char('/') + QFileInfo(movie).fileName()), ReadFile(root + '/' + movie));
    }

    // 映像なし and 音声 from what each movie holds, tags in the order given, only the summary on
    // standard error when it is a pipe.
    void choicesFromTheMovies()
    {
        VERANDEL_READER_MISSING_IF(NeedsReader(true));
        const QStringList files{"video-only.amc",  "video-mp3.amc",       "mp3-only.amc",       "mp3-48k-only.amc",
                                "video-qcelp.amc", "qcelp-sqcp-only.amc", "qcelp-mp4a-only.amc"};
        QStringList arguments{"-p", "site/pages"};
        for (const QString& file : files)
            arguments << Src(file);
        const TCommandRun run = Make(arguments);
        QCOMPARE(run.Err, Summary(7, 0));
        QCOMPARE(run.Exit, 0);
        // Read against the files, the endings follow the content: n without sound, m for MP3, q
        // for QCELP, and a b before the letter where the movie has sound only. Both forms of
        // QCELP, named sqcp and mp4a in the files, have to give the same value.
        QCOMPARE(Values(run.Out, QStringLiteral("disposition")),
                 (QStringList{"devdl1n", "devdl1m", "devdl1bm", "devdl1bm", "devdl1q", "devdl1bq", "devdl1bq"}));
        // Without -c the link leads to the movie where it lies, written relative to the page
        // folder: two levels up from site/pages, then into src.
        QCOMPARE(Values(run.Out, QStringLiteral("data")).constFirst(), QStringLiteral("../../src/video-only.amc"));
    }

    void severalMoviesOneFailingInTheMiddle()
    {
        // The two good movies are first run one by one, and their outputs joined are the
        // expectation for the common run. This proves that a failing neighbour changes nothing in
        // the other tags, without spelling the tags out.
        const QStringList given{"-p", "site/pages", "-c", "site/movies", "--sound", "qcelp", "--picture", "yes"};
        const QString first = Movie(QStringLiteral("first.amc")),
                      last = Movie(QStringLiteral("last.amc"), "video-only.amc");
        const TCommandRun one = Make(given + QStringList{first});
        init();
        const TCommandRun other = Make(given + QStringList{"--force", last});
        init();
        QCOMPARE(one.Exit, 0);
        QCOMPARE(other.Exit, 0);

        // The second movie fails, yet the third is still made, and the status is 1 although two
        // tags came out. The --force between the movies shows that options may stand among them.
        const TCommandRun run = Make(given + QStringList{first, "src/missing.amc", "--force", last});
        QCOMPARE(run.Exit, 1);
        QCOMPARE(run.Err,
                 QStringLiteral("src/missing.amc: ")
                     + SizeUnknownLine(NoSuchFile(QDir::toNativeSeparators(root + QStringLiteral("/src/missing.amc"))))
                     + QStringLiteral(" / could not get the file's size: no such file\n") + Summary(2, 1));
        QCOMPARE(run.Out, one.Out + other.Out);
        QCOMPARE(CopyFolderFiles(), (QStringList{"first.amc", "last.amc"}));
        QCOMPARE(ReadFile(movies + QStringLiteral("/last.amc")), ReadFile(MovieFixture("video-only.amc")));
    }

#ifdef Q_OS_UNIX
    // The program as installed beside a reader that is killed at its first start: that start
    // costs the first movie, which says why, and the movies after it are read.
    void aFailedStartCostsOneMovie()
    {
        VERANDEL_READER_MISSING_IF(NeedsReader(true));
        QTemporaryDir installed;
        QVERIFY(installed.isValid());
        // mkdir succeeds only for the first start, which then kills its own shell before the
        // reader is reached. Later starts find the folder, skip the kill and go on to exec. Making
        // a folder is one indivisible step, so two starts at once could not both count as the
        // first.
        const QString program = installWithReader(installed, "mkdir \"$0.started\" 2>/dev/null && kill -KILL $$");
        QVERIFY(!program.isEmpty());

        // The order matters: the movie listed first is the one that meets the killed start. The
        // two after it must give their tags, in their order.
        const TCommandRun run = RunProgram(QStringList{"make", "-p", "site/pages", Src("mp3-48k-only.amc"),
                                                       Src("video-qcelp.amc"), Src("mp3-only.amc")},
                                           root, NoDisplay(), program);
        QCOMPARE(run.Err,
                 QStringLiteral("src/mp3-48k-only.amc: 内容を調べられません (読み取りプログラムがすぐに終了しました)。"
                                "音声と映像の有無を --sound と --picture で指定してください / the movie cannot "
                                "be inspected (the movie reader ended at once); give the sound and the picture "
                                "with --sound and --picture\n")
                     + Summary(2, 1));
        QCOMPARE(run.Exit, 1);
        QCOMPARE(Values(run.Out, QStringLiteral("disposition")), (QStringList{"devdl1q", "devdl1bm"}));
    }

    // Many movies with copies, read on several readers while the ones before them are copied: the
    // tags and copies keep the movies' order, and two movies that make the library run away cost
    // only themselves. One movie starts one reader. Each start of the reader is counted by the
    // script that stands in its place and runs it.
    void manyMoviesOnSeveralReaders()
    {
        VERANDEL_READER_MISSING_IF(NeedsReader(true));
        QTemporaryDir installed;
        QVERIFY(installed.isValid());
        // Each start appends one line with its process id. Appending, instead of rewriting, keeps
        // the lines of readers that start at the same moment.
        const QString program = installWithReader(installed, "echo $$ >>\"$0.starts\"");
        QVERIFY(!program.isEmpty());
        const QString counted = installed.filePath(TMovieProbe::ReaderFileName() + QStringLiteral(".starts"));
        // Reading the count also clears it, so each call gives the starts since the call before.
        // The call just ahead of a run sets the count to zero.
        const auto starts = [&counted] {
            const QByteArray lines = ReadFile(counted);
            QFile::remove(counted);
            return lines.count('\n');
        };

        const QList<std::pair<QString, QString>> kinds = {{"video-only.amc", "devdl1n"},
                                                          {"video-mp3.amc", "devdl1m"},
                                                          {"mp3-only.amc", "devdl1bm"},
                                                          {"video-qcelp.amc", "devdl1q"},
                                                          { "qcelp-sqcp-only.amc",
                                                            "devdl1bq" }};
        // Positions within the 30 movies and the reason expected for each. Both have ordinary
        // movies before and after them, so the run must recover in the middle of its work.
        const QMap<int, std::pair<QString, QString>> hostile = {{4, { "elst-count.amc",
                                                                      "メモリ不足" }},
                                                                { 11,
                                                                  { "stts-count.amc",
                                                                    "時間切れ" } }};
        QStringList arguments{"make", "-p", "site/pages", "-c", "site/movies"};
        QStringList dispositions, copies, failures;
        for (int i = 0; i < 30; ++i) {
            // The two-digit number, as in m04.amc, makes the sorted folder listing agree with the
            // order of the movies. Without the zero, m10 would sort before m4 and the comparison
            // with the copies would fail.
            const QString name = QStringLiteral("m%1.amc").arg(i, 2, 10, QLatin1Char('0'));
            const QString path = QStringLiteral("src/many/") + name;
            if (hostile.contains(i)) {
                WriteFile(root + QLatin1Char('/') + path, ReadFile(DamagedFixture(hostile[i].first)));
                // Only the beginning of the line is kept: path and reason in Japanese. The
                // comparison below uses startsWith, as the rest of the message is checked in full
                // by the failures rows.
                failures << path + QStringLiteral(": 内容を調べられません (") + hostile[i].second + QLatin1Char(')');
            } else {
                WriteFile(root + QLatin1Char('/') + path, ReadFile(MovieFixture(kinds[i % kinds.size()].first)));
                // The five kinds repeat, so neighbouring movies need different tags and a tag in
                // the wrong place shows up. Movie 7, for example, is kind 7 % 5 = 2, an MP3
                // without picture.
                dispositions << kinds[i % kinds.size()].second;
                copies << name;
            }
            arguments << path;
        }
        starts();
        const TCommandRun run = RunProgram(arguments, root, NoDisplay(), program);
        QCOMPARE(run.Exit, 1);
        QCOMPARE(Values(run.Out, QStringLiteral("disposition")), dispositions);
        QCOMPARE(CopyFolderFiles(), copies);
        // Two failures and the summary, nothing else. The failures must come in the order of the
        // movies, although the second may have been read while the first was still running out of
        // memory.
        const QStringList lines = run.Err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(lines[i].startsWith(failures[i]), qPrintable(lines[i]));
        QCOMPARE(lines[2] + QLatin1Char('\n'), Summary(28, 2));
        // One reader a core at most, and one for the movies after each of the two it ended.
        const int readers = std::min(30, TMovieProbe::DefaultReaders());
        const int several = starts();
        QVERIFY2(several >= std::min(readers, 2) && several <= readers + 2, qPrintable(QString::number(several)));

        // The second run takes m00.amc alone, an ordinary movie of the first kind. It must start
        // exactly one reader, however many DefaultReaders() would allow.
        init();
        const TCommandRun one =
            RunProgram(QStringList{"make", "-p", "site/pages", "src/many/m00.amc"}, root, NoDisplay(), program);
        QCOMPARE(one.Exit, 0);
        QCOMPARE(Values(one.Out, QStringLiteral("disposition")), QStringList{"devdl1n"});
        QCOMPARE(starts(), 1);
    }
#endif

    // Proposals as the window makes them; one already used in the run gets -2, -3 ..., letter
    // case aside.
    void copyNames_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("names"); // patterns; \d{14} stands for the time
        // Three names that differ only in letter case, from three folders. They count as the same
        // name even with --keep-case, where the number is added but the letters stay: CLIP-3.amc,
        // with the extension still in lower case.
        const QStringList clips{"one/Clip.amc", "two/clip.amc", "three/CLIP.AMC"};
        QTest::newRow("lower-case rule") << clips << QStringList{}
                                         << QStringList{"clip.amc", "clip-2.amc", "clip-3.amc"};
        QTest::newRow("letter case kept")
            << clips << QStringList{"--keep-case"} << QStringList{"Clip.amc", "clip-2.amc", "CLIP-3.amc"};
        // The first pattern captures the 14 digits and the others refer back to them, so the three
        // copies must share one time, whatever it is, and differ only by the number.
        QTest::newRow("proposals by time")
            << QStringList{"one/動画.amc", "two/動画.amc", "three/ﾃｽﾄ.amc"} << QStringList{}
            << QStringList{"(\\d{14})\\.amc", "\\1-2\\.amc", "\\1-3\\.amc"};
        // The third movie proposes a.amc, which the second has used. The next candidate, a-2.amc,
        // belongs to the first movie, so the name becomes a-3.amc: numbered names are checked
        // against the used ones as well.
        QTest::newRow("a proposal ending like another's")
            << QStringList{"one/a-2.amc", "two/a.amc", "three/a.amc"} << QStringList{}
            << QStringList{"a-2.amc", "a.amc", "a-3.amc"};
        // A given name loses its folder and gets the extension .amc in place of its own, but keeps
        // its capitals and its space without --keep-case.
        QTest::newRow("given name, as the window leaves a typed one")
            << QStringList{"one/Clip.amc"} << QStringList{"-n", "sub/My Clip.3gp"} << QStringList{"My Clip.amc"};
    }
    void copyNames()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, options);
        QFETCH(QStringList, names);
        // Page folder and copy folder are the same here, so each link is the bare file name and
        // can be compared with the expected names directly.
        QStringList arguments{"-p", "site/movies", "-c", "site/movies", "--sound", "qcelp", "--picture", "yes"};
        for (const QString& source : sources)
            arguments << Movie(source);
        const TCommandRun run = Make(arguments + options);
        QCOMPARE(run.Err, names.size() > 1 ? Summary(int(names.size()), 0) : QString());
        QCOMPARE(run.Exit, 0);
        const QStringList links = Values(run.Out, QStringLiteral("data"));
        QCOMPARE(links.size(), names.size());
        // The names become one anchored pattern with a line for each link, which checks number and
        // order together and lets a back reference reach from one line to another. Spaces turn
        // into %20, as links are written that way.
        QString pattern = QStringLiteral("^");
        for (const QString& name : names)
            pattern += name + QLatin1Char('\n');
        const QString got = links.join(QLatin1Char('\n')) + QLatin1Char('\n');
        QVERIFY2(QRegularExpression(pattern.replace(QLatin1Char(' '), QStringLiteral("%20")) + QLatin1Char('$'))
                     .match(got)
                     .hasMatch(),
                 qPrintable(got));
        // A link must lead to a real file. The %20 is turned back first, because the file itself
        // has the space in its name.
        for (const QString& link : links)
            QVERIFY2(QFile::exists(movies + QLatin1Char('/') + QString(link).replace(QStringLiteral("%20"), " ")),
                     qPrintable(link));
        QCOMPARE(CopyFolderFiles().size(), names.size());
    }

    void existingCopy()
    {
        const QString copy = movies + QStringLiteral("/video-qcelp.amc");
        // Different content from the movie, so that reading the file afterwards tells whether it
        // was kept or replaced.
        WriteFile(copy, "old");
        const QStringList arguments{"-p",      "site/pages", "-c",        "site/movies", Src("video-qcelp.amc"),
                                    "--sound", "qcelp",      "--picture", "yes"};
        const TCommandRun kept = Make(arguments);
        QCOMPARE(kept.Exit, 1);
        QCOMPARE(kept.Err,
                 QStringLiteral("src/video-qcelp.amc: 「%1」は既に存在します。--overwrite で置き換えます / already "
                                "exists; --overwrite replaces it\n")
                     .arg(QDir::toNativeSeparators(copy)));
        // No tag either: the movie fails as a whole, instead of giving a tag that links to a file
        // it did not write.
        QVERIFY(kept.Out.isEmpty());
        QCOMPARE(ReadFile(copy), QByteArray("old"));

        const TCommandRun replaced = Make(arguments + QStringList{"--overwrite"});
        QCOMPARE(replaced.Err, QString());
        QCOMPARE(replaced.Exit, 0);
        QCOMPARE(Values(replaced.Out, QStringLiteral("data")), QStringList{"../movies/video-qcelp.amc"});
        QCOMPARE(ReadFile(copy), ReadFile(MovieFixture("video-qcelp.amc")));
        // One file only, so the replacement neither took a numbered name nor left a temporary file
        // beside the copy.
        QCOMPARE(CopyFolderFiles(), QStringList{"video-qcelp.amc"});
    }

    void encodings()
    {
        // The file name and the standby text hold half-width katakana, and the standby text also
        // an ampersand and a quotation mark. This tells a text proposed from the name apart from a
        // typed one, and shows the escaping.
        const QStringList arguments{"-p",    "site/pages",    "--sound",
                                    "qcelp", "--picture",     "yes",
                                    "-s",    "見てね ｶﾅ &\"", Movie(QStringLiteral("ﾃｽﾄ動画.amc"))};
        const TCommandRun cp932 = Make(arguments + QStringList{"--encoding", "cp932"});
        const TCommandRun utf8 = Make(arguments + QStringList{"--encoding", "utf-8"});
        for (const TCommandRun* run : {&cp932, &utf8})
            QCOMPARE(run->Exit, 0);
#ifdef Q_OS_UNIX
        // Without the option, the locale's character set decides, as for other text tools.
        const auto inLocale = [&](const char* locale) {
            // LC_ALL takes precedence over LANG and the other LC_ variables, so the outcome does
            // not depend on the locale of the machine running the tests.
            QProcessEnvironment env = NoDisplay();
            env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
            return RunProgram(QStringList{"make"} + arguments, root, env);
        };
        const TCommandRun utf8Locale = inLocale("C.UTF-8"), plainLocale = inLocale("C");
        QCOMPARE(utf8Locale.Exit, 0);
        QCOMPARE(plainLocale.Exit, 0);
        QCOMPARE(utf8Locale.Out, utf8.Out);
        QCOMPARE(plainLocale.Out, cp932.Out);
#else
        // The system's code page decides: 932 here, as on a Japanese Windows.
        QCOMPARE(Make(arguments).Out, cp932.Out);
#endif
        const QString text = FromSjis(cp932.Out.toStdString());
        // The title proposed from the file name has its katakana widened, ﾃｽﾄ to テスト. The typed
        // standby text in the check below keeps ｶﾅ as it is; there the quotation mark becomes
        // &quot;, the ampersand stays, and a size is appended.
        QVERIFY2(text.contains(QStringLiteral("value=\"テスト動画\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("standby=\"見てね ｶﾅ &&quot; (20,104byte)\"")), qPrintable(text));
        // Both directions are compared: the cp932 bytes decoded must equal the UTF-8 output, and
        // that output converted back must give the same cp932 bytes. The encoding option may
        // therefore change the bytes but not the text.
        QCOMPARE(utf8.Out, text.toUtf8());
        QCOMPARE(*ToSjis(QString::fromUtf8(utf8.Out)), cp932.Out.toStdString());
    }

#ifdef Q_OS_UNIX
    // The window's start, typed in a shell without a display: a mistake is a usage error, and
    // the window itself says in one line what it needs, never Qt's abort.
    void windowStartInAShell_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("err");
        // Both messages are compared as the whole of standard error. Status 2 goes with the
        // unknown option, 1 with the absent display, so a script can tell a mistyped command from
        // a missing screen.
        const QString unknown = QStringLiteral("verandel: 不明なオプションです / unknown option: %1\n"
                                               "使い方 / usage: verandel --help\n");
        const QString noDisplay = QStringLiteral("verandel: 窓を開く画面がありません / no display for the window; "
                                                 "tags without one: verandel make --help; a virtual display: "
                                                 "xvfb-run verandel\n");
        QTest::newRow("--typo") << QStringList{"--typo"} << 2 << unknown.arg("--typo");
        QTest::newRow("-v") << QStringList{"-v"} << 2 << unknown.arg("-v");
        // An option is recognised after a movie too, and the message repeats the word whole, value
        // included.
        QTest::newRow("after a movie") << QStringList{Src("video-qcelp.amc"), "--bogus=1"} << 2
                                       << unknown.arg("--bogus=1");
        QTest::newRow("no arguments") << QStringList{} << 1 << noDisplay;
        QTest::newRow("a movie") << QStringList{Src("video-qcelp.amc")} << 1 << noDisplay;
        // Options that belong to Qt are not called unknown; the start goes on until it finds no
        // display. In the next row "--" ends the options, so "-v.amc" is taken as a movie, where
        // "-v" alone is a mistake.
        QTest::newRow("Qt's own option") << QStringList{"-style", "Fusion"} << 1 << noDisplay;
        QTest::newRow("a movie named like an option") << QStringList{"--", "-v.amc"} << 1 << noDisplay;
    }
    void windowStartInAShell()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, err);
        const TCommandRun run = RunProgram(arguments, root);
        QCOMPARE(run.Err, err);
        QCOMPARE(run.Exit, exit);
        QVERIFY(run.Out.isEmpty());
    }

    // A replacing copy killed midway: the old copy stays whole and no temporary file is left,
    // and the run ends as the signal ends it.
    void killedWhileReplacing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void killedWhileReplacing()
    {
        QFETCH(int, signal);
        const QString big = root + QStringLiteral("/src/big-movie.amc");
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 300 blocks of 1 MiB, 314,572,800 bytes in all, so that the copy lasts long enough to
            // be caught under way. The inner scope closes the file before the program starts, so
            // no data is left in a buffer.
            const QByteArray block(1 << 20, 'm');
            for (int i = 0; i < 300; ++i)
                QCOMPARE(f.write(block), qint64(block.size()));
        }
        const QString copy = movies + QStringLiteral("/big-movie.amc");
        WriteFile(copy, "old");
        QProcess make;
        make.setWorkingDirectory(root);
        make.setProcessEnvironment(NoDisplay());
        // The file is no movie, so --force, --sound and --picture are all needed to get as far as
        // copying.
        make.start(ProgramPath(),
                   {"make", "-p", "site/pages", "-c", "site/movies", "--overwrite", "--sound", "qcelp", "--picture",
                    "yes", "--force", big});
        QVERIFY(make.waitForStarted());
        // Midway: the program has a file open in the copy folder.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(make.processId());
        bool copying = false;
        QElapsedTimer clock;
        clock.start();
        const QByteArray folder = QFile::encodeName(movies);
        // Polls without a pause, since waiting between looks could miss the copy, and gives up
        // after 60 seconds. Descriptors can close between listing and reading them; readlink then
        // gives -1, which is passed over. It also writes no terminating zero, hence the explicit
        // length n.
        while (!copying && clock.elapsed() < 60000) {
            for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                char target[4096];
                const ssize_t n = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target);
                copying = copying || (n > 0 && QByteArray(target, n).startsWith(folder));
            }
        }
        QVERIFY2(copying, "the copy was not seen under way");
        ::kill(pid_t(make.processId()), signal);
        QVERIFY(make.waitForFinished(60000));
        // QProcess reports death by a signal as CrashExit. A program that cleaned up and then
        // returned a status of its own would fail here.
        QCOMPARE(make.exitStatus(), QProcess::CrashExit);
        // The listing includes hidden files, so a half-written temporary file would show. Together
        // with the next check it proves that the old copy is not touched until the new one is
        // complete.
        QCOMPARE(CopyFolderFiles(), QStringList{"big-movie.amc"});
        QCOMPARE(ReadFile(copy), QByteArray("old"));
        QFile::remove(big);
    }

    void helpAsAWord()
    {
        const TCommandRun run = RunProgram({QStringLiteral("help")}, root);
        QCOMPARE(run.Exit, 0);
        QVERIFY(QString::fromLocal8Bit(run.Out).contains(QStringLiteral("Usage:  verandel make [options] MOVIE...")));
    }

    // Started like a user's shell without a display: it neither reads nor writes a settings
    // file, even one beside the program.
    void noDisplayNoSettings()
    {
        const QString app = root + QStringLiteral("/app");
        QVERIFY(QDir().mkpath(app) && QDir().mkpath(root + QStringLiteral("/home/.config")));
        QVERIFY(QFile::copy(ProgramPath(), app + QStringLiteral("/verandel")));
        QFile(app + QStringLiteral("/verandel")).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        // Each setting would show if it were read: the page folder would make the run without -p
        // succeed, and Checked=0 would keep the capital in Clip.amc.
        const QByteArray ini = "[dirs]\r\nhtml_dir=" + QFile::encodeName(root)
            + "/site/pages/\r\nmovie_dir=" + QFile::encodeName(movies) + "/\r\n\r\n[LowerCase]\r\nChecked=0\r\n";
        WriteFile(app + QStringLiteral("/verandel.ini"), ini);
        // Built from nothing instead of from the test's own environment, so neither a display nor
        // a variable naming another settings folder gets through.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));

        const TCommandRun unset =
            RunProgram({"make", Src("video-only.amc")}, root, env, app + QStringLiteral("/verandel"));
        // The page folder is still missing in spite of html_dir in the file beside the program, so
        // the run ends as a usage error.
        QCOMPARE(unset.Exit, 2);
        const TCommandRun made = RunProgram({"make", "-p", "site/pages", "-c", "site/movies", "--sound", "qcelp",
                                             "--picture", "yes", Movie("Clip.amc")},
                                            root, env, app + QStringLiteral("/verandel"));
        QCOMPARE(made.Err, QString());
        QCOMPARE(made.Exit, 0);
        QCOMPARE(CopyFolderFiles(), QStringList{"clip.amc"}); // the lower-case rule on, whatever the file says
        QCOMPARE(ReadFile(app + QStringLiteral("/verandel.ini")), ini);
        // Nothing was written either: no new file beside the program, and nothing in the home
        // folder except the empty .config made above.
        QCOMPARE(QDir(app).entryList(QDir::Files), (QStringList{"verandel", "verandel.ini"}));
        QCOMPARE(QDir(root + QStringLiteral("/home")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{".config"});
        QVERIFY(QDir(root + QStringLiteral("/home/.config")).isEmpty());
    }

    // On a terminal, one line that rewrites itself; nothing of it with a single movie.
    void progressOnATerminal()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("no script(1) to give the program a terminal");
        const QString one = Movie(QStringLiteral("one.amc")), two = Movie(QStringLiteral("two.amc"));
        auto onTerminal = [&](const QString& movies) {
            const QString command =
                QStringLiteral("'%1' make -p site/pages --force --sound qcelp --picture yes %2 >tags.txt")
                    .arg(ProgramPath(), movies);
            // script gives the command a terminal and passes on what appears there, so standard
            // error of the program arrives in Out and Err stays empty. The tags go to a file, away
            // from the terminal. /dev/null takes the record that script would otherwise keep.
            return RunProgram({"-qec", command, "/dev/null"}, root, NoDisplay(), QStringLiteral("script"));
        };
        const TCommandRun several = onTerminal(one + QLatin1Char(' ') + two + QStringLiteral(" src/missing.amc"));
        QCOMPARE(several.Exit, 1); // script -e ends as the program did
        QCOMPARE(several.Err, QString());
        const QByteArray erase = "\x1b[K";
        // Each step returns to the start of the line, writes the count of finished movies with the
        // next name, and erases the rest. Before a message or the summary the line is cleared, so
        // neither is mixed with a name. The terminal turns each line end into CR LF.
        QCOMPARE(several.Out,
                 "\r0/3 one.amc" + erase + "\r1/3 two.amc" + erase + "\r2/3 missing.amc" + erase + "\r" + erase
                     + "src/missing.amc: "
                     + SizeUnknownLine(NoSuchFile(QDir::toNativeSeparators(root + QStringLiteral("/src/missing.amc"))))
                           .toUtf8()
                     + " / could not get the file's size: no such file\r\n\r" + erase
                     + Summary(2, 1).toUtf8().replace("\n", "\r\n"));
        QCOMPARE(Tags(ReadFile(root + QStringLiteral("/tags.txt"))).size(), 2);
        const TCommandRun single = onTerminal(one);
        QCOMPARE(single.Out, QByteArray());

        // With the tags on the same terminal, the progress line ends before each tag.
        const QString both = QStringLiteral("'%1' make -p site/pages --force --sound qcelp --picture yes %2 %3")
                                 .arg(ProgramPath(), one, two);
        const TCommandRun shared = RunProgram({"-qec", both, "/dev/null"}, root, NoDisplay(), QStringLiteral("script"));
        QCOMPARE(shared.Exit, 0);
        // Here the progress line is ended instead of erased, so "<object" begins on a line of its
        // own.
        QVERIFY2(shared.Out.startsWith("\r0/2 one.amc" + erase + "\r\n<object "), shared.Out.constData());
        // The tag's own CR LF arrives as CR CR LF from the terminal.
        const QByteArray tagEnd = "</object>\r\r\n\r\r\n";
        QVERIFY2(shared.Out.contains(tagEnd + "\r1/2 two.amc" + erase + "\r\n<object "), shared.Out.constData());
        QVERIFY2(shared.Out.endsWith(tagEnd + "\r" + erase + Summary(2, 0).toUtf8().replace("\n", "\r\n")),
                 shared.Out.constData());
    }

    // A movie whose name would drive the terminal: on the terminal (the progress line, the
    // messages) its control characters show as escapes, and the tag's texts proposed from it
    // have none; the copy keeps the name's bytes, behind an escaped link.
    void controlCharactersOfNames()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("no script(1) to give the program a terminal");
        // Holds a sequence that would set the window title and one that would turn the text red.
        // The second name has a line end and U+009B, a control character above the ASCII range,
        // and belongs to no file, so that it appears in an error message.
        const QString hostile = QStringLiteral("\x1b]0;OWNED\x07\x1b[31mclip.amc");
        const QString movie = Movie(hostile);
        const QString missing = QStringLiteral("src/gone\nnext\u009b.amc");
        QFile list(root + QStringLiteral("/movies.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write((movie + QLatin1Char('\0') + missing + QLatin1Char('\0')).toUtf8());
        list.close();
        // The names go through xargs -0, as no shell word could carry them whole.
        const QString command = QStringLiteral("xargs -0 '%1' make -p site/pages -c site/movies --force --sound qcelp "
                                               "--picture yes <movies.txt >tags.txt")
                                    .arg(ProgramPath());
        const TCommandRun run = RunProgram({"-qec", command, "/dev/null"}, root, NoDisplay(), QStringLiteral("script"));
        QCOMPARE(run.Err, QString());
        QByteArray terminal = run.Out;
        // What the terminal gets besides the line's own erase: no control but line ends.
        terminal.replace("\x1b[K", "");
        // The cast matters: where char is signed, the bytes of the Japanese text are negative and
        // would be taken for controls. U+009B is not caught by this loop, as its UTF-8 bytes are
        // above 0x20; the checks for "\x9b" below cover it.
        for (const char c : terminal)
            QVERIFY2(uchar(c) >= 0x20 || c == '\r' || c == '\n', run.Out.toPercentEncoding().constData());
        // ESC is shown as \e and BEL as \a; in the other name the line end becomes \n and U+009B
        // becomes \x9b. The rest of the name stays readable, capitals included.
        const QByteArray shown = "\\e]0;OWNED\\a\\e[31mclip.amc";
        QVERIFY2(terminal.contains("\r0/2 " + shown), run.Out.constData());
        QVERIFY2(terminal.contains("src/gone\\nnext\\x9b.amc: "), run.Out.constData());
        QVERIFY2(terminal.contains("/src/gone\\nnext\\x9b.amc」"), run.Out.constData());
        // The tag: title and standby without the controls; the link to the copy escaped.
        const QByteArray tags = ReadFile(root + QStringLiteral("/tags.txt"));
        QCOMPARE(Tags(tags).size(), 1);
        for (const char c : tags)
            QVERIFY2(uchar(c) >= 0x20 || c == '\r' || c == '\n', tags.toPercentEncoding().constData());
        // Dropping the two ESC and the BEL leaves "]0;OWNED[31mclip", and the lower-case rule
        // gives the value expected here. The printable remains of the sequences stay; without ESC
        // a terminal takes them as plain text.
        QCOMPARE(Values(tags, QStringLiteral("title")), QStringList{QStringLiteral("]0;owned[31mclip")});
        QVERIFY2(tags.contains("standby=\"]0;owned[31mclip ("), tags.constData());
        // The one file in the copy folder carries the same cleaned, lower-case name as the title,
        // with the extension added.
        QCOMPARE(CopyFolderFiles(), QStringList{QStringLiteral("]0;owned[31mclip.amc")});
    }

    // A reader that has gone (head) ends the run quietly with 1, never by the signal.
    void closedOutput()
    {
        const QString one = Movie(QStringLiteral("one.amc")), two = Movie(QStringLiteral("two.amc"));
        // fd 5 writes into a pipe that nobody reads any more.
        const QString command = QStringLiteral("mkfifo gone && exec 4<>gone 5>gone 4<&- && rm gone && "
                                               "'%1' make -p site/pages --force %2 %3 >&5 5>&-; echo status $?")
                                    .arg(ProgramPath(), one, two);
        // The pipe is opened for reading and writing first, as opening it for writing alone would
        // wait for a reader. Closing fd 4 then leaves fd 5 with nobody to read. The program gets
        // that pipe as standard output, while echo writes to the real one, so only the status
        // reaches Out. Death by SIGPIPE would show there as 141.
        const TCommandRun run = RunProgram({"-c", command}, root, NoDisplay(), QStringLiteral("bash"));
        QCOMPARE(run.Out, QByteArray("status 1\n"));
        QCOMPARE(run.Err, QString());
    }
#endif
};

// The test program needs no display itself, as this main creates an application object without a
// GUI. The moc file is included because the class with Q_OBJECT is defined in this source and not
// in a header.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
