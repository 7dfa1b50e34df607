/*
 * Runs ShellCopyFile on real files in a temporary folder and compares the reported outcome, the
 * bytes under the target name and the list of entries left behind, so a stray temporary file shows
 * up as a failure. Most tests go through copy(), which answers the overwrite question and records
 * each target asked about; the progress test calls ShellCopyFile directly to pass its own report
 * callback. The folder is shared by the whole class, so init() empties it before each test and
 * each data row. On Unix, forked children carry the cases that lower a process limit or kill the
 * copy, and a writer thread feeds the one that needs a copy held open.
 */
#include <QTest>
#include <QRandomGenerator>
#include "platform/copy/ShellCopyFile.h"

#include <algorithm>
#include <chrono>
#include <thread>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/PipeRelease.h"
using verandel::test::TPipeRelease;
#endif

using namespace verandel;

namespace {
// The pattern depends only on the low 11 bits of i * 7919, so it repeats every 2048 bytes: byte 1
// is 7919 >> 3 = 989, stored as 0xDD. Two samples of different length share their beginning, and
// whole 1 MiB samples are identical.
QByteArray Sample(int Size)
{
    // The buffer may start uninitialized because the loop sets each byte of it.
    QByteArray data(Size, Qt::Uninitialized);
    // The product is unsigned, so it wraps for large i instead of overflowing; the bits that reach
    // the result are unaffected.
    for (int i = 0; i < Size; ++i)
        data[i] = char((unsigned(i) * 7919u) >> 3);
    return data;
}

// WriteOnly truncates, so an existing file gets exactly Data. A failed check here marks the test
// as failed but returns only from this helper; the caller runs on.
void WriteFile(const QString& Path, const QByteArray& Data)
{
    QFile f(Path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(Path));
    QCOMPARE(f.write(Data), qint64(Data.size()));
}

// Compares sizes first, then 1 MiB at a time, so that files of hundreds of megabytes need not be
// held in memory. A file that can't be opened counts as different.
bool SameContent(const QString& A, const QString& B)
{
    QFile fa(A), fb(B);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    // The sizes are equal by now, so reaching the end of A is also the end of B.
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

// The marker text keeps a missing file apart from an empty one: a comparison with empty content
// fails if the file isn't there.
QByteArray ReadFile(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Hidden is needed for temporary names, which start with a dot, and System for named pipes and
// dangling links. The result is sorted by name, so expected lists must be in that order too.
QStringList Entries(const QString& Dir)
{
    return QDir(Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The two system calls take their arguments in opposite order: CreateHardLinkW wants the new name
// first, link() the existing one.
bool HardLink(const QString& Existing, const QString& Link)
{
#ifdef Q_OS_WIN
    return CreateHardLinkW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(Link).utf16()),
                           reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(Existing).utf16()), nullptr);
#else
    return ::link(QFile::encodeName(Existing).constData(), QFile::encodeName(Link).constData()) == 0;
#endif
}

#ifdef Q_OS_WIN
// Another program's handle on the file that shares nothing, as an editor or a player may hold.
class THeldFile {
public:
    // The share mode 0 makes other opens of the file fail for as long as the handle lives.
    explicit THeldFile(const QString& Path)
        : FHandle(CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(Path).utf16()), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~THeldFile()
    {
        if (FHandle != INVALID_HANDLE_VALUE)
            CloseHandle(FHandle);
    }
    // To be checked before the copy: if the file couldn't be held, the test would be running
    // against an ordinary one.
    bool IsHeld() const { return FHandle != INVALID_HANDLE_VALUE; }

private:
    HANDLE FHandle;
};
#endif
} // namespace

class TestShellCopyFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Takes names relative to the test folder; absolute paths such as /proc/self/mountinfo must
    // not go through it.
    QString path(const QString& Name) const { return dir.filePath(Name); }

    // Asked tells a copy refused before the question (empty) from one that asked and then failed
    // or was declined.
    struct TRun {
        TCopyResult Result;
        QStringList Asked; // the targets the copy asked to replace
    };
    // One copy, answering Answer when it asks to replace an entry.
    static TRun copy(const QString& From, const QString& To, std::optional<qint64> Size = std::nullopt,
                     bool Answer = false)
    {
        TRun run;
        // Answer is false unless a test passes true, so a test that forgets it gets Declined, not
        // a silent overwrite, when the target exists.
        run.Result = ShellCopyFile(From, To, Size, [&run, Answer](const QString& Target) {
            run.Asked << Target;
            return Answer;
        });
        return run;
    }

