/*
 * Checks how TMemIniFile reads an INI file into memory, edits it there and writes it back. The
 * tests put raw bytes into a temporary folder, construct the object, which reads the file at once,
 * and then query or change it. Changes reach the disk with UpdateFile, which writes the whole file
 * anew in one fixed layout. Failures to read or write are expected as EComponentError with the
 * path in the message.
 */
#include "platform/ComponentError.h"
#include "platform/MemIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using verandel::EComponentError;
using verandel::TMemIniFile;

namespace {

// The marker keeps a file that cannot be opened from comparing equal to an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The file is closed when f goes out of scope, so the bytes are on disk before a TMemIniFile reads
// them.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class tst_MemIniFile : public QObject {
    Q_OBJECT
private slots:
    void readRules_data();
    void readRules();
    void writeAndDelete();
    void flushRewritesWhole();
    void missingFileIsEmpty();
    void flushFailureNamesFile_data();
    void flushFailureNamesFile();
};

void tst_MemIniFile::readRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("value");

    // One text with all three line ends: CR after "[s]", LF after "k1=one" and CRLF after
    // "k2=two". It also holds a line before any section, an empty line and a comment.
    const QByteArray mixed = "a=0\r\n[s]\rk1=one\nk2=two\r\n\r\n;k3=comment\nk3= three \r\n";
    QTest::newRow("CR end") << mixed << QByteArray("s") << QByteArray("k1") << true << QByteArray("one");
    QTest::newRow("LF end") << mixed << QByteArray("s") << QByteArray("k2") << true << QByteArray("two");
    QTest::newRow("blanks kept") << mixed << QByteArray("s") << QByteArray("k3") << true << QByteArray(" three ");
    QTest::newRow("before first section dropped") << mixed << QByteArray("s") << QByteArray("a") << false << QByteArray();
    QTest::newRow("name is not trimmed") << QByteArray("[s]\nkey =v\n") << QByteArray("s") << QByteArray("key") << false << QByteArray();
    QTest::newRow("value after first =") << QByteArray("[s]\nk=a=b\n") << QByteArray("s") << QByteArray("k") << true << QByteArray("a=b");
    QTest::newRow("case of names") << QByteArray("[DIRS]\nHTML_Dir=x\n") << QByteArray("dirs") << QByteArray("html_dir") << true << QByteArray("x");
    // The bytes are UTF-8: C3 84 and C3 A4 are Ä and ä, C3 9C and C3 BC are Ü and ü. Folding only
    // A to Z would not match them.
    QTest::newRow("non-ASCII case") << QByteArray("[\xC3\x84]\n\xC3\x9C=u\n") << QByteArray("\xC3\xA4") << QByteArray("\xC3\xBC") << true << QByteArray("u");
    // "[S]" repeats the name "s", and a lookup stops at the first such section. Its keys are not
    // merged in, so j is not found.
    QTest::newRow("first duplicate section") << QByteArray("[s]\nk=1\n[S]\nk=2\nj=3\n") << QByteArray("s") << QByteArray("j") << false << QByteArray();
    QTest::newRow("first duplicate key") << QByteArray("[s]\nk=1\nK=2\n") << QByteArray("s") << QByteArray("k") << true << QByteArray("1");
    QTest::newRow("line without = has empty name") << QByteArray("[s]\njust text\n") << QByteArray("s") << QByteArray("") << true << QByteArray();
    // Without a closing bracket "[t" opens no section, so k still belongs to s.
    QTest::newRow("bracket line inside") << QByteArray("[s]\n[t\nk=1\n") << QByteArray("s") << QByteArray("k") << true << QByteArray("1");
}

void tst_MemIniFile::readRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, name);
    QFETCH(bool, exists);
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteAll(path, text);
    TMemIniFile ini(path);
    QCOMPARE(ini.ValueExists(section, name), exists);
    // The default tells an absent key from one that exists with an empty value: the row "line
    // without =" must give "", not "<def>".
    QCOMPARE(ini.ReadString(section, name, "<def>"), exists ? value : QByteArray("<def>"));
}

