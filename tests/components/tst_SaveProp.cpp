/*
 * Binds properties of small test objects to keys of an INI file through TIniSaveProps, runs real
 * saves and loads in temporary folders, and compares the results. Values travel from a TTarget or
 * TStrings through a TProp binding into the store and the file. Saved results are read back with a
 * separate TMemIniFile or as raw bytes, so that the checks see the disk and not the store's
 * memory. Many tests use the fresh store made by init(); those that need a form as owner, or an
 * owner that dies midway, build their own. A binding must be added, and FileName set, before the
 * Save or Load that is to use them.
 */
#include "components/SaveProp.h"
#include "platform/system/ComponentError.h"
#include "platform/widgets/Dialogs.h"
#include "platform/store/MemIniFile.h"
#include "platform/store/ObjectText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>

#include <optional>
#include <QStandardPaths>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <csignal>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

using namespace verandel;

namespace {

// Offers one published property for each value type whose handling is tested. valueKinds_data()
// lists these properties by name with the kind expected, so a property added here needs a row
// there to be covered.
class TTarget : public QObject {
    Q_OBJECT
public:
    // The values run from 0 to 2 without a gap. kdC is therefore stored as "2", while 99 and -1 in
    // enumValueOutOfRange_data() match no enumerator.
    enum TKind { kdA, kdB, kdC };
    Q_ENUM(TKind)
    enum TOpt { opX = 1, opY = 2 };
    // A combination is stored as one number: opX | opY is 1 + 2, written as "Opts=3".
    Q_DECLARE_FLAGS(TOpts, TOpt)
    Q_FLAG(TOpts)
private:
    // The properties stand in the private part, yet the store reaches them: moc's generated access
    // code is a member of the class, so C++ access rules do not stop it.
    Q_PROPERTY(bool checked MEMBER checked)
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(uint Mask MEMBER Mask)
    Q_PROPERTY(short Small MEMBER Small)
    Q_PROPERTY(char Letter MEMBER Letter)
    Q_PROPERTY(QChar Wide MEMBER Wide)
    Q_PROPERTY(TKind Kind MEMBER Kind)
    Q_PROPERTY(TOpts Opts READ GetOpts WRITE SetOpts)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(float Scale MEMBER Scale)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QByteArray Raw MEMBER Raw)
    Q_PROPERTY(QObject* Lines MEMBER Lines)
    Q_PROPERTY(qlonglong Big MEMBER Big)
    Q_PROPERTY(QVariant Any MEMBER Any)
    Q_PROPERTY(QRect Area MEMBER Area)
    Q_PROPERTY(QStringList List MEMBER List)
public:
    // The object name becomes the default section of a binding to this object. With an empty name
    // the class name takes its place, which is why the unnamed target in bindingDefaults() expects
    // the section "TTarget".
    explicit TTarget(const QString& Name = {}, QObject* Parent = nullptr) : QObject(Parent) { setObjectName(Name); }
    // Opts goes through READ and WRITE functions while the other properties use MEMBER, so both
    // ways of publishing a value are exercised.
    TOpts GetOpts() const { return Opts; }
    void SetOpts(TOpts V) { Opts = V; }
    bool checked = false;
    int Tag = 0;
    uint Mask = 0;
    short Small = 0;
    char Letter = 0;
    QChar Wide;
    TKind Kind = kdA;
    TOpts Opts;
    double Ratio = 0;
    float Scale = 0;
    QString text;
    QByteArray Raw;
    // Not owned. Tests point it at a TStrings on their own stack; null stands for "no object", and
    // then a save writes no key for it.
    QObject* Lines = nullptr;
    qlonglong Big = 0;
    QVariant Any;
    QRect Area;
    QStringList List;
};
// Lets opX | opY yield a TOpts. Without it the result would be a plain integer, which cannot be
// assigned to Opts.
Q_DECLARE_OPERATORS_FOR_FLAGS(TTarget::TOpts)

class TStrings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Strings MEMBER Strings)
public:
    // Saved as object text: a header line, then one line for each string, each line under a
    // numbered key. See objectRoundTripAndShrink() for the exact form.
    QStringList Strings;
};

QByteArray ReadAll(const QString& Path)
{
    QFile f(Path);
    // The marker keeps a file that cannot be opened apart from an empty one. destroyedComponent()
    // depends on this: its comparison with an empty array also proves that the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    // WriteOnly truncates, so old content never mixes with the new. A short write counts as
    // failure, and leaving the function closes the file, so the store can read it at once.
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

QList<QByteArray> SectionLines(const QString& Path, const QByteArray& Section)
{
    // Parses the file anew on each call, so the lines are those that reached the disk, in file
    // order, and not what a store still holds in memory.
    return TMemIniFile(Path).ReadSectionLines(Section);
}

QString Message(const std::exception& E)
{
    // The messages contain Japanese text, so the bytes must be decoded as UTF-8 to compare equal
    // with the expected strings.
    return QString::fromUtf8(E.what());
}

// Bits() of this set is 7: Enabled is 1, AllowMinimize 2 and AllowMaximize 4. The restore column
// of placementLoaded_data() uses the same numbers.
const TRestorePlacement All{TRestoreKind::Enabled, TRestoreKind::AllowMinimize, TRestoreKind::AllowMaximize};

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each, and once
// for each row where a slot has a companion ending in _data. Rows therefore do not see each
// other's files or bindings.
class tst_SaveProp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { DialogSeam::SetEnabled(true); }
    // A store of its own for each test, in a folder of its own, whose owner frees it.
    void init()
    {
        // The folder must exist before the store's path is formed from it below. emplace() builds
        // the object in place, which is needed because a QObject can be neither copied nor moved.
        FDir.emplace();
        FOwner.emplace();
        FStore = new TIniSaveProps(&*FOwner);
        FStore->FileName = FDir->filePath("s.ini");
    }
    void cleanup()
    {
        // The owner goes first: an owner that is not a form saves its store when it is destroyed
        // (see autoSave()), and that save still needs the folder. In the other order it would
        // write to a path whose folder is gone.
        FOwner.reset();
        FDir.reset();
    }
    void bindingDefaults();
    void valueKinds_data();
    void valueKinds();
    void uniqueKeysAndNames();
    void disabledBinding();
    void destroyedComponent();
    void duplicateGuard();
    void nestedOpenings();
    void findEvents();
    void integerSyntax_data();
    void integerSyntax();
    void enumValueOutOfRange_data();
    void enumValueOutOfRange();
    void valuesRoundTrip();
    void cutValueStaysInStore();
    void objectRoundTripAndShrink();
    void commentsGoneAfterSave();
    void loadOnEmptyStoreThenSave();
    void placementSaved();
    void placementLoaded_data();
    void placementLoaded();
    void placementShown();
    void restorePlacementNeedsForm();
    void failedSaveKeepsOldFile();
    void autoSave();
    void closedStoreCalls();
    void iniFileName();
    void newIniFileWhereTheSystemKeepsIt();
    void iniFileBesideAReadOnlyProgram();
    void handlersMayClearTheirOwnEvent();
    void failuresLeaveTheStoreClosed();
    void unchangedValuesKeepTheirText_data();
    void unchangedValuesKeepTheirText();

private:
    std::optional<QTemporaryDir> FDir;
    std::optional<QObject> FOwner;
    // Freed by FOwner, its parent, and not through this pointer. Between cleanup() and the next
    // init() it points to a deleted object.
    TIniSaveProps* FStore = nullptr;
};