    // Name is the path the result must blame, source or target, spelled as it was passed to the
    // copy. The reason need only be present; its wording is not fixed here.
    static void verifyFailure(const TRun& Run, const QString& Name, TCopyResult::TOutcome Outcome = TCopyResult::Failed)
    {
        QCOMPARE(Run.Result.Outcome, Outcome);
        QCOMPARE(Run.Result.File, Name);
        QVERIFY(!Run.Result.Reason.isEmpty());
    }

private slots:
    // Qt Test calls this before each test function and, for those with a _data slot, before each
    // row, so rows can reuse the same file names.
    void init()
    {
        QVERIFY(dir.isValid());
        // A dangling link is not a folder to isDir(), so it goes to QFile::remove, which deletes
        // the link itself.
        for (const QString& e : Entries(dir.path()))
            QVERIFY(QFileInfo(path(e)).isDir() ? QDir(path(e)).removeRecursively() : QFile::remove(path(e)));
    }

    // Only our own temporary names, only regular files, only once they are a day old.
    void staleTemporaryFilesGo()
    {
        QVERIFY(QDir(dir.path()).mkdir("site"));
        const QString site = path("site");
        const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
        // Ours, a day old or just left by a run that was killed: nobody writes them.
        const QStringList stale = {".verandel-0123456789abcdef.part", ".verandel-fedcba9876543210.part",
                                   ".verandel-00000000000000cc.part"};
        // Near misses of the temporary name: something after the suffix, 3 digits where 16 are
        // expected, no leading dot. The fourth name is well formed and is kept only because it is
        // locked below.
        QStringList kept = {".verandel-0123456789abcdef.part.txt", ".verandel-123.part",
                            "verandel-0123456789abcdef.part", ".verandel-00000000000000aa.part"};
        // Taken before more names are appended to kept, since last() would then be another one.
        const QString written = kept.last(); // another copy is writing it
#ifndef Q_OS_WIN
        kept << ".verandel-0123456789ABCDEF.part"; // a name of its own where letter case counts
#endif
        for (const QString& name : stale + kept) {
            WriteFile(site + '/' + name, "left");
            // setFileTime needs an open file, and ReadWrite opens it without truncating.
            QFile f(site + '/' + name);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Two well-formed names keep their fresh time: the last stale one, which must go, and
            // the one being written, which must stay. Since both are new, the lock is what
            // separates them, not the age.
            if (name != written && name != stale.last())
                QVERIFY(f.setFileTime(twoDaysAgo, QFileDevice::FileModificationTime));
        }
        // Its writer holds it as a copy does: locked, and on Windows open sharing nothing else.
        QFile writer(site + '/' + written);
        // Stays open to the end of the function, so the lock taken on it is still held while the
        // copy below clears the folder.
        QVERIFY(writer.open(QIODevice::ReadWrite));
#ifndef Q_OS_WIN
        // An flock lock belongs to the open file, not to the process, so it blocks a second open
        // of the same file even within this process, just as another program's would.
        QCOMPARE(::flock(writer.handle(), LOCK_EX), 0);
        // A link by the name is not followed, nor removed.
        kept << ".verandel-00000000000000bb.part";
        // Added after the loop above, which would otherwise write through the link and create
        // big.amc. As it stands the link dangles, and it must still be listed afterwards.
        QVERIFY(QFile::link(path("big.amc"), site + '/' + kept.last()));
#endif
        // The source lies outside site, so the copy adds just copy.amc to the entries compared
        // below.
        WriteFile(path("movie.amc"), "movie");
        QCOMPARE(copy(path("movie.amc"), site + "/copy.amc").Result.Outcome, TCopyResult::Done);
        QStringList expected = kept + QStringList{"copy.amc"};
        expected.sort();
        QCOMPARE(Entries(site), expected);
    }

    void copiesExactBytesAsNormalNewFile()
    {
        // The odd 17 bytes leave a last piece that fills no block, so a copy working in whole
        // blocks would be caught.
        const QByteArray data = Sample(3 * 1024 * 1024 + 17);
        WriteFile(path("a.amc"), data);
        // 0600 differs from what a new file gets under a usual mask, so permissions carried over
        // from the source would show below.
        QFile::setPermissions(path("a.amc"), QFile::ReadOwner | QFile::WriteOwner);
        const TRun run = copy(QDir::toNativeSeparators(path("a.amc")), QDir::toNativeSeparators(path("b.amc")));
        QCOMPARE(run.Result.Outcome, TCopyResult::Done);
        QVERIFY(ReadFile(path("b.amc")) == data);
        QVERIFY(run.Asked.isEmpty());
        QCOMPARE(Entries(dir.path()), QStringList({"a.amc", "b.amc"}));
#ifdef Q_OS_UNIX
        // A new copy gets the permissions of any new file, not the source's.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path("b.amc")).constData(), &st), 0);
        // With a mask of 022 this expects 0644, where the source has 0600. The mask can be read
        // only by setting it, hence the two umask calls above.
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
#endif
    }

#ifdef Q_OS_LINUX
    // Files under /proc report a size of 0 although reading them gives content, so a copy that
    // went by the reported size would come out empty. No size is passed for the same reason.
    void copiesWhereInKernelCopyDoesNot()
    {
        const QByteArray expected = ReadFile("/proc/self/mountinfo");
        QVERIFY(expected.size() > 0);
        QCOMPARE(copy("/proc/self/mountinfo", path("b.txt")).Result.Outcome, TCopyResult::Done);
        QVERIFY(ReadFile(path("b.txt")) == expected);
    }
#endif

