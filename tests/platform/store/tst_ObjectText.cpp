/*
 * Pins down the text form that ObjectToText makes from an object's properties and that
 * TextToObject reads back into an object that already exists. One test compares the exact lines,
 * one sends awkward values out and back, one reads looser spellings than the writer's, and a table
 * of broken texts checks the line number named in the error. TSample supplies properties of many
 * value kinds, and TLeaf is the object behind its pointer property.
 */
#include "platform/store/ObjectText.h"

#include <QTest>

using verandel::EObjectTextError;
using verandel::ObjectToText;
using verandel::TextToObject;

namespace {

// Its property travels under the owner's dotted name, as in "Leaf.Depth = 9", and is read into a
// leaf that the owner already points to.
class TLeaf : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Depth MEMBER Depth)
public:
    int Depth = 0;
};

// The expected list in writesTheTextForm follows the order of the Q_PROPERTY lines, so moving or
// adding a stored property changes that list too.
class TSample : public QObject {
    Q_OBJECT
public:
    // Numbered 0 to 2 without gaps; the reject table relies on 3 being the first number past the
    // end.
    enum TShape { shNone, shCircle, shSquare };
    Q_ENUM(TShape)
    enum TOption { opBold = 1, opItalic = 2, opUnder = 4 };
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)
private:
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(uint Mask MEMBER Mask)
    Q_PROPERTY(short Small MEMBER Small)
    Q_PROPERTY(TShape Shape MEMBER Shape)
    Q_PROPERTY(TOptions Options READ GetOptions WRITE SetOptions)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(float Scale MEMBER Scale)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QChar Mark MEMBER Mark)
    Q_PROPERTY(QStringList Strings MEMBER Strings)
    Q_PROPERTY(QObject* Leaf MEMBER Leaf)
    Q_PROPERTY(int Computed READ Computed) // read-only: not stored
    Q_PROPERTY(int Hidden MEMBER Hidden DESIGNABLE false) // not designable: not stored
    Q_PROPERTY(QRect Area MEMBER Area) // no text form: left out
public:
    int Computed() const { return 7; }
    TOptions GetOptions() const { return Options; }
    void SetOptions(TOptions Value) { Options = Value; }
    bool Active = false;
    int Count = 0;
    uint Mask = 0;
    short Small = 0;
    TShape Shape = shNone;
    TOptions Options;
    double Ratio = 0;
    float Scale = 0;
    QString Caption;
    QChar Mark;
    QStringList Strings;
    // While this is null, the written text has no Leaf line, and reading "Leaf.Depth" is an error.
    QObject* Leaf = nullptr;
    int Hidden = 0;
    QRect Area;
};
// Without these operators opBold | opUnder would be a plain int, which does not convert implicitly
// to TOptions.
Q_DECLARE_OPERATORS_FOR_FLAGS(TSample::TOptions)

} // namespace

class tst_ObjectText : public QObject {
    Q_OBJECT
private slots:
    void writesTheTextForm();
    void roundTrip();
    void readsWhatAPersonMightWrite();
    void rejectsBadText_data();
    void rejectsBadText();
};

void tst_ObjectText::writesTheTextForm()
{
    TSample s;
    s.Count = -3;
    s.Shape = TSample::shSquare;
    // The value is 1 | 4 = 5, and the text names the two options instead of giving the number.
    s.Options = TSample::opBold | TSample::opUnder;
    s.Ratio = 1.5;
    // The quote is doubled inside the string, and あ (U+3042, decimal 12354) leaves the quotes as
    // #12354.
    s.Caption = QString::fromUtf8("it's あ");
    s.Strings = {"first line", "second line"};
    s.Hidden = 5;
    const QStringList text = ObjectToText(&s);
    const QStringList expected{
        "object TSample",
        "  Active = False",
        "  Count = -3",
        "  Mask = 0",
        "  Small = 0",
        "  Shape = shSquare",
        "  Options = [opBold, opUnder]",
        "  Ratio = 1.5",
        "  Scale = 0",
        "  Caption = 'it''s '#12354",
        "  Mark = #0",
        "  Strings = (",
        "    'first line'",
        "    'second line')",
        "end",
    };
    // Comparing the whole list also proves what is absent: no line for Leaf, Computed, Hidden or
    // Area. Fields still at their defaults, such as Mask, do get one.
    QCOMPARE(text, expected);
}

