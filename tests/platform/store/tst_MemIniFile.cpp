/*
 * Tests TMemIniFile, an INI store held in memory and written back whole by UpdateFile. Small
 * tables and fixed texts pin the reading, writing and clearing rules. A long random run then
 * applies the same changes to the store and to TPlainIni, a slow model that scans its lines, and
 * compares the two after each step. The remaining tests cover values kept across later changes,
 * the exact bytes written to disk, and the EComponentError expected when a path cannot be read or
 * written.
 */
#include "platform/system/ComponentError.h"
#include "platform/store/MemIniFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

#include "tests/support/PipeRelease.h"
#endif

using verandel::EComponentError;
using verandel::TMemIniFile;

namespace {

// The marker text tells a file that cannot be opened from an empty one.
QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces existing content. The file is closed on return, so the bytes are on disk before a test
// opens the path. QVERIFY returns without a value, so this function must stay void.
void WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// The lookup rules written out plainly: scan the first section of that name for the first
// line of that name.
struct TPlainIni {
    // Sections in file order, each with its raw lines. Names may repeat in both lists, and the
    // spelling is kept as written.
    QList<std::pair<QByteArray, QList<QByteArray>>> Sections;

    // Gives the first match or -1. A later section whose name differs only in case is never
    // reached by name.
    qsizetype FindSection(const QByteArray& Section) const
    {
        for (qsizetype i = 0; i < Sections.size(); ++i)
            if (TMemIniFile::SameName(Sections[i].first, Section))
                return i;
        return -1;
    }
    // Compares names, not whole lines. A line without = has an empty name, so looking up the empty
    // name finds it.
    static qsizetype FindLine(const QList<QByteArray>& Lines, const QByteArray& Name)
    {
        for (qsizetype i = 0; i < Lines.size(); ++i)
            if (TMemIniFile::SameName(TMemIniFile::LineName(Lines[i]), Name))
                return i;
        return -1;
    }
    QByteArray Read(const QByteArray& Section, const QByteArray& Name) const
    {
        const qsizetype s = FindSection(Section);
        const qsizetype i = s < 0 ? -1 : FindLine(Sections[s].second, Name);
        return i < 0 ? QByteArray("<none>") : TMemIniFile::LineValue(Sections[s].second[i]);
    }
    void Write(const QByteArray& Section, const QByteArray& Name, const QByteArray& Value)
    {
        qsizetype s = FindSection(Section);
        // The new section is added before the reference to its lines is taken, because append may
        // move the elements.
        if (s < 0) {
            Sections.append({Section, {}});
            s = Sections.size() - 1;
        }
        QList<QByteArray>& lines = Sections[s].second;
        const qsizetype i = FindLine(lines, Name);
        // A replaced line keeps its place but takes the new spelling of the name. A name holding =
        // is not found again: writing a=b with value 5 appends a=b=5, whose name is a and whose
        // value is b=5, so the next write of a=b appends another line.
        if (i < 0)
            lines.append(Name + '=' + Value);
        else
            lines[i] = Name + '=' + Value;
    }
    // Removes only the first match, so a later line of the same name becomes the one that is read.
    // A missing section or name changes nothing.
    void Delete(const QByteArray& Section, const QByteArray& Name)
    {
        const qsizetype s = FindSection(Section);
        const qsizetype i = s < 0 ? -1 : FindLine(Sections[s].second, Name);
        if (i >= 0)
            Sections[s].second.removeAt(i);
    }
    // The emptied section stays in the list. It still hides a later section of the same name, and
    // new writes go to its old place.
    void Clear(const QByteArray& Section)
    {
        const qsizetype s = FindSection(Section);
        if (s >= 0)
            Sections[s].second.clear();
    }
    // Every line ends in CR LF, and a blank line follows each section, also an empty one and the
    // last.
    QByteArray Text() const
    {
        QByteArray out;
        for (const auto& [name, lines] : Sections) {
            out += '[' + name + "]\r\n";
            for (const QByteArray& line : lines)
                out += line + "\r\n";
            out += "\r\n";
        }
        return out;
    }
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data.
class tst_MemIniFile : public QObject {
    Q_OBJECT
private slots:
    void readRules_data();
    void readRules();
    void writeAndDelete();
    void clearSection();
    void lookupsFollowTheLines();
    void sectionValuesStayAsRead();
    void flushRewritesWhole();
    void missingFileIsEmpty();
    void byteOrderMarkNotWritten();
    void flushFailureNamesFile_data();
    void flushFailureNamesFile();
    void notARegularFile_data();
    void notARegularFile();
};

void tst_MemIniFile::readRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("value");