    void overwrite_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("answered yes") << true;
        QTest::newRow("answered no") << false;
    }
    void overwrite()
    {
        QFETCH(bool, yes);
        const QByteArray fresh = Sample(70000), old("old contents");
        // ソ and 表 end in the byte of "\" in code page 932.
        const QString target = QDir::toNativeSeparators(path("ソフト表.amc"));
        WriteFile(path("src.amc"), fresh);
        WriteFile(target, old);
#ifdef Q_OS_UNIX
        // This is 0640. A new file under a mask of 022 would be 0644, so the check at the end
        // tells kept permissions from fresh ones.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
#endif
        const TRun run = copy(QDir::toNativeSeparators(path("src.amc")), target, std::nullopt, yes);
        // Asked exactly once, and with the path as the caller spelled it, native separators
        // included.
        QCOMPARE(run.Asked, QStringList{target});
        QCOMPARE(run.Result.Outcome, yes ? TCopyResult::Done : TCopyResult::Declined);
        QVERIFY(ReadFile(target) == (yes ? fresh : old));
        QVERIFY(ReadFile(path("src.amc")) == fresh);
        // Also shows that the non-ASCII name came through intact and that neither answer left a
        // temporary file.
        QCOMPARE(Entries(dir.path()), QStringList({"src.amc", "ソフト表.amc"}));
#ifdef Q_OS_UNIX
        // The replacement keeps the permissions of the file it replaced.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0640u);
#endif
    }

    // The progress is told the bytes within the file, from 0 to the whole; stopped at any step
    // (the in-kernel copy's and the plain one's), a copy leaves a new target absent and an old
    // one as it was, and no temporary file.
    void progressAndStop_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<int>("stopAt"); // the call that answers stop; 0 never
        const QString file = QStringLiteral("src.amc");
        QTest::newRow("new, to the end") << file << false << 0;
        QTest::newRow("new, stopped before the data") << file << false << 1;
        QTest::newRow("new, stopped within") << file << false << 3;
        QTest::newRow("replacing, stopped within") << file << true << 3;
        // -1 stands for the last report. Its number isn't known here, so the test replaces it with
        // the count from a trial copy.
        QTest::newRow("replacing, stopped at the last bytes") << file << true << -1;
#ifdef Q_OS_LINUX
        QTest::newRow("plain copy, stopped at its end") << QStringLiteral("/proc/self/mountinfo") << false << 2;