// Checks what a binding fills in for itself: the section defaults to the component's name and the
// key to the property's name.
void tst_SaveProp::bindingDefaults()
{
    QObject owner;
    auto* sp = new TIniSaveProps(&owner);
    // Declared after the owner, the targets are destroyed before it. The bindings have let go of
    // them by the time the owner frees the store.
    TTarget top("MI_AlwaysTop"), edit("edt_html"), unnamed;
    TProps& props = sp->Props();
    props.Add(&top, "Checked", "AlwaysTop");
    props.Add(&edit, "Text");
    props.Add(&unnamed, "Tag");
    props.Add();
    // One row for each binding above, with the columns display name, section and key. The third
    // argument of Add() is the section, so "AlwaysTop" replaces the component's name there but not
    // in the display name. An empty binding shows its class name.
    const QStringList expected[] = {
        {"MI_AlwaysTop.Checked", "AlwaysTop", "Checked"},
        {"edt_html.Text", "edt_html", "Text"},
        {".Tag", "TTarget", "Tag"},
        {"TProp", "", ""},
    };
    for (int i = 0; i < 4; ++i)
        for (int col = 0; col < 3; ++col)
            QCOMPARE(props.GetItemAttr(col, i), expected[i][col]);
    // There are three columns, so GetAttr(3) lies one past the end and must give an empty string.
    QCOMPARE(props.GetAttrCount(), 3);
    QCOMPARE((QStringList{props.GetAttr(0), props.GetAttr(1), props.GetAttr(2), props.GetAttr(3)}),
             (QStringList{"Property", "Section", "Key", ""}));
    // A column or an item out of range gives an empty string as well, not an error.
    QCOMPARE(props.GetItemAttr(5, 0), QString());
    QCOMPARE(props.GetItemAttr(0, 9), QString());
    QCOMPARE(props.GetOwner(), sp);

    // Assign copies the names and the component, and refreshes.
    TProp* copy = props.Add();
    copy->Assign(*props[0]);
    QCOMPARE(copy->GetDisplayName(), QString("MI_AlwaysTop.Checked"));
    // The copy has the same section and key as props[0]. Two bindings must not share a key, so the
    // later one gets a number: "Checked" becomes "Checked1".
    QCOMPARE(copy->UniqueKey(), QString("Checked1"));
    // Enabled is copied last, without a refresh: a disabled target stays out until renamed.
    TProp* disabled = props.Add();
    disabled->Enabled = false;
    disabled->Assign(*props[1]);
    QVERIFY(disabled->Enabled);
    QCOMPARE(disabled->ValueKind(), vkNone);
}

// Integers of up to 32 bits, characters, bool, enumerations and flags count as ordinals; QString
// and QByteArray both count as strings. The last four types can be bound but are not supported.
void tst_SaveProp::valueKinds_data()
{
    QTest::addColumn<QString>("prop");
    QTest::addColumn<int>("kind");
    const char* ord[] = {"checked", "Tag", "Mask", "Small", "Letter", "Wide", "Kind", "Opts"};
    for (const char* p : ord)
        QTest::newRow(p) << QString(p) << int(vkOrd);
    QTest::newRow("Ratio") << "Ratio" << int(vkFloat);
    QTest::newRow("Scale") << "Scale" << int(vkFloat);
    QTest::newRow("text") << "text" << int(vkStr);
    QTest::newRow("Raw") << "Raw" << int(vkStr);
    QTest::newRow("Lines") << "Lines" << int(vkObject);
    const char* none[] = {"Big", "Any", "Area", "List"};
    for (const char* p : none)
        QTest::newRow(p) << QString(p) << int(vkNone);
}

void tst_SaveProp::valueKinds()
{
    QFETCH(QString, prop);
    QFETCH(int, kind);
    QObject owner;
    auto* sp = new TIniSaveProps(&owner);
    TTarget t("t");
    // The upper-case name proves two things: the property is found without regard to case, and
    // UniqueKey() returns the binding's own spelling ("TAG"), not the declared one.
    TProp* p = sp->Props().Add(&t, prop.toUpper());
    // Being valid means only that the property exists. "Big" passes here although its kind is
    // vkNone and its unique key is empty.
    QVERIFY(p->IsValid());
    QCOMPARE(int(p->ValueKind()), kind);
    QCOMPARE(p->UniqueKey(), kind == vkNone ? QString() : prop.toUpper());
}

void tst_SaveProp::uniqueKeysAndNames()
{
    QObject owner;
    auto* sp = new TIniSaveProps(&owner);
    TTarget a("a"), b("b"), c("c"), big("big");
    TProps& props = sp->Props();
    TProp* pa = props.Add(&a, "Tag", "History", "Count");
    TProp* pb = props.Add(&b, "Tag", "history", "COUNT");
    TProp* pc = props.Add(&c, "Tag", "HISTORY", "Count");
    // Section and key are compared without regard to case, so all three bindings collide. The
    // first keeps its key, and the later ones append 1 and 2 to the key in their own spelling.
    QCOMPARE((QStringList{pa->UniqueKey(), pb->UniqueKey(), pc->UniqueKey()}),
             (QStringList{"Count", "COUNT1", "Count2"}));
    // An unsupported binding still occupies its key.
    TProps& again = (new TIniSaveProps(&owner))->Props();
    again.Add(&big, "Big", "s", "k");
    QCOMPARE(again.Add(&a, "Tag", "s", "k")->UniqueKey(), QString("k1"));

    // The name is found in any case; the key keeps the binding's own spelling.
    TProp* p = props.Add(&a, "TEXT", "edits");
    QString section, key;
    QVERIFY(p->GetSectionKey(section, key));
    QCOMPARE(key, QString("TEXT"));
    // The lookup ignores case, but the whole name has to match: "Texts" is refused. A null object
    // gives false and is not dereferenced.
    QVERIFY(HasPublishedProp(&a, "Text"));
    QVERIFY(!HasPublishedProp(&a, "Texts"));
    QVERIFY(!HasPublishedProp(nullptr, "Text"));

    // A component without the property clears PropName; an unknown name makes the binding invalid.
    QObject plain;
    p->SetCompo(&plain);
    QCOMPARE(p->PropName(), QString());
    p->SetCompo(&a);
    // SetPropName() keeps a name the component does not have, whereas SetCompo() clears one that
    // does not fit. Only IsValid() tells that the binding is useless.
    p->SetPropName("Nothing");
    QCOMPARE(p->PropName(), QString("Nothing"));
    QVERIFY(!p->IsValid());
    // On failure both output strings are emptied, so the values from the earlier successful call
    // do not linger in them.
    QVERIFY(!p->GetSectionKey(section, key));
    QVERIFY(section.isEmpty() && key.isEmpty());
}

void tst_SaveProp::disabledBinding()
{
    TIniSaveProps* sp = FStore;
    TTarget t("t");
    t.Tag = 5;
    TProp* p = sp->Props().Add();
    // Switched off before the name and the component are set: the refresh those setters cause then
    // finds a disabled binding and leaves its kind at vkNone.
    p->Enabled = false;
    p->SetPropName("Tag");
    p->SetCompo(&t);
    QCOMPARE(p->ValueKind(), vkNone);
    // With no kind, reading gives 0 and not the target's 5, and writing changes nothing. Neither
    // call raises.
    QCOMPARE(p->GetOrdValue(), 0);
    p->SetOrdValue(9);
    QCOMPARE(t.Tag, 5);
    p->Enabled = true; // refreshes nothing: stays out of saving
    QCOMPARE(p->ValueKind(), vkNone);
    // Puts another section into the file, so that the missing "Tag" key below is not merely the
    // result of an empty file.
    sp->WriteStr("other", "k", "v");
    sp->Save();
    QVERIFY(!TMemIniFile(sp->FileName).ValueExists("t", "Tag"));
    p->SetKeyName("Tag2"); // a change of name refreshes it
    QCOMPARE(p->ValueKind(), vkOrd);
    sp->Save();
    QCOMPARE(TMemIniFile(sp->FileName).ReadString("t", "Tag2"), QByteArray("5"));
}