    // One text with all three line ends. The lone CR after [s] must end the header, or k1 would
    // not be found. The line ;k3=comment must not answer for k3, and a=0 stands before any
    // section.
    const QByteArray mixed = "a=0\r\n[s]\rk1=one\nk2=two\r\n\r\n;k3=comment\nk3= three \r\n";
    QTest::newRow("CR end") << mixed << QByteArray("s") << QByteArray("k1") << true << QByteArray("one");
    QTest::newRow("LF end") << mixed << QByteArray("s") << QByteArray("k2") << true << QByteArray("two");
    QTest::newRow("blanks kept") << mixed << QByteArray("s") << QByteArray("k3") << true << QByteArray(" three ");
    QTest::newRow("before first section dropped")
        << mixed << QByteArray("s") << QByteArray("a") << false << QByteArray();
    // The blank before = belongs to the name, so the line is called "key " and a lookup of "key"
    // misses it.
    QTest::newRow("name is not trimmed") << QByteArray("[s]\nkey =v\n") << QByteArray("s") << QByteArray("key") << false
                                         << QByteArray();
    QTest::newRow("value after first =") << QByteArray("[s]\nk=a=b\n") << QByteArray("s") << QByteArray("k") << true
                                         << QByteArray("a=b");
    QTest::newRow("case of names") << QByteArray("[DIRS]\nHTML_Dir=x\n") << QByteArray("dirs") << QByteArray("html_dir")
                                   << true << QByteArray("x");
    // Names are in the system's code page: full-width and Greek letters exist in UTF-8 and in 932.
    QTest::newRow("non-ASCII case") << QStringLiteral("[Ａ]\nΩ=u\n").toLocal8Bit() << QStringLiteral("ａ").toLocal8Bit()
                                    << QStringLiteral("ω").toLocal8Bit() << true << QByteArray("u");
    // Names written on Windows are CP932: compared as the characters they are.
    QTest::newRow("CP932 names apart") << QByteArray("[s]\n\x83\x41=a\n\x84\x41=b\n") << QByteArray("s")
                                       << QByteArray("\x84\x41") << true << QByteArray("b");
    // Both rows need two-byte characters compared whole. In the row above, the names share their
    // second byte 41 and differ only in the first. Here the case pairs 60 and 81, and 61 and 82,
    // are not pairs under ASCII rules, so folding single bytes would miss them.
    QTest::newRow("CP932 full-width case") << QByteArray("[\x82\x60]\n\x82\x61=w\n") << QByteArray("\x82\x81")
                                           << QByteArray("\x82\x82") << true << QByteArray("w");
    // Sections of one name are not merged: j is only in the second, which lookups never reach.
    QTest::newRow("first duplicate section")
        << QByteArray("[s]\nk=1\n[S]\nk=2\nj=3\n") << QByteArray("s") << QByteArray("j") << false << QByteArray();
    QTest::newRow("first duplicate key") << QByteArray("[s]\nk=1\nK=2\n") << QByteArray("s") << QByteArray("k") << true
                                         << QByteArray("1");
    // The line exists under the empty name with an empty value, so the default must not be
    // returned.
    QTest::newRow("line without = has empty name")
        << QByteArray("[s]\njust text\n") << QByteArray("s") << QByteArray("") << true << QByteArray();
    // If the mark were left in front of the bracket, the first line would not be a header and its
    // keys would be dropped.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[dirs]\r\nhtml_dir=x\r\n") << QByteArray("dirs")
                                     << QByteArray("html_dir") << true << QByteArray("x");
    // Without a closing bracket the line is no header, so k still belongs to s.
    QTest::newRow("bracket line inside") << QByteArray("[s]\n[t\nk=1\n") << QByteArray("s") << QByteArray("k") << true
                                         << QByteArray("1");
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
    // The default differs from every expected value, so an existing empty value cannot be mistaken
    // for a missing key.
    QCOMPARE(ini.ReadString(section, name, "<def>"), exists ? value : QByteArray("<def>"));
}

void tst_MemIniFile::writeAndDelete()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteAll(path, "[s]\nk=1\nj=2\nK=3\n[t]\nx=1\n");
    TMemIniFile ini(path);
    ini.WriteString("S", "k", "new"); // first line of that name, in place
    ini.WriteString("s", "m", ""); // appended, key kept with empty value
    ini.WriteString("u", "z", "9"); // new section at the end
    // The write to S went to section s, and K=3 is untouched because k=1 came first.
    QCOMPARE(ini.ReadSectionLines("s"), (QList<QByteArray>{"k=new", "j=2", "K=3", "m="}));
    ini.DeleteKey("s", "K"); // removes the first match only
    QCOMPARE(ini.ReadSection("s"), (QList<QByteArray>{"j", "K", "m"}));
    // Deleting K removed k=new, so K=3 is now the first line of that name and answers for k.
    QCOMPARE(ini.ReadString("s", "k"), QByteArray("3"));
    QVERIFY(ini.ValueExists("s", "m"));
    QCOMPARE(ini.SectionNames(), (QList<QByteArray>{"s", "t", "u"}));
}