#endif
    }
    void progressAndStop()
    {
        QFETCH(QString, source);
        QFETCH(bool, replacing);
        QFETCH(int, stopAt);
        // Large enough for a copy to report several times: the rows that stop at the third report
        // depend on it, and the full run checks for more than 3.
        const QByteArray data = Sample(19 * 1024 * 1024 + 5);
        WriteFile(path("src.amc"), data);
        // Must be decided before source is turned into a full path, after which the comparison
        // would fail for our own file too.
        const bool own = source == QLatin1String("src.amc");
        if (own)
            source = path(source);
        // The /proc file has to be read to learn its length, as its reported size is 0.
        const qint64 size = own ? data.size() : qint64(ReadFile(source).size());
        // The number of reports a whole copy makes, for a stop at its last.
        QList<qint64> whole;
        // probe.amc doesn't exist yet, so no overwrite callback is needed. The reports collected
        // here also serve as the expected sequence for the copy that runs to its end.
        QCOMPARE(ShellCopyFile(source, path("probe.amc"), std::nullopt, {},
                               [&whole](qint64 done, qint64) {
                                   whole << done;
                                   return true;
                               })
                     .Outcome,
                 TCopyResult::Done);
        QVERIFY(QFile::remove(path("probe.amc")));
        // If the trial made 21 reports, stopAt becomes 21 and the copy is stopped at the very last
        // one.
        if (stopAt < 0)
            stopAt = int(whole.size());
        if (replacing)
            WriteFile(path("copy.amc"), "old");
        QList<qint64> told;
        const TCopyResult result = ShellCopyFile(
            source, path("copy.amc"), own ? std::optional<qint64>(size) : std::nullopt,
            [](const QString&) { return true; },
            [&](qint64 Done, qint64 Total) {
                told << Done;
                // QCOMPARE contains a plain return, which a lambda returning bool can't hold, so
                // it sits in a void lambda of its own. A mismatch marks the test as failed while
                // the copy goes on.
                if (own)
                    [&] { QCOMPARE(Total, size); }();
                // Reports count from 1, as this one has just been appended. With stopAt 3 the
                // third call returns false; with 0 no call does.
                return int(told.size()) != stopAt;
            });
        QCOMPARE(told.constFirst(), 0);
        QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
        if (stopAt == 0) {
            QCOMPARE(result.Outcome, TCopyResult::Done);
            // The steps must be the same whether the size was passed, as here, or left out, as in
            // the trial.
            QCOMPARE(told, whole);
            QVERIFY2(told.size() > 3, qPrintable(QString::number(told.size())));
            QCOMPARE(told.constLast(), size);
            QVERIFY(SameContent(source, path("copy.amc")));
        } else {
            QCOMPARE(result.Outcome, TCopyResult::Stopped);
            // No report may follow the one that was answered with stop.
            QCOMPARE(told.size(), stopAt);
            if (replacing)
                QCOMPARE(ReadFile(path("copy.amc")), QByteArray("old"));
            else
                QVERIFY(!QFileInfo::exists(path("copy.amc")));
        }
        // src.amc is written in the /proc row as well, so it is expected there too.
        QStringList expected{"src.amc"};
        if (replacing || stopAt == 0)
            expected << "copy.amc";
        expected.sort();
        QCOMPARE(Entries(dir.path()), expected);
    }

    void refusesCopyOntoItself_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("dot segment") << QStringLiteral("sub/./x.amc");
        QTest::newRow("dot-dot and doubled slash") << QStringLiteral("sub/../sub//x.amc");
        QTest::newRow("hard link") << QStringLiteral("sub/link.amc");
#ifdef Q_OS_WIN
        QTest::newRow("letter case") << QStringLiteral("SUB/X.AMC");
        QTest::newRow("backslashes") << QStringLiteral("sub\\x.amc");
        // This value and "~" are only markers: both forms need the full path of the temporary
        // folder, so the test builds the real target from them.
        QTest::newRow("long path prefix") << QStringLiteral("\\\\?\\");
        QTest::newRow("short name") << QStringLiteral("~");
#endif
    }
    void refusesCopyOntoItself()
    {
        QFETCH(QString, other);
        const QByteArray data = Sample(5000);
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        WriteFile(path("sub/x.amc"), data);
        // Made in each row, not just the hard link one, so the entries expected at the end are the
        // same throughout.
        QVERIFY(HardLink(path("sub/x.amc"), path("sub/link.amc")));
        QString target = dir.path() + "/" + other;
#ifdef Q_OS_WIN
        // "\\?\" before the whole path; "~" for the path in 8.3 names.
        if (other.startsWith("\\\\?\\")) {
            target = other + QDir::toNativeSeparators(path("sub/x.amc"));
        } else if (other == "~") {
            const auto wide = reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path("sub/x.amc")).utf16());
            wchar_t shortPath[MAX_PATH];
            const DWORD n = GetShortPathNameW(wide, shortPath, MAX_PATH);
            // GetShortPathNameW returns 0 on failure and the size it needs when the buffer is too
            // small, so just a length below MAX_PATH means that shortPath was filled.
            QVERIFY(n > 0 && n < MAX_PATH);
            target = QString::fromWCharArray(shortPath, int(n));
        }
#endif
        const TRun run = copy(path("sub/x.amc"), target, std::nullopt, true); // would allow an overwrite
        // The refusal blames the source path, although the target is spelled differently.
        verifyFailure(run, path("sub/x.amc"));
        // Being the same file must be noticed before the overwrite question; a yes at that point
        // would put the source at risk.
        QVERIFY(run.Asked.isEmpty());
        QVERIFY(ReadFile(path("sub/x.amc")) == data);
        QCOMPARE(Entries(path("sub")), QStringList({"link.amc", "x.amc"}));
    }