void tst_SaveProp::destroyedComponent()
{
    TIniSaveProps* sp = FStore;
    auto* t = new TTarget("gone");
    TProp* p = sp->Props().Add(t, "Tag");
    QCOMPARE(p->ValueKind(), vkOrd);
    // The binding outlives its component. It then reports no component, no kind and no key but
    // keeps its property name, so the Save and Load below must pass over it.
    delete t;
    QCOMPARE(p->Compo(), nullptr);
    QCOMPARE(p->ValueKind(), vkNone);
    QCOMPARE(p->UniqueKey(), QString());
    QCOMPARE(p->PropName(), QString("Tag"));
    sp->Save();
    sp->Load();
    // Empty, not "<missing>": a save with nothing to write still creates the file.
    QCOMPARE(ReadAll(sp->FileName), QByteArray());
}

void tst_SaveProp::duplicateGuard()
{
    TIniSaveProps* sp = FStore;
    TTarget t("t");
    t.Tag = 10;
    sp->Props().Add(&t, "Tag", "History", "Count");
    sp->Save(); // the bindings' own pass writes the bound key freely
    const QByteArray before = ReadAll(sp->FileName);
    QCOMPARE(before, QByteArray("[History]\r\nCount=10\r\n\r\n"));
    // The message says that the combination of section name "history" and key name "COUNT" is a
    // duplicate. It quotes the caller's spelling, not the binding's "History" and "Count".
    const QString expected = QString::fromUtf8("セクション名 history とキー名 COUNT の組み合わせが重複しています");
    try {
        // A key that belongs to a binding may not be written directly, and the comparison ignores
        // case. The refusal leaves the file's bytes and the open count as they were.
        sp->WriteStr("history", "COUNT", "99");
        QFAIL("no exception");
    } catch (const EComponentError& e) {
        QCOMPARE(Message(e), expected);
    }
    QCOMPARE(ReadAll(sp->FileName), before);
    QCOMPARE(sp->OpenCount(), 0);

    // From the after-save handler the guard holds too; the bindings still reach the file.
    t.Tag = 20;
    sp->OnAfterSave = [](QObject* Sender) { static_cast<TCustomSaveProps*>(Sender)->WriteOrd("History", "Count", 1); };
    // The handler's exception reaches the caller of Save(), yet Count=20 is on the disk
    // afterwards: the values of the bindings are flushed even when the handler fails, and Saving()
    // is reset.
    QVERIFY_THROWS_EXCEPTION(EComponentError, sp->Save());
    QCOMPARE(SectionLines(sp->FileName, "History"), QList<QByteArray>{"Count=20"});
    QVERIFY(!sp->Saving());
    sp->OnAfterSave = [](QObject* Sender) { static_cast<TCustomSaveProps*>(Sender)->WriteOrd("History", "Limit", 1); };
    sp->Save();
    QCOMPARE(SectionLines(sp->FileName, "History"), (QList<QByteArray>{"Count=20", "Limit=1"}));
}

void tst_SaveProp::nestedOpenings()
{
    QTemporaryDir dir;
    QObject owner;
    auto* sp = new TIniSaveProps(&owner);
    const QString path = dir.filePath("s.ini");
    sp->FileName = path;

    // Openings of both kinds nest in a single count. Whether the changes reach the file depends on
    // the closing that brings the count to 0, not on the opening under which they were made.
    sp->BeginWrite();
    sp->BeginRead();
    sp->WriteStr("a", "one", "1");
    QCOMPARE(sp->OpenCount(), 2);
    sp->EndRead();
    // Until the outermost closing the changes live in the memory copy, so the file does not exist
    // yet.
    QVERIFY(!QFile::exists(path));
    sp->EndWrite(); // the outermost closing, a write: flushes
    QCOMPARE(sp->OpenCount(), 0);
    QVERIFY(!sp->IniFile());
    QCOMPARE(ReadAll(path), QByteArray("[a]\r\none=1\r\n\r\n"));

    sp->BeginRead();
    sp->WriteStr("a", "two", "2");
    sp->EndRead(); // the outermost closing, a read: the write is dropped
    QCOMPARE(ReadAll(path), QByteArray("[a]\r\none=1\r\n\r\n"));
    // The store is closed here, so ReadStr() opens it for itself and closes it again. BeginRead()
    // is not required around a single value.
    QCOMPARE(sp->ReadStr("a", "one"), QString("1"));

    // A write from the after-load handler is lost, one from the after-save handler kept.
    sp->OnAfterLoad = [](QObject* S) { static_cast<TCustomSaveProps*>(S)->WriteStr("a", "load", "x"); };
    sp->OnAfterSave = [](QObject* S) { static_cast<TCustomSaveProps*>(S)->WriteStr("a", "save", "y"); };
    // Load() is an opening for reading, so its closing drops what the handler wrote. Save() is an
    // opening for writing and flushes it.
    sp->Load();
    QVERIFY(!TMemIniFile(path).ValueExists("a", "load"));
    sp->Save();
    QCOMPARE(SectionLines(path, "a"), (QList<QByteArray>{"one=1", "save=y"}));
}

void tst_SaveProp::findEvents()
{
    TIniSaveProps* sp = FStore;
    // The odd lines are deliberate: a value without a name, a line without "=", an empty value, a
    // second "b" in other case, and a value with a leading blank.
    QVERIFY(WriteAll(sp->FileName,
                     "[list]\na=1\nb=text\n=noname\nnoeq\nc=\nd=0x1F\nB=second\ne= 12\n"
                     "[other]\nz=zz\n"));
    // These are section names. They match without regard to case, are reported in the spelling
    // given here, and a section that is not in the file is skipped.
    sp->SetFindKeys({"LIST", "missing", "other"});
    QStringList seen;
    bool stopAtB = false;
    sp->OnFindStrValue = [&](QObject* S, const QString& Sec, const QString& Key, const QString& Value, bool& Continue) {
        QCOMPARE(S, sp);
        // Continue arrives as true at each call, so a handler that leaves it alone goes on to the
        // next key.
        QVERIFY(Continue);
        seen << Sec + "|" + Key + "|" + Value;
        if (stopAtB && Key == "b")
            Continue = false;
    };
    sp->Load();
    // "=noname", "noeq" and "c=" are not reported. "B" is listed under its own name but with the
    // value "text": the value is looked up by name without regard to case, and the first match is
    // "b".
    QCOMPARE(seen, (QStringList{"LIST|a|1", "LIST|b|text", "LIST|d|0x1F", "LIST|B|text", "LIST|e| 12", "other|z|zz"}));

    seen.clear();
    stopAtB = true; // ends that section only
    sp->Load();
    QCOMPARE(seen, (QStringList{"LIST|a|1", "LIST|b|text", "other|z|zz"}));

    seen.clear();
    stopAtB = false;
    // Once this handler is set, a value that reads as an integer comes here and the rest stay with
    // the string handler. "0x1F" arrives as 31 and " 12" as 12, while "text" still arrives as a
    // string.
    sp->OnFindOrdValue = [&](QObject*, const QString& Sec, const QString& Key, int Value, bool&) {
        seen << Sec + "|" + Key + "|#" + QString::number(Value);
    };
    sp->Load();
    QCOMPARE(seen, (QStringList{"LIST|a|#1", "LIST|b|text", "LIST|d|#31", "LIST|B|text", "LIST|e|#12", "other|z|zz"}));
}