void tst_MemIniFile::clearSection()
{
    TMemIniFile ini{QString()};
    // The later [HIST] differs only in case. It must neither be cleared with [hist] nor stand in
    // for it once [hist] is empty.
    ini.SetText("[a]\nx=1\n[hist]\nItems0=p\nnoeq\nItems0=q\n[b]\ny=2\n[HIST]\nItems0=second\n");
    QCOMPARE(ini.ReadString("hist", "Items0"), QByteArray("p"));
    ini.ClearSection("Hist");
    QVERIFY(ini.ReadSectionLines("hist").isEmpty());
    QVERIFY(!ini.ValueExists("hist", "Items0"));
    // The line noeq was the one with the empty name, so clearing must remove lines without = as
    // well.
    QVERIFY(!ini.ValueExists("hist", ""));
    ini.ClearSection("missing"); // no section is made
    ini.WriteString("hist", "Items0", "new");
    ini.WriteString("hist", "Items1", "newer");
    ini.WriteString("hist", "items0", "replaced");
    // The new lines land in the old place of [hist]. The write of items0 replaced Items0=new and
    // left its own spelling, and clearing "missing" added no section.
    QCOMPARE(ini.Text(),
             QByteArray("[a]\r\nx=1\r\n\r\n[hist]\r\nitems0=replaced\r\nItems1=newer\r\n\r\n"
                        "[b]\r\ny=2\r\n\r\n[HIST]\r\nItems0=second\r\n\r\n"));
    QCOMPARE(ini.ReadSectionValues("hist"), (QList<QByteArray>{"replaced", "newer"}));
}