#ifdef Q_OS_UNIX

    // A symbolic link in the movie folder is an entry of that folder like any other: it is
    // replaced after the question, never written through.
    void symbolicLinkAtTarget_data()
    {
        QTest::addColumn<QString>("pointsAt"); // from the movie folder
        QTest::addColumn<bool>("yes");
        // The name is taken even though nothing is at the other end. A check that follows links
        // would find no file there, and the question would be skipped.
        QTest::newRow("dangling, replaced") << QStringLiteral("../outside/created.amc") << true;
        QTest::newRow("dangling, kept") << QStringLiteral("../outside/created.amc") << false;
        QTest::newRow("file outside, replaced") << QStringLiteral("../outside/old.amc") << true;
        QTest::newRow("file outside, kept") << QStringLiteral("../outside/old.amc") << false;
        // Following this link leads to the source itself, yet it must not be refused as a copy
        // onto itself: only the link is replaced.
        QTest::newRow("the source, replaced") << QStringLiteral("../src.amc") << true;
    }
    void symbolicLinkAtTarget()
    {
        QFETCH(QString, pointsAt);
        QFETCH(bool, yes);
        const QByteArray fresh = Sample(70000), old("the file outside");
        QVERIFY(QDir(dir.path()).mkdir("movies"));
        QVERIFY(QDir(dir.path()).mkdir("outside"));
        WriteFile(path("src.amc"), fresh);
        WriteFile(path("outside/old.amc"), old);
        // symlink() stores the text as given, and it is resolved from the link's own folder:
        // "../src.amc" in movies leads to src.amc in the test folder.
        QCOMPARE(
            ::symlink(QFile::encodeName(pointsAt).constData(), QFile::encodeName(path("movies/clip.amc")).constData()),
            0);
        const TRun run = copy(path("src.amc"), path("movies/clip.amc"), std::nullopt, yes);
        QCOMPARE(run.Asked, QStringList{path("movies/clip.amc")});
        QCOMPARE(run.Result.Outcome, yes ? TCopyResult::Done : TCopyResult::Declined);
        // Nothing outside the movie folder was written.
        QCOMPARE(Entries(path("outside")), QStringList{"old.amc"});
        QCOMPARE(ReadFile(path("outside/old.amc")), old);
        QVERIFY(ReadFile(path("src.amc")) == fresh);
        QCOMPARE(Entries(path("movies")), QStringList{"clip.amc"});
        const QFileInfo target(path("movies/clip.amc"));
        if (yes) {
            QVERIFY(!target.isSymLink());
            QVERIFY(ReadFile(path("movies/clip.amc")) == fresh);
        } else {
            // symLinkTarget() gives an absolute path, so the expected one is built from movies/
            // and cleaned: movies/../outside/old.amc becomes outside/old.amc.
            QCOMPARE(QDir::cleanPath(target.symLinkTarget()), QDir::cleanPath(path("movies/" + pointsAt)));
        }
    }

    // At make the source must still be the regular file of the size measured when it was
    // taken in; anything else is refused before a byte is copied, and never waited on.
    void sourceNotAsMeasured_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("measured"); // the content when it was measured
        QTest::newRow("unchanged") << QString() << QByteArray(5000, 'a');
        // A measured size of 0 is a real measurement and must match an empty file; it doesn't mean
        // that the size is unknown.
        QTest::newRow("empty, unchanged") << QString() << QByteArray();
        QTest::newRow("named pipe") << QStringLiteral("pipe") << QByteArray(5000, 'a');
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << QByteArray(5000, 'a');
        QTest::newRow("grown") << QStringLiteral("grow") << QByteArray(5000, 'a');
        QTest::newRow("shrunk") << QStringLiteral("shrink") << QByteArray(5000, 'a');
        QTest::newRow("removed") << QStringLiteral("remove") << QByteArray(5000, 'a');
        QTest::newRow("a folder now") << QStringLiteral("folder") << QByteArray(5000, 'a');
    }
    void sourceNotAsMeasured()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, measured);
        QVERIFY(QDir(dir.path()).mkdir("movies"));
        const QString source = path("src.amc");
        WriteFile(source, measured);
        const QByteArray name = QFile::encodeName(source);
        if (change == "pipe") {
            QVERIFY(QFile::remove(source));
            // Opening a named pipe for reading normally waits for a writer, and there is none, so
            // a copy that opened it that way would hang.
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (change == "zero") {
            QVERIFY(QFile::remove(source));
            // The link leads to a device whose data never ends, so reading until the end would
            // never finish.
            QVERIFY(QFile::link("/dev/zero", source));
        } else if (change == "grow" || change == "shrink") {
            // From 5000 bytes to 5004 or down to 10; either way the size differs from the one
            // passed to the copy.
            WriteFile(source, change == "grow" ? measured + "more" : measured.left(10));
        } else if (change == "remove") {
            QVERIFY(QFile::remove(source));
        } else if (change == "folder") {
            QVERIFY(QFile::remove(source));
            QVERIFY(QDir(dir.path()).mkdir("src.amc"));
        }
        TPipeRelease release(source);
        // The size is that of the original content, not of what is at the path now.
        const TRun run = copy(source, path("movies/clip.amc"), measured.size());
        QVERIFY(!release.Released());
        QVERIFY(run.Asked.isEmpty());
        // The two unchanged rows show that the check lets a proper source through, an empty one
        // included.
        if (change.isEmpty()) {
            QCOMPARE(run.Result.Outcome, TCopyResult::Done);
            QCOMPARE(ReadFile(path("movies/clip.amc")), measured);
            return;
        }
        // A removed source counts as changed here because a size was given. Without one it is a
        // plain failure, as missingSource() expects.
        verifyFailure(run, source, TCopyResult::SourceChanged);
        QVERIFY(Entries(path("movies")).isEmpty());
    }