// A blank is accepted before the number but not after it, and $, x and 0x introduce hexadecimal.
// Text that does not read as an integer gives 0.
void tst_SaveProp::integerSyntax_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("value");
    QTest::newRow("blank before") << QByteArray(" 12") << 12;
    QTest::newRow("blank after") << QByteArray("12 ") << 0;
    QTest::newRow("0x") << QByteArray("0x1F") << 31;
    QTest::newRow("$") << QByteArray("$1F") << 31;
    QTest::newRow("x") << QByteArray("x1f") << 31;
    QTest::newRow("word") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("0x alone") << QByteArray("0x") << 0;
    QTest::newRow("minimum") << QByteArray("-2147483648") << INT_MIN;
    // The largest int is 2147483647, so this is one too many and reads as 0. It is neither clamped
    // nor wrapped to a negative number.
    QTest::newRow("out of range") << QByteArray("2147483648") << 0;
    // Hexadecimal may fill all 32 bits and is taken as a bit pattern: eight F digits are -1. The
    // ninth digit in the next row no longer fits, so that row gives 0.
    QTest::newRow("all 32 bits") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("nine digits") << QByteArray("$123456789") << 0;
}

void tst_SaveProp::integerSyntax()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, value);
    TIniSaveProps* sp = FStore;
    QVERIFY(WriteAll(sp->FileName, "[t]\nTag=" + stored + "\n"));
    TTarget t("t");
    // No row expects 77, so a result of 0 shows that the load assigned 0 and did not simply leave
    // the property alone.
    t.Tag = 77;
    sp->Props().Add(&t, "Tag");
    sp->Load();
    QCOMPARE(t.Tag, value);
}

void tst_SaveProp::enumValueOutOfRange_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("kind");
    QTest::newRow("one of the values") << QByteArray("2") << int(TTarget::kdC);
    QTest::newRow("past the values") << QByteArray("99") << int(TTarget::kdB);
    QTest::newRow("negative") << QByteArray("-1") << int(TTarget::kdB);
    // Text that is not a number becomes 0 before the range is checked. Since 0 is the valid
    // enumerator kdA, the property is set and does not keep kdB.
    QTest::newRow("not a number reads as 0") << QByteArray("abc") << int(TTarget::kdA);
}

// A number that is none of the enumeration's values leaves the property as it was.
void tst_SaveProp::enumValueOutOfRange()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, kind);
    TIniSaveProps* sp = FStore;
    QVERIFY(WriteAll(sp->FileName, "[t]\nKind=" + stored + "\nTag=5\n"));
    TTarget t("t");
    // The start value is neither 0 nor the stored 2, so "left alone" (kdB) can be told apart from
    // "set to 0" (kdA) and from "loaded" (kdC).
    t.Kind = TTarget::kdB;
    sp->Props().Add(&t, "Kind");
    sp->Props().Add(&t, "Tag");
    sp->Load();
    QCOMPARE(int(t.Kind), kind);
    QCOMPARE(t.Tag, 5); // the load went on
}

void tst_SaveProp::valuesRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    TTarget a("t");
    a.checked = true;
    a.Kind = TTarget::kdC;
    a.Opts = TTarget::opX | TTarget::opY;
    // A QChar is stored as its code in decimal: 0x3042 is written as 12354.
    a.Wide = QChar(0x3042);
    a.Ratio = 1.5;
    a.Scale = 0.25f;
    a.text = QString();
    a.Raw = "raw";
    // Backslashes, letters outside ASCII and a blank at the very end: the value must come back
    // without escaping, without loss and untrimmed.
    const QString folder = QString::fromUtf8("C:\\ほげ\\ ");
    {
        // The end of this block destroys the first store together with its memory, so the second
        // store below has nothing but the file to read from.
        QObject owner;
        auto* sp = new TIniSaveProps(&owner);
        sp->FileName = path;
        for (const char* p : {"checked", "Kind", "Opts", "Wide", "Ratio", "Scale", "text", "Raw"})
            sp->Props().Add(&a, p);
        sp->Save();
        sp->WriteStr("dirs", "html_dir", folder);
    }
    QCOMPARE(SectionLines(path, "t"),
             (QList<QByteArray>{"checked=1", "Kind=2", "Opts=3", "Wide=12354", "Ratio=1.5", "Scale=0.25",
                                "text=", "Raw=raw"}));
    // The file holds strings in the system's local 8-bit encoding, so the expected text is
    // converted the same way before the comparison.
    QCOMPARE(TMemIniFile(path).ReadString("dirs", "html_dir"), folder.toLocal8Bit());

    // Has the same object name as the first target, so its bindings look in the same section "t".
    TTarget b("t");
    b.text = "not empty";
    QObject owner;
    auto* sp = new TIniSaveProps(&owner);
    sp->FileName = path;
    for (const char* p : {"checked", "Kind", "Opts", "Wide", "Ratio", "Scale", "text", "Raw"})
        sp->Props().Add(&b, p);
    sp->Load();
    QCOMPARE(b.checked, true);
    QCOMPARE(b.Kind, TTarget::kdC);
    QCOMPARE(b.Opts, a.Opts);
    QCOMPARE(b.Wide, a.Wide);
    QCOMPARE(b.Ratio, 1.5);
    QCOMPARE(b.Scale, 0.25f);
    QCOMPARE(b.text, QString()); // the key exists: the property is set to empty
    QCOMPARE(b.Raw, QByteArray("raw"));
    QCOMPARE(sp->ReadStr("dirs", "html_dir"), folder);
    // The value there is "raw". A text that is not a number reads as 0.0 and raises nothing.
    QCOMPARE(sp->ReadFloat("t", "Raw"), 0.0);
}

// A line edit holds 32767 characters; a longer stored value must not come back cut.
void tst_SaveProp::cutValueStaysInStore()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    // 40006 bytes in all, more than the 32767 characters that a QLineEdit accepts by default.
    const QByteArray folder = "/srv/" + QByteArray(40000, 'd') + "/";
    QVERIFY(WriteAll(path, "[dirs]\nhtml_dir=" + folder + "\nmovie_dir=/m/\n"));
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* other = new QLineEdit(&form);
    auto* sp = new TIniSaveProps(&form);
    sp->FileName = path;
    sp->Props().Add(edit, "Text", "dirs", "html_dir");
    sp->Props().Add(other, "Text", "dirs", "movie_dir");
    sp->Load();
    // The edit has cut the value. The property has not changed since the load, though, so the save
    // below leaves the stored text at its full length and does not write the shortened one.
    QCOMPARE(edit->text().size(), edit->maxLength());
    other->setText("/new/");
    sp->Save();
    QCOMPARE(SectionLines(path, "dirs"), (QList<QByteArray>{"html_dir=" + folder, "movie_dir=/new/"}));
    // A value set afterwards is the user's, and is written.
    edit->setText("/chosen/");
    sp->Save();
    QCOMPARE(SectionLines(path, "dirs"), (QList<QByteArray>{"html_dir=/chosen/", "movie_dir=/new/"}));
}