// Every read and write by name against a plain scan of the lines, over a long run of
// changes: names that differ in case only, repeated names, lines without "=", a name
// holding "=", non-ASCII names (one folding to an ASCII letter, one outside the BMP).
void tst_MemIniFile::lookupsFollowTheLines()
{
    const QList<QByteArray> sections{"s", "S", "t", "\xC3\x84"};
    const QList<QByteArray> names{"k",   "K",        "\xE2\x84\xAA", "Items1",           "items1",           "", "a",
                                  "a=b", "\xC3\x9C", "\xC3\xBC",     "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "x"};
    TPlainIni plain;
    // Lookups of S stop at s, so k=9 can never be read or changed by name. It must nevertheless
    // stay in every text compared below.
    plain.Sections = {{"s", {"k=1", "noeq", "K=2", "Items1=3", "=4", "\xC3\x9C=5", "k=6"}},
                      {"t", {"x=1"}},
                      {"S", {"k=9"}},
                      {"\xC3\xA4", {"\xF0\x90\x90\xA8=7"}}};
    TMemIniFile ini{QString()};
    ini.SetText(plain.Text());
    QCOMPARE(ini.Text(), plain.Text());
    // The fixed seed gives the same sequence of changes on each run, so a failing step can be
    // repeated.
    QRandomGenerator random(8);
    for (int step = 0; step < 3000; ++step) {
        const QByteArray section = sections[random.bounded(int(sections.size()))];
        const QByteArray name = names[random.bounded(int(names.size()))];
        const QByteArray value = QByteArray::number(step);
        // Of the 21 outcomes, 8 write, 9 delete, 1 clears a section, 1 makes a run of six writes
        // and 2 write to the front names n0 to n3.
        const int op = random.bounded(21);
        if (op < 8) {
            ini.WriteString(section, name, value);
            plain.Write(section, name, value);
        } else if (op < 17) {
            ini.DeleteKey(section, name);
            plain.Delete(section, name);
        } else if (op < 18) {
            ini.ClearSection(section);
            plain.Clear(section);
        } else if (op < 19) {
            // A run of writes read only afterwards, names repeated within it.
            for (int i = 0; i < 6; ++i) {
                const QByteArray n = names[random.bounded(int(names.size()))];
                ini.WriteString(section, n, value + "." + QByteArray::number(i));
                plain.Write(section, n, value + "." + QByteArray::number(i));
            }
        } else {
            // Many lines of one name and lines at the front, where removals keep the index.
            for (int i = 0; i < 4; ++i) {
                // These names are not in the list above, so DeleteKey never removes them and only
                // clearing t does.
                ini.WriteString("t", "n" + QByteArray::number(i), value);
                plain.Write("t", "n" + QByteArray::number(i), value);
            }
        }
        // Written lines are settled by whichever read comes first.
        if (step % 2 == 0)
            QCOMPARE(ini.Text(), plain.Text());
        // On odd steps these lookups are the first reads after the change, on even steps Text is.
        // All 52 pairs of section and name are tried each time.
        for (const QByteArray& s : sections) {
            for (const QByteArray& n : names) {
                const QByteArray expected = plain.Read(s, n);
                QCOMPARE(ini.ReadString(s, n, "<none>"), expected);
                QCOMPARE(ini.ValueExists(s, n), expected != "<none>");
            }
            QList<QByteArray> values;
            for (const QByteArray& line : ini.ReadSectionLines(s))
                values.append(plain.Read(s, TMemIniFile::LineName(line)));
            // Each line yields the value of the first line with its name, not its own. The
            // starting lines of s give 1, empty, 1, 3, empty, 5, 1: both later k lines read as 1,
            // and =4 reads as empty because noeq comes before it.
            QCOMPARE(ini.ReadSectionValues(s), values);
        }
        // Compared again after the lookups, which must not have changed the lines.
        QCOMPARE(ini.Text(), plain.Text());
    }
}

// What was read stays as read while the store changes under it and moves its bytes.
void tst_MemIniFile::sectionValuesStayAsRead()
{
    TMemIniFile ini{QString()};
    ini.SetText("[a]\nx=1\n[hist]\nItems0=p\nItems1=q\nitems0=r\n");
    // Taken before the section is cleared and refilled. The checks below expect the three old
    // entries, not the new content.
    const TMemIniFile::TSectionValues read = ini.SectionValues("hist");
    ini.ClearSection("hist");
    // 2000 writes over 700 names, so most are written three times with values of 0 to 49 bytes.
    // The changing lengths make the store replace values by longer and shorter ones.
    for (int i = 0; i < 2000; ++i)
        ini.WriteString("hist", "Items" + QByteArray::number(i % 700), QByteArray(i % 50, 'v'));
    ini.WriteString("a", "x", "2");
    QCOMPARE(read.Count(), 3);
    // The third entry keeps its own spelling items0 but has the value p, since Items0=p is the
    // first line of that name.
    const QList<std::pair<QByteArray, QByteArray>> expected{{"Items0", "p"}, {"Items1", "q"}, {"items0", "p"}};
    for (qsizetype i = 0; i < read.Count(); ++i)
        QCOMPARE(std::pair(read.Name(i).toByteArray(), read.Value(i).toByteArray()), expected[i]);
    QCOMPARE(ini.ReadSection("hist").size(), 700);
    // Items699 is written at steps 699 and 1399. The last one counts, and 1399 % 50 gives 49
    // letters.
    QCOMPARE(ini.ReadString("hist", "items699"), QByteArray(1399 % 50, 'v'));
    QCOMPARE(ini.ReadSectionLines("a"), QList<QByteArray>{"x=2"});
}

void tst_MemIniFile::flushRewritesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // Lines before the first section, comments and blank lines are not kept, so the rewritten file
    // lacks them. The empty section [t] is kept.
    WriteAll(path, "; head\nlost=1\n[s]\n; note\n\nk=1\n[t]\n");
    TMemIniFile ini(path);
    // The first two bytes are not valid UTF-8. They must reach the file and come back unchanged,
    // so values may not be converted on the way.
    ini.WriteString("t", "x", "\x82\xA0 bytes pass");
    ini.UpdateFile();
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
    // Opening the store must not create the file. Only UpdateFile does.
    QVERIFY(!QFile::exists(path));
    ini.WriteString("a", "b", "c");
    ini.UpdateFile();
    QCOMPARE(ReadAll(path), QByteArray("[a]\r\nb=c\r\n\r\n"));
}