#endif

    void missingSource()
    {
        verifyFailure(copy(path("none.amc"), path("b.amc")), path("none.amc"));
        QVERIFY(Entries(dir.path()).isEmpty());
    }

    void unwritableDestination_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("folder missing") << QStringLiteral("nofolder/b.amc");
        QTest::newRow("parent is a file") << QStringLiteral("plain/b.amc");
        QTest::newRow("destination is a folder") << QStringLiteral("folder");
    }
    void unwritableDestination()
    {
        QFETCH(QString, destination);
        WriteFile(path("a.amc"), Sample(100));
        WriteFile(path("plain"), "x");
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        // The destination is blamed, not the source, in all three rows. An existing folder under
        // the name gives a failure even though the answer would be no, so it isn't treated as a
        // file to replace.
        verifyFailure(copy(path("a.amc"), path(destination)), path(destination));
        // nofolder is not in the list: the copy must not create missing parent folders.
        QCOMPARE(Entries(dir.path()), QStringList({"a.amc", "folder", "plain"}));
        QVERIFY(Entries(path("folder")).isEmpty());
        QCOMPARE(ReadFile(path("plain")), QByteArray("x"));
    }

    void longPath()
    {
        QString folder = dir.path();
        for (int i = 0; i < 3; ++i)
            folder += "/" + QString(100, QChar(u'a' + i));
        QVERIFY(QDir().mkpath(folder));
        const QString destination = folder + "/" + QString(60, u'長') + ".amc";
        // The classic Windows limit is 259 characters plus the terminator. The three folders add
        // 303 characters and the file name with its slash another 65, so the path is over it
        // wherever the temporary folder lies. The name itself takes 184 bytes in UTF-8, within the
        // usual 255 for one name.
        QVERIFY(QFile::encodeName(destination).size() > 259);
        const QByteArray data = Sample(4096);
        WriteFile(path("a.amc"), data);
        QCOMPARE(copy(path("a.amc"), destination).Result.Outcome, TCopyResult::Done);
        QVERIFY(ReadFile(destination) == data);
    }

#ifdef Q_OS_WIN
    // Windows refuses to open or replace a file that another program holds without sharing.
    void heldFiles_data()
    {
        QTest::addColumn<bool>("holdSource");
        QTest::newRow("source held") << true;
        QTest::newRow("target held") << false;
    }
    void heldFiles()
    {
        QFETCH(bool, holdSource);
        const QByteArray data = Sample(200000), old("the old target");
        WriteFile(path("src.amc"), data);
        WriteFile(path("target.amc"), old);
        const QString held = path(holdSource ? "src.amc" : "target.amc");
        TRun run;
        {
            // The inner scope releases the handle before the checks below, which have to open the
            // same files.
            THeldFile handle(held);
            QVERIFY(handle.IsHeld());
            run = copy(QDir::toNativeSeparators(path("src.amc")), QDir::toNativeSeparators(path("target.amc")),
                       std::nullopt, true);
        }
        // A held source fails before the question is reached; a held target is noticed only after
        // the yes, when it is to be replaced.
        QCOMPARE(run.Asked.size(), holdSource ? 0 : 1);
        verifyFailure(run, QDir::toNativeSeparators(held));
        QCOMPARE(ReadFile(path("target.amc")), old);
        QCOMPARE(Entries(dir.path()), QStringList({"src.amc", "target.amc"}));
        // Once the other program lets go, the copy goes through.
        QCOMPARE(copy(path("src.amc"), path("target.amc"), std::nullopt, true).Result.Outcome, TCopyResult::Done);
        QVERIFY(SameContent(path("src.amc"), path("target.amc")));
    }