void tst_SaveProp::objectRoundTripAndShrink()
{
    TIniSaveProps* sp = FStore;
    TStrings memo;
    TTarget t("memo");
    t.Lines = &memo;
    t.Tag = 4;
    TTarget empty("none");
    sp->Props().Add(&t, "Tag");
    sp->Props().Add(&t, "Lines");
    sp->Props().Add(&empty, "Lines"); // holds no object: nothing written or read
    // Chosen for the text format: an apostrophe is doubled inside quotes, and a character outside
    // ASCII is written as # with its decimal code, here 0x4E09 = 19977.
    memo.Strings = {"one", "it's two", QString::fromUtf8("三"), "four", "five"};
    sp->Save();
    QCOMPARE(SectionLines(sp->FileName, "memo"),
             (QList<QByteArray>{"Tag=4", "Lines0=  Obj.Strings = (", "Lines1=    'one'", "Lines2=    'it''s two'",
                                "Lines3=    #19977", "Lines4=    'four'", "Lines5=    'five')"}));
    QVERIFY(!TMemIniFile(sp->FileName).SectionNames().contains("none"));

    memo.Strings = {"a", "b", "c"};
    sp->Save();
    // The first save used Lines0 to Lines5 and this one needs only Lines0 to Lines3. The two
    // left-over keys have to be deleted, or the next load would take the tail of the old list for
    // part of the new text.
    QCOMPARE(SectionLines(sp->FileName, "memo"),
             (QList<QByteArray>{"Tag=4", "Lines0=  Obj.Strings = (", "Lines1=    'a'", "Lines2=    'b'",
                                "Lines3=    'c')"}));

    memo.Strings = {"x"};
    sp->Load();
    QCOMPARE(memo.Strings, (QStringList{"a", "b", "c"}));

    // Broken text stops the load with the line named; the store is closed again.
    TMemIniFile ini(sp->FileName);
    // Drops the closing quote of one string. The change is made in this object's memory and
    // reaches the file with UpdateFile().
    ini.WriteString("memo", "Lines2", "    'b");
    ini.UpdateFile();
    try {
        sp->Load();
        QFAIL("no exception");
    } catch (const EObjectTextError& e) {
        QVERIFY2(Message(e).contains("line 4"), e.what());
    }
    QCOMPARE(sp->OpenCount(), 0);
    QVERIFY(!sp->Loading());
}

void tst_SaveProp::commentsGoneAfterSave()
{
    TIniSaveProps* sp = FStore;
    QVERIFY(WriteAll(sp->FileName, "; top\nstray=1\n[keep]\n; inside\n\nk=1\n"));
    TTarget t("t");
    sp->Props().Add(&t, "Tag");
    sp->Save();
    // A save rewrites the file from the parsed sections. Comments, blank lines and entries ahead
    // of the first section are lost, line ends become CRLF, and a blank line follows each section.
    // A section without bindings, such as [keep], survives.
    QCOMPARE(ReadAll(sp->FileName), QByteArray("[keep]\r\nk=1\r\n\r\n[t]\r\nTag=0\r\n\r\n"));
}

void tst_SaveProp::loadOnEmptyStoreThenSave()
{
    QTemporaryDir dir;
    QWidget form;
    form.setObjectName("MainForm");
    form.setGeometry(30, 40, 200, 100);
    auto* sp = new TIniSaveProps(&form);
    sp->FileName = dir.filePath("s.ini");
    sp->SetRestorePlacement(All);
    TTarget t("t");
    t.Tag = 3;
    sp->Props().Add(&t, "Tag", "History", "Count");
    QStringList calls;
    // An exception from the before-load handler is swallowed: Load() returns normally and still
    // calls OnAfterLoad. One from the after-save handler is passed on, as duplicateGuard() shows.
    sp->OnBeforeLoad = [&](QObject*) {
        calls << "before";
        throw EComponentError("dropped");
    };
    sp->OnAfterLoad = [&](QObject*) { calls << "after"; };
    sp->Load();
    QCOMPARE(calls, (QStringList{"before", "after"}));
    // Without stored keys the property and the window keep their current values; they are not
    // reset to 0 or to a default. Loading creates no file either.
    QCOMPARE(t.Tag, 3);
    QCOMPARE(form.geometry(), QRect(30, 40, 200, 100));
    QVERIFY(!QFile::exists(sp->FileName));
    sp->OnAfterSave = [](QObject* S) { static_cast<TCustomSaveProps*>(S)->WriteStr("list", "Items0", "x"); };
    sp->Save();
    // Sections appear in the order of writing: the bindings, then the window placement, then
    // whatever the after-save handler adds.
    QCOMPARE(TMemIniFile(sp->FileName).SectionNames(), (QList<QByteArray>{"History", "WindowPlacement", "list"}));
}

void tst_SaveProp::placementSaved()
{
    QTemporaryDir dir;
    QWidget form;
    form.setObjectName("MainForm");
    form.setGeometry(100, 120, 300, 200);
    auto* sp = new TIniSaveProps(&form);
    sp->FileName = dir.filePath("s.ini");
    sp->SetRestorePlacement(All);
    sp->Save();
    // Right and bottom are exclusive edges: 100 + 300 = 400 and 120 + 200 = 320. QRect::right()
    // would give 399. The form's object name is put before each key.
    QCOMPARE(SectionLines(sp->FileName, "WindowPlacement"),
             (QList<QByteArray>{"MainFormLeft=100", "MainFormTop=120", "MainFormRight=400", "MainFormBottom=320",
                                "MainFormState=0"}));
    // The state is stored as a number: 0 for normal, 1 for minimized, 2 for maximized.
    form.setWindowState(Qt::WindowMinimized);
    sp->Save();
    QCOMPARE(TMemIniFile(sp->FileName).ReadString("WindowPlacement", "MainFormState"), QByteArray("1"));
    form.setWindowState(Qt::WindowMaximized);
    sp->Save();
    QCOMPARE(TMemIniFile(sp->FileName).ReadString("WindowPlacement", "MainFormState"), QByteArray("2"));
    // The normal frame's, which the window now has.
    const QMargins frame = form.windowHandle() ? form.windowHandle()->frameMargins() : QMargins();
    QCOMPARE(TMemIniFile(sp->FileName).ReadString("WindowPlacement", "MainFormRight"),
             QByteArray::number(400 + frame.right()));
}