void tst_ObjectText::roundTrip()
{
    TSample a;
    TLeaf leafA;
    a.Active = true;
    // The digits of INT_MIN, 2147483648, do not fit an int until the minus sign is applied.
    a.Count = INT_MIN;
    a.Mask = 0xFFFFFFFFu;
    a.Small = -32768;
    a.Shape = TSample::shCircle;
    a.Options = TSample::opItalic;
    a.Ratio = 0.1 + 0.2;
    a.Scale = -2.5e-8f;
    // Mixes quotes, control characters, a surrogate pair and characters that have a meaning in the
    // text form itself.
    a.Caption = QString::fromUtf8("''\r\n\t😀 tab ; = [x]");
    a.Mark = QChar(0x30A2);
    a.Strings = {"", "'", QString::fromUtf8("ｶﾅ and 漢字"), " lead", "trail "};
    a.Leaf = &leafA;
    leafA.Depth = 42;

    TSample b;
    TLeaf leafB;
    // The leaves are separate objects, so 42 in leafB shows that the value went through the text
    // and not the pointer.
    b.Leaf = &leafB;
    // Starts from other values so that reading has to replace them: merging the options would give
    // 5 | 2 = 7, and appending would leave "old" in the list.
    b.Options = TSample::opBold | TSample::opUnder;
    b.Strings = {"old"};
    const QStringList text = ObjectToText(&a);
    for (const QString& line : text)
        for (QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, qPrintable(line));
    TextToObject(text, &b);
    QCOMPARE(b.Active, a.Active);
    QCOMPARE(b.Count, a.Count);
    QCOMPARE(b.Mask, a.Mask);
    QCOMPARE(b.Small, a.Small);
    QCOMPARE(b.Shape, a.Shape);
    QCOMPARE(b.Options, a.Options);
    QCOMPARE(b.Ratio, a.Ratio);
    QCOMPARE(b.Scale, a.Scale);
    QCOMPARE(b.Caption, a.Caption);
    QCOMPARE(b.Mark, a.Mark);
    QCOMPARE(b.Strings, a.Strings);
    QCOMPARE(leafB.Depth, 42);

    // Empty values come back empty.
    TSample empty;
    b.Options = {};
    b.Strings = {};
    b.Caption.clear();
    // Must be null as well, since the target's Leaf is null and a Leaf.Depth line would be
    // rejected.
    b.Leaf = nullptr;
    TextToObject(ObjectToText(&b), &empty);
    QCOMPARE(empty.Options, TSample::TOptions());
    QVERIFY(empty.Strings.isEmpty());
    // Matches a whole list entry, so an empty list has to open and close on one line.
    QVERIFY(ObjectToText(&b).contains("  Strings = ()"));
}

void tst_ObjectText::readsWhatAPersonMightWrite()
{
    TSample s;
    TLeaf leaf;
    s.Leaf = &leaf;
    // Shape appears twice, and the later line wins: SHCIRCLE shows that case is ignored, then 2
    // gives shSquare. The list closes on the line of its items, which need no line break between
    // them.
    TextToObject({"object TSample", "  caption = 'joined' +", "    ' over lines'", "  Count = $1F",
                  "  Shape = SHCIRCLE", "  Shape = 2", "  Options = []", "  Leaf.Depth = 9", "  Strings = (",
                  "  'a' 'b')", "end"},
                 &s);
    QCOMPARE(s.Caption, QString("joined over lines"));
    // The $ marks hexadecimal: 1 * 16 + 15 = 31.
    QCOMPARE(s.Count, 31);
    QCOMPARE(s.Shape, TSample::shSquare);
    QCOMPARE(s.Strings, QStringList({"a", "b"}));
    QCOMPARE(leaf.Depth, 9);
}

void tst_ObjectText::rejectsBadText_data()
{
    QTest::addColumn<QStringList>("text");
    // Counted from 1, with the "object" line as the first.
    QTest::addColumn<int>("line");
    QTest::newRow("no frame") << QStringList{"  Count = 1"} << 1;
    QTest::newRow("other class") << QStringList{"object TOther", "end"} << 1;
    QTest::newRow("no such property") << QStringList{"object TSample", "  Count = 1", "  Nothing = 1", "end"} << 3;
    QTest::newRow("read-only property") << QStringList{"object TSample", "  Computed = 1", "end"} << 2;
    QTest::newRow("missing =") << QStringList{"object TSample", "  Count 1", "end"} << 2;
    QTest::newRow("wrong type") << QStringList{"object TSample", "  Active = 'yes'", "end"} << 2;
    QTest::newRow("unknown enum") << QStringList{"object TSample", "  Shape = shOval", "end"} << 2;
    // Found by fuzzing: a number that is none of the values was stored into the enumeration.
    QTest::newRow("enum number out of range") << QStringList{"object TSample", "  Shape = 5", "end"} << 2;
    QTest::newRow("enum number just past") << QStringList{"object TSample", "  Count = 1", "  Shape = 3", "end"} << 3;
    QTest::newRow("enum number negative") << QStringList{"object TSample", "  Shape = -1", "end"} << 2;
    QTest::newRow("unterminated string") << QStringList{"object TSample", "  Caption = 'abc", "end"} << 2;
    // Reported at "end", where the list should have gone on, and not at the line that opened it.
    QTest::newRow("open list") << QStringList{"object TSample", "  Strings = (", "    'a'", "end"} << 4;
    QTest::newRow("empty leaf") << QStringList{"object TSample", "  Leaf.Depth = 1", "end"} << 2;
    // There is no line to blame for a missing "end", so the last one present is named.
    QTest::newRow("no end") << QStringList{"object TSample", "  Count = 1"} << 2;
    QTest::newRow("stray character") << QStringList{"object TSample", "  Count = 1 @", "end"} << 2;
}

void tst_ObjectText::rejectsBadText()
{
    QFETCH(QStringList, text);
    QFETCH(int, line);
    TSample s;
    try {
        TextToObject(text, &s);
        // Returns from the test at once, so a text that is accepted by mistake fails its row.
        QFAIL("no exception");
    } catch (const EObjectTextError& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains(QString("line %1:").arg(line)), e.what());
    }
}

QTEST_MAIN(tst_ObjectText)
#include "tst_ObjectText.moc"
