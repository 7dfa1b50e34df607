/*
 * Kills a process in the middle of TMemIniFile::UpdateFile, at delays spread over the flush, and
 * checks that the settings file then holds the whole old text or the whole new one. A forked child
 * writes the version that is not on disk, while the parent sends the signal, reads the file and
 * sorts the outcome. Unkilled flushes are timed first, because the delays are scaled from them. At
 * the end an ordinary save and a fresh read must work on what the kills left.
 */
#include <QTest>
#include "platform/store/MemIniFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace verandel;

namespace {
// Gives a text of about 2.6 MB for the tag "old", so that a flush lasts long enough to be hit.
constexpr int Lines = 100000;

// A settings text as UpdateFile writes it; the versions differ in every line and in length.
QByteArray Version(const QByteArray& Tag)
{
    QByteArray text = "[dirs]\r\nhtml_dir=/srv/" + Tag + "/\r\n\r\n[filename_history]\r\n";
    // The longest line takes 23 bytes plus the tag, so 24 leaves room for the headers and the loop
    // need not reallocate.
    text.reserve(Lines * (24 + Tag.size()));
    for (int i = 0; i < Lines; ++i)
        text += "Items" + QByteArray::number(i) + '=' + Tag + '-' + QByteArray::number(i) + ".amc\r\n";
    return text + "\r\n";
}

// The marker equals neither version, so a missing file fails the comparison instead of passing for
// an empty one.
QByteArray ReadFile(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList Entries(const QString& Dir)
{
    return QDir(Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void Save(const QString& Path, const QByteArray& Text)
{
    TMemIniFile ini(Path);
    ini.SetText(Text);
    ini.UpdateFile();
}

void SleepMicroseconds(long Us)
{
    // Split because tv_nsec must stay below one second: 1500000 us becomes 1 s and 500000000 ns.
    timespec t{Us / 1000000, (Us % 1000000) * 1000};
    // nanosleep stores the time left in its second argument, so an interrupted sleep goes on
    // instead of starting over.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) { }
}

const char* Describe(const QByteArray& Found, const QByteArray& A, const QByteArray& B)
{
    if (Found == A)
        return "old";
    if (Found == B)
        return "new";
    return "neither";
}
} // namespace

class TestSaveKill : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void killedSaveLeavesOldOrNewFile()
    {
        const QString path = dir.filePath("verandel.ini");
        const QByteArray versions[2] = {Version("old"), Version("newer")};
        {
            // The versions are in the form UpdateFile writes, so a whole file compares equal.
            TMemIniFile probe(path);
            probe.SetText(versions[1]);
            QCOMPARE(probe.Text(), versions[1]);
        }

        // Each child inherits a store already holding the version it writes.
        std::unique_ptr<TMemIniFile> stores[2];
        for (int i = 0; i < 2; ++i) {
            stores[i] = std::make_unique<TMemIniFile>(path);
            stores[i]->SetText(versions[i]);
        }
        stores[0]->UpdateFile();

        // Forks a child that flushes one version; kills it killAfterUs after the flush began.
        auto flushInChild = [&](int Version, long KillAfterUs, long& ElapsedUs) {
            // The child sends one byte just before it flushes, so the delay runs from there and
            // leaves out the cost of the fork.
            int ready[2];
            if (::pipe(ready) != 0)
                return -1;
            // The child works on its own copy of the stores; the parent's stay as prepared and
            // serve every later round.
            const pid_t child = ::fork();
            if (child < 0)
                return -1;
            if (child == 0) {
                ::close(ready[0]);
                const char go = 1;
                if (::write(ready[1], &go, 1) != 1)
                    ::_exit(100);
                // The child leaves through _exit and never returns into the test, whose clean-up
                // belongs to the parent. An exception becomes exit status 101.
                try {
                    stores[Version]->UpdateFile();
                } catch (...) {
                    ::_exit(101);
                }
                ::_exit(0);
            }
            ::close(ready[1]);
            char go = 0;
            // With the parent's write end closed, a child that dies early makes this read return 0
            // instead of blocking.
            const bool started = ::read(ready[0], &go, 1) == 1;
            ::close(ready[0]);
            const auto t0 = std::chrono::steady_clock::now();
            // A negative delay lets the flush run to its end, as the timing runs need.
            if (started && KillAfterUs >= 0) {
                // A child that finishes sooner stays a zombie until waitpid, so its pid cannot be
                // reused and the signal has no effect.
                SleepMicroseconds(KillAfterUs);
                ::kill(child, SIGKILL);
            }
            int status = 0;
            // waitpid stands first in the condition so that a child that never started its flush
            // is reaped too.
            if (::waitpid(child, &status, 0) != child || !started)
                return -1;
            ElapsedUs = long(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
            return status;
        };

        // How long a flush in a child takes here, so that the kills spread over it.
        long flushUs = 0;
        // Alternates so that each flush changes the file, and ends with version 0 on disk, which
        // current = 0 below relies on.
        for (int version : {1, 0, 1, 0}) {
            long elapsed = 0;
            QCOMPARE(flushInChild(version, -1, elapsed), 0);
            QCOMPARE(ReadFile(path), versions[version]);
            flushUs = std::max(flushUs, elapsed);
        }

        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        // Each round draws from its own slice of the range: round 15 of 30 with jitter 0.5 and a
        // flush of 10000 us waits about 15.5 / 30 * 1.2 * 10000 = 6200 us.
        std::uniform_real_distribution<double> jitter(0.0, 1.0);
        const int rounds = 30;
        int current = 0, killed = 0, kept = 0, replaced = 0, strays = 0;
        for (int round = 0; round < rounds; ++round) {
            // The version not on disk, so that old and new content can be told apart.
            const int next = 1 - current;
            // Stratified random delays from the start of the flush to a little past its end.
            const long delay = long((round + jitter(random)) / rounds * 1.2 * double(flushUs));
            long elapsed = 0;
            const int status = flushInChild(next, delay, elapsed);
            QVERIFY2(status >= 0, "child did not reach the flush");
            // Late kills find a child that has already exited with 0, which is accepted; other
            // exits, such as 101, fail the test.
            const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            QVERIFY2(wasKilled || (WIFEXITED(status) && WEXITSTATUS(status) == 0),
                     qPrintable(QString("round %1: child status %2").arg(round).arg(status)));
            killed += wasKilled;

            const QByteArray found = ReadFile(path);
            const QString where = QString("round %1, kill after %2 us of a %3 us flush, seed %4: file is %5 (%6 bytes)")
                                      .arg(round)
                                      .arg(delay)
                                      .arg(flushUs)
                                      .arg(seed)
                                      .arg(Describe(found, versions[current], versions[next]))
                                      .arg(found.size());
            QVERIFY2(found == versions[current] || found == versions[next], qPrintable(where));
            // A save that ran to its end must have replaced the file.
            QVERIFY2(wasKilled || found == versions[next], qPrintable(where));
            if (found == versions[next]) {
                ++replaced;
                // A killed child may still have replaced the file, so the content decides which
                // version is current, not the exit status.
                current = next;
            } else {
                ++kept;
            }
            // A kill between linking the finished temporary file and the rename leaves that whole
            // file under a fresh name; anything else beside the settings file is a leak.
            for (const QString& e : Entries(dir.path())) {
                if (e == QStringLiteral("verandel.ini"))
                    continue;
                // Compared with next because current may have moved on just above.
                QVERIFY2(e.startsWith(QStringLiteral("verandel.ini.")) && ReadFile(dir.filePath(e)) == versions[next],
                         qPrintable(where + ": stray " + e));
                // Left in place, it would be met again in the next round and compared with the
                // other version.
                QVERIFY(QFile::remove(dir.filePath(e)));
                ++strays;
            }
        }
        qInfo("%d rounds, flush %ld us: %d killed, %d kept the old file, %d have the new one, %d whole temporary files",
              rounds, flushUs, killed, kept, replaced, strays);
        // If every child outran its signal, the rounds above have shown nothing about
        // interruption.
        QVERIFY2(killed > 0, "no save was interrupted");

        // The next save and the next start work on what was left.
        const QByteArray last = Version("last");
        Save(path, last);
        QCOMPARE(ReadFile(path), last);
        const TMemIniFile reread(path);
        // The last entry written, so a text cut short would lack it.
        QCOMPARE(reread.ReadString("filename_history", "Items99999"), QByteArray("last-99999.amc"));
        QCOMPARE(Entries(dir.path()), QStringList{"verandel.ini"});
    }
};

QTEST_MAIN(TestSaveKill)
#include "tst_SaveKill.moc"