void tst_SaveProp::placementLoaded_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("restore"); // bits of TRestorePlacement
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("state");
    const QByteArray rect = "MainFormLeft=50\nMainFormTop=60\nMainFormRight=250\nMainFormBottom=160\n";
    // Size is edge minus edge: 250 - 50 = 200 and 160 - 60 = 100. The initial rectangle must equal
    // the one placementLoaded() gives its form, since that test recognises "not moved" by
    // comparing with it.
    const QRect stored(50, 60, 200, 100), initial(10, 20, 300, 200);
    QTest::newRow("all five") << rect + "MainFormState=0\n" << 7 << stored << int(Qt::WindowNoState);
    // The placement counts only when all five keys are present. Here the state is missing, so the
    // complete rectangle is ignored too.
    QTest::newRow("four keys") << rect << 7 << initial << int(Qt::WindowNoState);
    QTest::newRow("minimized") << rect + "MainFormState=1\n" << 7 << stored << int(Qt::WindowMinimized);
    // 5 is Enabled with AllowMaximize only. A state that is not allowed falls back to normal, but
    // the rectangle is still applied. The row with 3 does the same for maximized.
    QTest::newRow("minimized, not allowed") << rect + "MainFormState=1\n" << 5 << stored << int(Qt::WindowNoState);
    QTest::newRow("maximized") << rect + "MainFormState=2\n" << 7 << stored << int(Qt::WindowMaximized);
    QTest::newRow("maximized, not allowed") << rect + "MainFormState=2\n" << 3 << stored << int(Qt::WindowNoState);
    QTest::newRow("state out of range") << rect + "MainFormState=7\n" << 7 << stored << int(Qt::WindowNoState);
    // Rectangle and state are judged separately: the rectangle is refused for lying outside the
    // screens, and the window is maximized all the same.
    QTest::newRow("on no screen") << QByteArray(
        "MainFormLeft=-9000\nMainFormTop=-9000\nMainFormRight=-8000\nMainFormBottom=-8500\n"
        "MainFormState=2\n") << 7 << initial
                                  << int(Qt::WindowMaximized);
    // The title bar must lie on the screen, where it can be grabbed.
    QTest::newRow("sliver of the screen")
        << QByteArray("MainFormLeft=-1000000\nMainFormTop=60\nMainFormRight=1000000\nMainFormBottom=160\n"
                      "MainFormState=0\n")
        << 7 << initial << int(Qt::WindowNoState);
    QTest::newRow("title bar above the screen")
        << QByteArray("MainFormLeft=50\nMainFormTop=-60\nMainFormRight=250\nMainFormBottom=160\nMainFormState=0\n") << 7
        << initial << int(Qt::WindowNoState);
    // Right minus left would be 4294967295, which does not fit an int. The size therefore cannot
    // be worked out in plain int arithmetic before the rectangle is refused.
    QTest::newRow("edges at the ends of int")
        << QByteArray("MainFormLeft=-2147483648\nMainFormTop=-2147483648\nMainFormRight=2147483647\n"
                      "MainFormBottom=2147483647\nMainFormState=0\n")
        << 7 << initial << int(Qt::WindowNoState);
    // A valid rectangle 647 wide and high, but at a place where no screen is. Adding anything to
    // these edges would quickly pass the end of int.
    QTest::newRow("far right and below") << QByteArray(
        "MainFormLeft=2147483000\nMainFormTop=2147483000\nMainFormRight=2147483647\n"
        "MainFormBottom=2147483647\nMainFormState=0\n")
                                         << 7 << initial << int(Qt::WindowNoState);
    QTest::newRow("empty rectangle") << QByteArray(
        "MainFormLeft=50\nMainFormTop=60\nMainFormRight=50\nMainFormBottom=60\nMainFormState=0\n")
                                     << 7 << initial << int(Qt::WindowNoState);
}

void tst_SaveProp::placementLoaded()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, restore);
    QFETCH(QRect, geometry);
    QFETCH(int, state);
    QTemporaryDir dir;
    QWidget form;
    form.setObjectName("MainForm");
    form.setGeometry(10, 20, 300, 200);
    auto* sp = new TIniSaveProps(&form);
    sp->FileName = dir.filePath("s.ini");
    QVERIFY(WriteAll(sp->FileName, "[WindowPlacement]\n" + keys));
    // Starts as the empty set and is then chosen from the row's bits. The check of Bits() below
    // catches a row whose number none of these branches handles.
    TRestorePlacement set;
    if (restore & 1)
        set = TRestorePlacement{TRestoreKind::Enabled};
    if (restore == 3)
        set = TRestorePlacement{TRestoreKind::Enabled, TRestoreKind::AllowMinimize};
    if (restore == 5)
        set = TRestorePlacement{TRestoreKind::Enabled, TRestoreKind::AllowMaximize};
    if (restore == 7)
        set = All;
    QCOMPARE(int(set.Bits()), restore);
    sp->SetRestorePlacement(set);
    sp->Load();
    QCOMPARE(int(form.windowState()), state);
    if (geometry == QRect(10, 20, 300, 200)) {
        // normalGeometry() and not geometry(): in the maximized row geometry() could be that of
        // the maximized window, while the rectangle to return to is what the test is about.
        QCOMPARE(form.normalGeometry(), geometry);
    } else {
        // The stored rectangle is the frame's. A window not shown has no frame yet: the corner
        // is its client's until the system frames it (Windows does so at once for a minimized
        // or maximized state, with the client inside). The client takes the frame's size less
        // the margins known at the restore (none here), the rest once shown.
        const QMargins frame = form.windowHandle() ? form.windowHandle()->frameMargins() : QMargins();
        const QPoint client = form.normalGeometry().topLeft();
        QVERIFY2(client == geometry.topLeft() || client - QPoint(frame.left(), frame.top()) == geometry.topLeft(),
                 qPrintable(QStringLiteral("%1,%2").arg(client.x()).arg(client.y())));
        QCOMPARE(form.normalGeometry().size(), geometry.size());
    }
    QVERIFY(!form.isVisible()); // restoring never hides or shows the window
}

// Shown, a restored resizable window has the stored frame: corner and size, its client inside.
void tst_SaveProp::placementShown()
{
    QTemporaryDir dir;
    QWidget form;
    form.setObjectName("MainForm");
    form.setGeometry(10, 20, 300, 200);
    auto* sp = new TIniSaveProps(&form);
    sp->FileName = dir.filePath("s.ini");
    QVERIFY(WriteAll(sp->FileName,
                     "[WindowPlacement]\nMainFormLeft=50\nMainFormTop=60\nMainFormRight=250\n"
                     "MainFormBottom=160\nMainFormState=0\n"));
    sp->SetRestorePlacement(All);
    sp->Load();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The system may add the frame some time after the window appears, so the comparison is
    // repeated until it holds or the time runs out.
    QTRY_COMPARE(form.frameGeometry(), QRect(50, 60, 200, 100));
    // Where the platform draws a frame, client and frame must differ. The second half lets
    // platforms without window frames pass.
    QVERIFY(form.geometry() != form.frameGeometry() || form.windowHandle()->frameMargins().isNull());
    // Saved again once closed, the frame as it was.
    form.close();
    sp->Save();
    QCOMPARE(SectionLines(sp->FileName, "WindowPlacement"),
             (QList<QByteArray>{"MainFormLeft=50", "MainFormTop=60", "MainFormRight=250", "MainFormBottom=160",
                                "MainFormState=0"}));
}

void tst_SaveProp::restorePlacementNeedsForm()
{
    QObject plainOwner;
    QWidget form;
    // A widget with a parent is not a window of its own, so it is refused like the plain QObject,
    // although it is a QWidget.
    auto* child = new QWidget(&form);
    for (QObject* owner : {static_cast<QObject*>(&plainOwner), static_cast<QObject*>(child)}) {
        auto* sp = new TIniSaveProps(owner);
        try {
            sp->SetRestorePlacement(All);
            QFAIL("no exception");
        } catch (const EComponentError& e) {
            // The text says that the property cannot be set unless the owner is a TForm.
            QCOMPARE(Message(e), QString::fromUtf8("Owner が TForm でないと設定できません"));
        }
        // The refused set leaves the property empty. Only a set that contains Enabled needs a
        // form: AllowMinimize alone (bit 2) is accepted below for the same owner.
        QCOMPARE(sp->RestorePlacement(), TRestorePlacement());
        sp->SetRestorePlacement({TRestoreKind::AllowMinimize});
        QCOMPARE(int(sp->RestorePlacement().Bits()), 2);
    }
    QVERIFY_THROWS_EXCEPTION(EComponentError, TIniSaveProps(nullptr).SetRestorePlacement(All));
}

void tst_SaveProp::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("settings");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/s.ini";
    const QByteArray old = "[t]\r\ntext=old\r\n\r\n";
    QVERIFY(WriteAll(path, old));
    QObject owner;
    auto* sp = new TIniSaveProps(&owner);
    sp->FileName = path;
    TTarget t("t");
    // Must stay longer than the 1024 bytes allowed further down; otherwise the limited write would
    // succeed and the test, run as root, would see no failure.
    t.text = QString(4000, QLatin1Char('n'));
    sp->Props().Add(&t, "text");

