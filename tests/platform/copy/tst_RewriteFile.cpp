#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "platform/copy/RewriteFile.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace verandel;

namespace {

QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(Bytes), Bytes.size());
}

// The folder's entries, hidden ones too.
QStringList Entries(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TRewrite Upper()
{
    return [](const QByteArray& Current) -> std::optional<QByteArray> { return Current.toUpper(); };
}

} // namespace

class TestRewriteFile : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FFolder.emplace();
        QVERIFY(FFolder->isValid());
    }

    // The new content takes the file's name with the file's mode; nothing else is left.
    void rewritesInPlace()
    {
        const QString page = FFolder->filePath(QStringLiteral("page.html"));
        WriteAll(page, "<p>old</p>");
#ifdef Q_OS_UNIX
        QCOMPARE(::chmod(QFile::encodeName(page).constData(), 0604), 0);
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::chown(QFile::encodeName(page).constData(), 4321, 5432), 0);
#endif
        QCOMPARE(RewriteFile(page, 1000, Upper()).Outcome, TRewriteResult::rwDone);
        QCOMPARE(ReadAll(page), QByteArray("<P>OLD</P>"));
        QCOMPARE(Entries(FFolder->path()), QStringList{QStringLiteral("page.html")});
#ifdef Q_OS_UNIX
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(page).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0604);
        if (root) {
            QCOMPARE(int(st.st_uid), 4321);
            QCOMPARE(int(st.st_gid), 5432);
        }
#endif
    }

    // What is left as it is: a file whose content is not the one the edit was for, one that
    // changes between its reading and its replacement, one larger than the limit, one with
    // another hard link.
    void leavesWhatChanged()
    {
        const QString page = FFolder->filePath(QStringLiteral("page.html"));
        WriteAll(page, "<p>as read</p>");
        const TRewrite notMine = [](const QByteArray&) -> std::optional<QByteArray> { return std::nullopt; };
        QCOMPARE(RewriteFile(page, 1000, notMine).Outcome, TRewriteResult::rwChanged);
        QCOMPARE(ReadAll(page), QByteArray("<p>as read</p>"));

        // Another program writes the page while the new content is made.
        const TRewrite meanwhile = [&](const QByteArray& Current) -> std::optional<QByteArray> {
            WriteAll(page, "<p>written by another program, and longer</p>");
            return Current.toUpper();
        };
        QCOMPARE(RewriteFile(page, 1000, meanwhile).Outcome, TRewriteResult::rwChanged);
        QCOMPARE(ReadAll(page), QByteArray("<p>written by another program, and longer</p>"));

        QCOMPARE(RewriteFile(page, 10, Upper()).Outcome, TRewriteResult::rwChanged);
        QCOMPARE(ReadAll(page), QByteArray("<p>written by another program, and longer</p>"));

        QCOMPARE(RewriteFile(FFolder->filePath(QStringLiteral("none.html")), 1000, Upper()).Outcome,
                 TRewriteResult::rwFailed);
#ifdef Q_OS_UNIX
        const QString other = FFolder->filePath(QStringLiteral("other.html"));
        QCOMPARE(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()), 0);
        QCOMPARE(RewriteFile(page, 1000, Upper()).Outcome, TRewriteResult::rwHardLinks);
        QCOMPARE(ReadAll(other), QByteArray("<p>written by another program, and longer</p>"));
#endif
        QVERIFY(Entries(FFolder->path()).filter(QStringLiteral(".verandel-")).isEmpty());
    }

#ifdef Q_OS_UNIX
    // A symbolic link is followed: its target is rewritten, beside itself, and the link stays.
    void followsLinks()
    {
        QVERIFY(QDir(FFolder->path()).mkpath(QStringLiteral("real")));
        const QString target = FFolder->filePath(QStringLiteral("real/page.html"));
        const QString link = FFolder->filePath(QStringLiteral("page.html"));
        WriteAll(target, "<p>x</p>");
        QVERIFY(QFile::link(QStringLiteral("real/page.html"), link));
        QCOMPARE(RewriteFile(link, 1000, Upper()).Outcome, TRewriteResult::rwDone);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(target), QByteArray("<P>X</P>"));
        QCOMPARE(Entries(FFolder->filePath(QStringLiteral("real"))), QStringList{QStringLiteral("page.html")});
    }
#endif

    // A temporary file of ours that a killed run left is removed by the next rewrite in its
    // folder; other files are not.
    void removesWhatAKilledRunLeft()
    {
        const QString page = FFolder->filePath(QStringLiteral("page.html"));
        WriteAll(page, "<p>x</p>");
        WriteAll(FFolder->filePath(QStringLiteral(".verandel-0123456789abcdef.part")), "<P>X");
        WriteAll(FFolder->filePath(QStringLiteral(".verandel-notours.part")), "kept");
        QCOMPARE(RewriteFile(page, 1000, Upper()).Outcome, TRewriteResult::rwDone);
        QCOMPARE(Entries(FFolder->path()),
                 QStringList({QStringLiteral(".verandel-notours.part"), QStringLiteral("page.html")}));
    }

private:
    // A folder of each test's own.
    std::optional<QTemporaryDir> FFolder;
};

QTEST_GUILESS_MAIN(TestRewriteFile)
#include "tst_RewriteFile.moc"