void tst_MemIniFile::byteOrderMarkNotWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteAll(path, "\xEF\xBB\xBF[dirs]\r\nhtml_dir=x\r\n");
    TMemIniFile ini(path);
    ini.WriteString("dirs", "movie_dir", "y");
    ini.UpdateFile();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The mark is skipped on reading and not put back, so the file now starts with the bracket.
    // The existing key keeps its place before the new one.
    QCOMPARE(f.readAll(), QByteArray("[dirs]\r\nhtml_dir=x\r\nmovie_dir=y\r\n\r\n"));
}

void tst_MemIniFile::flushFailureNamesFile_data()
{
    QTest::addColumn<QString>("relative");
    // In the first row the target path is itself a directory. In the second a plain file stands
    // where the parent folder should be.
    QTest::newRow("target is a folder") << QString("folder.ini");
    QTest::newRow("parent is a file") << QString("plain/a.ini");
}

void tst_MemIniFile::flushFailureNamesFile()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    const QString path = dir.filePath(relative);
    // The store must be created before the obstacles, since reading a path that is a folder
    // already throws in the constructor.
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
    // The failed write must leave the file that was in its way as it was.
    QCOMPARE(ReadAll(dir.filePath("plain")), QByteArray("x"));
    // Reading such a path fails too, and says where.
    try {
        // The constructor does the reading, so the exception is expected here without any further
        // call.
        TMemIniFile unreadable(dir.filePath("folder.ini"));
        QFAIL("no exception");
    } catch (const EComponentError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(dir.filePath("folder.ini")), e.what());
    }
}

void tst_MemIniFile::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    QTest::newRow("link to a device") << QStringLiteral("device");
}

// Read as a file that cannot be read, at once: nobody ever writes to that pipe.
void tst_MemIniFile::notARegularFile()
{
#ifndef Q_OS_UNIX
    QSKIP("named pipes and devices of POSIX");
#else
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // An ordinary open for reading waits on a pipe until someone opens it for writing. /dev/null
    // would instead read as an empty file and give an empty store with no error. Both must be
    // refused by their kind, and for the device that means looking through the link.
    if (kind == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/null", path));
    // Has to exist before the constructor touches the path. The last check requires that it has
    // not released by then, so the exception must have come without its help.
    verandel::test::TPipeRelease release(path);
    try {
        TMemIniFile ini(path);
        QFAIL("no exception");
    } catch (const EComponentError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
    }
    QVERIFY(!release.Released());
#endif
}

QTEST_MAIN(tst_MemIniFile)
#include "tst_MemIniFile.moc"