#ifdef Q_OS_WIN
    // Another program reads the file and shares only reading: the new file cannot take its name.
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                    GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
#else
    // Without root, a read-only folder refuses the new file. Root writes there anyway, so
    // then a file size limit makes the write fail midway, as a full disk would.
    const bool root = geteuid() == 0;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the store can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (root) {
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
        // afterwards.
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    } else {
        QCOMPARE(chmod(folder.toLocal8Bit().constData(), 0555), 0);
    }
#endif
    // The outcome is noted here and checked after the clean-up. A check that failed inside the try
    // block would leave the function with the limit, the permissions or the handle still in place.
    bool raised = false;
    QString message;
    try {
        sp->Save();
    } catch (const EComponentError& e) {
        raised = true;
        message = Message(e);
    }
#ifdef Q_OS_WIN
    CloseHandle(held);
#else
    if (root)
        setrlimit(RLIMIT_FSIZE, &saved);
    else
        chmod(folder.toLocal8Bit().constData(), 0755);
    std::signal(SIGXFSZ, oldHandler);
#endif

    QVERIFY(raised);
    QVERIFY2(message.contains(path), qPrintable(message));
    QCOMPARE(ReadAll(path), old);
    // Hidden files are listed as well, so a temporary file left behind by the failed save would
    // show up.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"s.ini"});
    // The copy stays open for the next attempt.
    QVERIFY(sp->IniFile());
    QCOMPARE(sp->OpenCount(), 0);
    t.text = "new";
    sp->WriteStr("more", "k", "v");
    // WriteStr() flushes the kept copy, so the 4000 letters from the failed save arrive now. The
    // later "new" does not: only Save() collects values from the bindings.
    QCOMPARE(ReadAll(path), QByteArray("[t]\r\ntext=" + QByteArray(4000, 'n') + "\r\n\r\n[more]\r\nk=v\r\n\r\n"));
    QVERIFY(!sp->IniFile());
}

void tst_SaveProp::autoSave()
{
    QTemporaryDir dir;
    TTarget t("t");
    t.Tag = 8;
    // Builds a store with one binding under the given owner and returns it, so that callers can
    // change its settings or reach the owner through parent().
    auto make = [&](QObject* Owner, const QString& Name) {
        auto* sp = new TIniSaveProps(Owner);
        sp->FileName = dir.filePath(Name);
        sp->Props().Add(&t, "Tag");
        return sp;
    };
    const QByteArray saved = "[t]\r\nTag=8\r\n\r\n";

    // A shown form saves when its native window goes with it.
    auto* form = new QWidget;
    make(form, "deleted.ini");
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    delete form;
    QCOMPARE(ReadAll(dir.filePath("deleted.ini")), saved);

    // Re-creating the window saves as well.
    QWidget recreated;
    make(&recreated, "recreated.ini");
    recreated.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recreated));
    // Changing a window flag makes Qt re-create the native window and hides the widget, hence the
    // second show(). The widget is still alive at the comparison, so the file cannot come from its
    // destruction.
    recreated.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    recreated.show();
    QCOMPARE(ReadAll(dir.filePath("recreated.ini")), saved);

    // A form that never had a window, and one with AutoSave off, write nothing.
    delete make(new QWidget, "never.ini")->parent();
    auto* off = new QWidget;
    make(off, "off.ini")->SetAutoSave(false);
    off->show();
    delete off;
    QVERIFY(!QFile::exists(dir.filePath("never.ini")));
    QVERIFY(!QFile::exists(dir.filePath("off.ini")));

    // Any other owner saves when it is destroyed.
    auto* plain = new QObject;
    make(plain, "plain.ini");
    delete plain;
    QCOMPARE(ReadAll(dir.filePath("plain.ini")), saved);

    // Loaded() loads when AutoLoad is on.
    QObject owner;
    TIniSaveProps* sp = make(&owner, "plain.ini");
    // Set to 0 so that the 8 in the file is noticeable. With AutoLoad off the value has to stay 0.
    t.Tag = 0;
    sp->AutoLoad = false;
    sp->Loaded();
    QCOMPARE(t.Tag, 0);
    sp->AutoLoad = true;
    sp->Loaded();
    QCOMPARE(t.Tag, 8);
}

void tst_SaveProp::closedStoreCalls()
{
    QObject owner;
    // A store on the stack must be declared after its owner. It is then destroyed first and leaves
    // the owner's list of children; the other way round the owner would delete an object that lies
    // on the stack.
    TIniSaveProps sp(&owner);
    TStrings obj;
    // These three work on an opening made by the caller and raise without one, whereas ReadStr()
    // and WriteStr() open the store for themselves.
    const std::function<void()> calls[] = {
        [&] { sp.FindValues("s"); },
        [&] { sp.ReadObject("s", "k", &obj); },
        [&] { sp.WriteObject("s", "k", &obj); },
    };
    for (const auto& call : calls) {
        try {
            call();
            QFAIL("no exception");
        } catch (const EComponentError& e) {
            QVERIFY2(Message(e).contains("SaveProp"), e.what());
        }
    }
}

void tst_SaveProp::iniFileName()
{
    QObject owner;
    TIniSaveProps sp(&owner);
#ifdef Q_OS_WIN
    // The extension of the program's name is replaced.
    QVERIFY(QCoreApplication::applicationFilePath().endsWith(".exe"));
    // Four characters are cut, the length of ".exe", before ".ini" is added.
    QCOMPARE(sp.GetIniFileName(), QCoreApplication::applicationFilePath().chopped(4) + ".ini");
#else
    // The user's configuration folder, unless a file lies beside the program (a portable copy).
    const QString beside = QCoreApplication::applicationFilePath() + ".ini";
    // A file left by an interrupted run would be taken for a portable copy and spoil the first
    // comparison.
    QFile::remove(beside);
    QCOMPARE(sp.GetIniFileName(),
             QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/"
                 + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".ini");
    {
        QFile portable(beside);
        QVERIFY(portable.open(QIODevice::WriteOnly));
    }
    // The same store now gives a different answer, so the name is worked out at each call while
    // FileName is empty. The file is removed again so that later runs start without it.
    QCOMPARE(sp.GetIniFileName(), beside);
    QVERIFY(QFile::remove(beside));
#endif
    // A name set explicitly is returned as it is and takes precedence over both folders.
    sp.FileName = "/somewhere/else.ini";
    QCOMPARE(sp.GetIniFileName(), QString("/somewhere/else.ini"));
}

namespace {
// Sets or clears the immutable flag, which holds against root too.
bool SetImmutable(const QString& Folder, bool On)
{
#ifdef __linux__
    // The flags belong to the folder's inode and are changed through a descriptor of the folder.
    // O_DIRECTORY makes the call fail if the path is something else.
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first because FS_IOC_SETFLAGS replaces the whole word. If the
    // reading fails, done is false and nothing is set, so the folder's other flags are not wiped.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = On ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
#else
    Q_UNUSED(Folder);
    Q_UNUSED(On);
    // Elsewhere nothing is attempted. The caller ignores the result and finds out by a trial write
    // whether the folder is really closed.
    return false;
#endif
}
} // namespace