#else
    void runningOutOfSpaceLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("old target") << true;
        QTest::newRow("new target") << false;
    }
    void runningOutOfSpaceLeavesNoPartialFile()
    {
        QFETCH(bool, targetExists);
        const QByteArray old("the old target");
        WriteFile(path("big.amc"), Sample(1024 * 1024));
        if (targetExists)
            WriteFile(path("target.amc"), old);
        // The limit applies to the whole process, and the lowered hard limit can't in general be
        // raised again, so the copy runs in a child and the test process keeps its own.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // 64 KiB against a source of 1 MiB, so writing fails partway. With SIGXFSZ ignored the
            // write returns an error; otherwise the signal would end the child.
            const struct rlimit limit = {64 * 1024, 64 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(100);
            const TRun run = copy(path("big.amc"), path("target.amc"), std::nullopt, true);
            // Exit codes carry the result to the parent: 0 the copy went through, 42 it failed as
            // expected, 100 the limit couldn't be set, 101 anything else. _exit skips the exit
            // handlers and buffers inherited from the parent.
            const bool named = run.Result.Outcome == TCopyResult::Failed && run.Result.File == path("target.amc")
                && run.Asked.size() == (targetExists ? 1 : 0);
            ::_exit(run.Result.Outcome == TCopyResult::Done ? 0 : named ? 42 : 101);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 42); // failed, naming the target
        if (targetExists) {
            QCOMPARE(ReadFile(path("target.amc")), old);
            QCOMPARE(Entries(dir.path()), QStringList({"big.amc", "target.amc"}));
        } else {
            QCOMPARE(Entries(dir.path()), QStringList({"big.amc"}));
        }
    }

    // A kill at any moment must leave either the old entry (or nothing) or the whole copy under
    // the name, and no stray file: a new copy is published without waiting for the disk, a
    // replacing one only after it.
    void killedCopyLeavesNothing_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<int>("signal");
        // SIGKILL can't be caught, so no handler can clean up after it: what the copy has on disk
        // at that moment must already need no cleaning.
        QTest::newRow("new target, SIGKILL") << false << SIGKILL;
        QTest::newRow("replaced target, SIGKILL") << true << SIGKILL;
        QTest::newRow("replaced target, SIGTERM") << true << SIGTERM;
        QTest::newRow("replaced target, SIGINT") << true << SIGINT;
    }
    void killedCopyLeavesNothing()
    {
        QFETCH(bool, targetExists);
        QFETCH(int, signal);
        const QByteArray old("the old target");
        const int blocks = 200;
        {
            // The scope closes the file, so all of it has been written out before the first copy
            // reads it.
            QFile f(path("big.amc"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block = Sample(1024 * 1024);
            for (int i = 0; i < blocks; ++i) {
                // Sample() repeats every 2048 bytes, so without the number at its start each 1 MiB
                // block would be the same, and a block copied to the wrong place would go
                // unnoticed.
                std::memcpy(block.data(), &i, sizeof i); // no two blocks alike
                QCOMPARE(f.write(block), qint64(block.size()));
            }
        }
        // One whole copy to learn how long it takes here (and to have the source cached).
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(copy(path("big.amc"), path("target.amc")).Result.Outcome, TCopyResult::Done);
        // At least 5 ms, so the range for the random delay is never empty.
        qint64 copyMs = std::max<qint64>(clock.elapsed(), 5);
        QVERIFY(SameContent(path("big.amc"), path("target.amc")));
        QVERIFY(QFile::remove(path("target.amc")));

        int killedMidway = 0;
        QString log;
        // Six rounds, and more while no kill has landed before the copy ended: on a busy machine
        // the first copy's time says little, so each copy that ended first halves the delays.
        for (int round = 0; round < 6 || (killedMidway == 0 && round < 30); ++round) {
            if (targetExists)
                WriteFile(path("target.amc"), old);
            // The child sends one byte right before it starts to copy, so the delay counts from
            // there and not from the fork, which may take a while to get going.
            int started[2];
            QCOMPARE(::pipe(started), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(started[0]);
                const char go = 1;
                if (::write(started[1], &go, 1) != 1)
                    ::_exit(100);
                ::_exit(copy(path("big.amc"), path("target.amc"), std::nullopt, true).Result.Outcome
                                == TCopyResult::Done
                            ? 0
                            : 101);
            }
            ::close(started[1]);
            char go = 0;
            // The parent has closed its own write end, so if the child dies before sending, this
            // read returns 0 and the check fails instead of waiting forever.
            QCOMPARE(::read(started[0], &go, 1), ssize_t(1));
            ::close(started[0]);
            // Anywhere from 0 up to the copy time: with 80 ms measured, 0 to 79999 microseconds.
            const qint64 delayUs = QRandomGenerator::global()->bounded(copyMs * 1000);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            ::kill(child, signal);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            if (WIFSIGNALED(status))
                QCOMPARE(WTERMSIG(status), signal); // ended as the signal ends a process
            // True once the name no longer holds the old state. A partial or missing target also
            // counts as named where one existed, and then fails the comparison with the source
            // below.
            const bool named = targetExists ? ReadFile(path("target.amc")) != old : QFile::exists(path("target.amc"));
            log += QStringLiteral(" %1us:%2%3")
                       .arg(delayUs)
                       .arg(WIFSIGNALED(status) ? "killed" : "exited")
                       .arg(named ? "+named" : "");
            // An exit means that the copy ended before the signal arrived, so it must have
            // succeeded.
            if (WIFEXITED(status))
                QVERIFY2(WEXITSTATUS(status) == 0, qPrintable(log));
            // Whether or not the signal came in time, a changed name must hold the whole copy; an
            // unchanged one is acceptable only if the child was killed.
            if (named)
                QVERIFY2(SameContent(path("big.amc"), path("target.amc")), qPrintable(log));
            else
                QVERIFY2(WIFSIGNALED(status), qPrintable(log));
            killedMidway += named ? 0 : 1;
            // The copy outran the signal, so the range shrinks, say from 80 ms to 40, but stays
            // above 0. A kill that landed after the name was taken leaves it alone.
            if (named && WIFEXITED(status))
                copyMs = std::max<qint64>(copyMs / 2, 1);
            QVERIFY2(Entries(dir.path())
                         == (targetExists || named ? QStringList({"big.amc", "target.amc"}) : QStringList({"big.amc"})),
                     qPrintable(log + " " + Entries(dir.path()).join(' ')));
            // The next round starts without a target or writes the old one afresh.
            QFile::remove(path("target.amc"));
        }
        // If no signal ever landed before the copy was in place, the rounds have proved nothing
        // about interruption.
        QVERIFY2(killedMidway > 0, qPrintable(log));
    }

    // The source is a pipe, so the copy is still running when another entry takes the name.
    void nameTakenDuringCopyIsKept_data()
    {
        QTest::addColumn<bool>("symbolicLink");
        QTest::newRow("file") << false;
        QTest::newRow("dangling symbolic link") << true;
    }
    void nameTakenDuringCopyIsKept()
    {
        QFETCH(bool, symbolicLink);
        // Tries whether this file system can create a file without a name (O_TMPFILE). Where it
        // can't, the row is skipped, as the behaviour tested depends on it.
        const int probe = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
        if (probe < 0)
            QSKIP("no unnamed files here: the copy takes the replacing path");
        ::close(probe);
        ::signal(SIGPIPE, SIG_IGN);
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
        // More than a pipe holds: the write returns only once the copy has begun reading.
        const QByteArray data = Sample(1024 * 1024);
        const QByteArray target = QFile::encodeName(path("target.amc"));
        const QByteArray fifo = QFile::encodeName(path("pipe"));
        // Set by the writer thread and read only after join(), so it needs no lock.
        bool written = false;
        std::thread writer([&] {
            // Waits here until the copy opens the pipe for reading.
            const int fd = ::open(fifo.constData(), O_WRONLY);
            if (fd < 0)
                return;
            // SIGPIPE is ignored above, so if the copy stops reading early this write fails and
            // written stays false, instead of the signal ending the test process.
            written = ::write(fd, data.constData(), size_t(data.size())) == ssize_t(data.size());
            // The name is taken while fd is still open. The copy can't see the end of its source
            // until fd is closed, so it can't have finished before the entry exists; closing fd
            // first would make this a race.
            if (symbolicLink) {
                written = written && ::symlink("created.amc", target.constData()) == 0;
            } else {
                // O_EXCL makes the open fail if the name already exists, so a copy that showed its
                // target too early would leave written false. symlink() refuses an existing name
                // in the same way.
                const int other = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                written = written && other >= 0 && ::write(other, "taken", 5) == 5;
                ::close(other);
            }
            ::close(fd);
        });
        // No size is passed, and here a pipe is accepted as a source; with a measured size it is
        // refused, as sourceNotAsMeasured() shows.
        const TRun run = copy(path("pipe"), path("target.amc"));
        writer.join();
        QVERIFY(written);
        // The answer would have been no, yet the result is a failure and not Declined, because the
        // name was free when the copy began and the question never came up.
        verifyFailure(run, path("target.amc"));
        QVERIFY(run.Asked.isEmpty()); // nothing was replaced
        if (symbolicLink)
            QCOMPARE(QFileInfo(path("target.amc")).symLinkTarget(), path("created.amc"));
        else
            QCOMPARE(ReadFile(path("target.amc")), QByteArray("taken"));
        QCOMPARE(Entries(dir.path()), QStringList({"pipe", "target.amc"}));
    }
#endif
};

QTEST_MAIN(TestShellCopyFile)
#include "tst_ShellCopyFile.moc"