void tst_MemIniFile::writeAndDelete()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteAll(path, "[s]\nk=1\nj=2\nK=3\n[t]\nx=1\n");
    TMemIniFile ini(path);
    ini.WriteString("S", "k", "new");    // first line of that name, in place
    ini.WriteString("s", "m", "");       // appended, key kept with empty value
    ini.WriteString("u", "z", "9");      // new section at the end
    QCOMPARE(ini.ReadSectionLines("s"), (QList<QByteArray>{"k=new", "j=2", "K=3", "m="}));
    // Names match without regard to case, so "K" hits "k=new" first and removes that line. "K=3"
    // stays, and the read of "k" below finds 3.
    ini.DeleteKey("s", "K");             // removes the first match only
    QCOMPARE(ini.ReadSection("s"), (QList<QByteArray>{"j", "K", "m"}));
    QCOMPARE(ini.ReadString("s", "k"), QByteArray("3"));
    QVERIFY(ini.ValueExists("s", "m"));
    QCOMPARE(ini.SectionNames(), (QList<QByteArray>{"s", "t", "u"}));
}

void tst_MemIniFile::flushRewritesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The comments, the line before the first section and the empty line do not survive the
    // rewrite; only sections and their keys do.
    WriteAll(path, "; head\nlost=1\n[s]\n; note\n\nk=1\n[t]\n");
    TMemIniFile ini(path);
    // 82 A0 is not valid UTF-8, so a value decoded and encoded again on the way would come back
    // changed.
    ini.WriteString("t", "x", "\x82\xA0 bytes pass");
    ini.UpdateFile();
    // Lines end in CRLF whatever the source used, and an empty line closes each section, the last
    // one included.
    QCOMPARE(ReadAll(path), QByteArray("[s]\r\nk=1\r\n\r\n[t]\r\nx=\x82\xA0 bytes pass\r\n\r\n"));
    TMemIniFile again(path);
    QCOMPARE(again.ReadString("t", "x"), QByteArray("\x82\xA0 bytes pass"));
}

void tst_MemIniFile::missingFileIsEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    TMemIniFile ini(path);
    QVERIFY(ini.SectionNames().isEmpty());
    // Constructing the object must not create the file; only UpdateFile does.
    QVERIFY(!QFile::exists(path));
    ini.WriteString("a", "b", "c");
    ini.UpdateFile();
    QCOMPARE(ReadAll(path), QByteArray("[a]\r\nb=c\r\n\r\n"));
}

void tst_MemIniFile::flushFailureNamesFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("target is a folder") << QString("folder.ini");
    QTest::newRow("parent is a file") << QString("plain/a.ini");
}

void tst_MemIniFile::flushFailureNamesFile()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    const QString path = dir.filePath(relative);
    // Nothing exists at the path yet, so construction succeeds with an empty file and the failure
    // can come only from UpdateFile.
    TMemIniFile ini(path);
    ini.WriteString("a", "b", "c");
    // The obstacles appear after the file was read.
    QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
    WriteAll(dir.filePath("plain"), "x");
    try {
        ini.UpdateFile();
        QFAIL("no exception");
    } catch (const EComponentError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
    }
    // The failed write must leave the file that stood in the way as it was.
    QCOMPARE(ReadAll(dir.filePath("plain")), QByteArray("x"));
    // Reading such a path fails too, and says where.
    try {
        // A folder at the path is an error, unlike a missing file, which reads as empty.
        TMemIniFile unreadable(dir.filePath("folder.ini"));
        QFAIL("no exception");
    } catch (const EComponentError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(dir.filePath("folder.ini")), e.what());
    }
}

QTEST_MAIN(tst_MemIniFile)
#include "tst_MemIniFile.moc"