// A program without settings in a folder it may write to: Windows keeps them beside it (a
// portable copy), other systems in the user's folder, and nothing is written beside it there.
void tst_SaveProp::newIniFileWhereTheSystemKeepsIt()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    // Left uncreated on purpose: where the user's folder is chosen, ChooseIniFile() has to create
    // it, with its parent, and the check of QDir(user) proves that it did.
    const QString user = dir.filePath("config/Tool");
    QVERIFY(QDir().mkpath(bin));
    const QString chosen = ChooseIniFile(bin + "/tool", user);
#ifdef Q_OS_WIN
    QCOMPARE(chosen, bin + "/tool.ini");
#else
    QCOMPARE(chosen, user + "/tool.ini");
    QVERIFY(QDir(user).exists());
#endif
    // Hidden entries are included, so a trial file left in the program's folder would be noticed
    // too.
    QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void tst_SaveProp::iniFileBesideAReadOnlyProgram()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString user = dir.filePath("config/Tool");
    QVERIFY(QDir().mkpath(bin));
    const QString beside = bin + "/tool.ini";
    const QByteArray shipped = "[dirs]\r\nhtml_dir=/shipped/\r\n";
    {
        QFile f(beside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(shipped);
    }
    // While the folder can be written, a file beside the program is used directly and no copy is
    // made for the user.
    QCOMPARE(ChooseIniFile(bin + "/tool", user), beside);
    QVERIFY(!QFileInfo::exists(user + "/tool.ini"));

    // Reading and entering the folder stay allowed. Only creating, renaming and removing files in
    // it is blocked.
    QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
#ifdef Q_OS_UNIX
    // Permissions do not hold root back, so the immutable flag is tried in addition.
    if (::geteuid() == 0)
        SetImmutable(bin, true);
#endif
    // Runs on each way out, including a failed check or a skip, and before the temporary folder is
    // removed, which could not be emptied otherwise. The flag has to be cleared first, since an
    // immutable folder refuses a change of permissions.
    auto restore = qScopeGuard([&] {
        SetImmutable(bin, false);
        QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Tests by doing: if a file can still be created, the folder is not read-only for this user,
    // and the checks below would prove nothing.
    if (QFile probe(bin + "/probe"); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("this machine cannot make a folder read-only for this user");
    }
    const QString own = user + "/tool.ini";
    // The same call now answers differently: the user gets a file of their own, which begins as a
    // copy of the one beside the program.
    QCOMPARE(ChooseIniFile(bin + "/tool", user), own);
    QFile copied(own);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), shipped);
    copied.close();
    // Once the user has a file of their own, it is kept.
    QVERIFY(copied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Differs from the shipped text, so a second copy made by the next call would overwrite it and
    // be detected.
    copied.write("[dirs]\r\nhtml_dir=/own/\r\n");
    copied.close();
    QCOMPARE(ChooseIniFile(bin + "/tool", user), own);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("[dirs]\r\nhtml_dir=/own/\r\n"));
    QCOMPARE(QDir(bin).entryList(QDir::Files), QStringList{"tool.ini"});
}

// A handler that clears its own event must not destroy the function that runs it.
void tst_SaveProp::handlersMayClearTheirOwnEvent()
{
    QTemporaryDir dir;
    QObject owner;
    owner.setObjectName("o");
    auto* sp = new TIniSaveProps(&owner);
    sp->FileName = dir.filePath("s.ini");
    QStringList calls;
    // Captured by value, so the string is part of the function object stored in the event. The
    // handlers use it after clearing the event; that works only if the running function outlives
    // the assignment.
    const QString captured(64, QLatin1Char('c'));
    sp->OnAfterLoad = [sp, &calls, captured](QObject*) {
        sp->OnAfterLoad = nullptr;
        calls << captured + "load";
    };
    sp->OnAfterSave = [sp, &calls, captured](QObject*) {
        sp->OnAfterSave = nullptr;
        calls << captured + "save";
        // Still inside the save, so the value is flushed with it even though the event has just
        // been cleared.
        sp->WriteStr("s", "k", captured);
    };
    sp->Load();
    sp->Save();
    QCOMPARE(calls, (QStringList{captured + "load", captured + "save"}));
    QCOMPARE(TMemIniFile(sp->FileName).ReadString("s", "k"), captured.toLatin1());
}

void tst_SaveProp::unchangedValuesKeepTheirText_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("setTo"); // -1: left as loaded
    QTest::addColumn<QByteArray>("saved");
    // "10 " reads as 0 because of the blank at the end. The property still holds that 0 at the
    // save, so the stored text stays and is not replaced by "0".
    QTest::newRow("broken, unchanged") << QByteArray("10 ") << 0 << -1 << QByteArray("10 ");
    QTest::newRow("hex, unchanged") << QByteArray("$0A") << 10 << -1 << QByteArray("$0A");
    QTest::newRow("broken, then changed") << QByteArray("ten") << 0 << 5 << QByteArray("5");
    // The decision rests on the value alone: assigning 0 when 0 was loaded counts as no change,
    // and "ten" stays in the file.
    QTest::newRow("changed back to what was read") << QByteArray("ten") << 0 << 0 << QByteArray("ten");
}

void tst_SaveProp::unchangedValuesKeepTheirText()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, loaded);
    QFETCH(int, setTo);
    QFETCH(QByteArray, saved);
    TIniSaveProps* sp = FStore;
    {
        QFile f(sp->FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[History]\r\nCount=" + stored + "\r\n");
    }
    TTarget t("t");
    t.Tag = 10;
    sp->Props().Add(&t, "Tag", "History", "Count");
    sp->Load();
    QCOMPARE(t.Tag, loaded);
    if (setTo >= 0)
        t.Tag = setTo;
    // The save compares the property with the value the load gave it. If they are equal the stored
    // text is kept, otherwise the new value is written.
    sp->Save();
    QCOMPARE(TMemIniFile(sp->FileName).ReadString("History", "Count"), saved);
}

// Whatever a load, a save or a single read raises, the store is closed again afterwards.
void tst_SaveProp::failuresLeaveTheStoreClosed()
{
    TIniSaveProps* sp = FStore;
    TStrings memo;
    TTarget t("memo");
    t.Lines = &memo;
    sp->Props().Add(&t, "Lines");
    {
        QFile f(sp->FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The string has no closing quote and the list no closing bracket, so the load fails while
        // it reads the object, with the store already open.
        f.write("[memo]\nLines0=  Obj.Strings = ('unclosed\n");
    }
    QVERIFY_THROWS_EXCEPTION(EComponentError, sp->Load());
    QCOMPARE(sp->OpenCount(), 0);
    QVERIFY(!sp->Loading());

    sp->OnAfterSave = [](QObject*) { throw EComponentError("stop"); };
    QVERIFY_THROWS_EXCEPTION(EComponentError, sp->Save());
    QCOMPARE(sp->OpenCount(), 0);
    QVERIFY(!sp->Saving());

    // A file that cannot be read: the opening itself raises.
    QVERIFY(QFile::remove(sp->FileName));
    // A folder takes the place of the file, so the path exists but cannot be opened for reading.
    // The file is removed first, because mkpath() fails where a file has that name.
    QVERIFY(QDir().mkpath(sp->FileName));
    QVERIFY_THROWS_EXCEPTION(EComponentError, sp->ReadStr("memo", "Lines0"));
    // An opening that fails must not be counted. A count left at 1 would make later calls believe
    // that the store is open.
    QCOMPARE(sp->OpenCount(), 0);
}

// Supplies main() and the application object, which has to exist before the first QWidget. The moc
// output is included below because the Q_OBJECT classes are defined in this source, two of them in
// an unnamed namespace that no other source can see.
QTEST_MAIN(tst_SaveProp)
#include "tst_SaveProp.moc"
