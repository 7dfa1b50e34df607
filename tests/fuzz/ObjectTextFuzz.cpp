/*
 * Parses arbitrary object text into a QObject, writes that object out, reads the result into a
 * fresh object and writes it again; the two written texts must be equal. The classes here supply
 * the properties that the text code sets and reads, including a nested object and a null one. Text
 * refused on the first read ends the run, while refusal of the writer's own text is a failure.
 */
#include "tests/support/FuzzCheck.h"
#include "platform/store/ObjectText.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace verandel;

namespace {

// Stands for a form's component: one stored property of each kind the text form knows.
class TFuzzPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QStringList Items MEMBER Items)

public:
    int Count = 0;
    QString Caption;
    QStringList Items;
};

class TFuzzRoot : public QObject {
    Q_OBJECT
public:
    enum TAlign { alNone, alTop, alBottom, alClient };
    Q_ENUM(TAlign)
    enum TStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4 };
    // The values are single bits, so a set is their sum: bold with underline is 1 + 4 = 5.
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)

private:
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(uint Color MEMBER Color)
    Q_PROPERTY(short Tag MEMBER Tag)
    Q_PROPERTY(qlonglong Big MEMBER Big)
    Q_PROPERTY(qulonglong Huge MEMBER Huge)
    Q_PROPERTY(QChar PasswordChar MEMBER PasswordChar)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(TAlign Align MEMBER Align)
    Q_PROPERTY(TStyles Style READ GetStyle WRITE SetStyle)
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(QObject* Part MEMBER Part)
    Q_PROPERTY(QObject* Missing MEMBER Missing)

public:
    // Part points into the same object, so nothing is allocated or freed, and Root and Copy never
    // share a nested part.
    TFuzzRoot() { Part = &OwnPart; }
    TStyles GetStyle() const { return Style; }
    void SetStyle(TStyles Value) { Style = Value; }

    bool Visible = true;
    int Width = 0;
    uint Color = 0;
    short Tag = 0;
    qlonglong Big = 0;
    qulonglong Huge = 0;
    QChar PasswordChar;
    double Ratio = 0;
    TAlign Align = alNone;
    TStyles Style;
    QString Text;
    QStringList Lines;
    QObject* Part = nullptr;
    // Starts as null to cover an object property with nothing behind it.
    QObject* Missing = nullptr;
    TFuzzPart OwnPart;
};

} // namespace

// Input: object text as stored (UTF-8, one property a line).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // Invalid UTF-8 becomes replacement characters. Empty input still gives one empty line, and a
    // carriage return before the newline stays in its line.
    QStringList Lines =
        QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size)).split(QLatin1Char('\n'));
    TFuzzRoot Root;
    try {
        TextToObject(Lines, &Root);
    } catch (const EObjectTextError&) {
        return 0;
    }
    // Whatever the reader accepted, the writer writes in a form the reader takes back whole.
    const QStringList Written = ObjectToText(&Root);
    // Copy starts from the defaults, so a changed value that the writer dropped would be missing
    // from the second text.
    TFuzzRoot Copy;
    try {
        TextToObject(Written, &Copy);
    } catch (const EObjectTextError& E) {
        std::fprintf(stderr, "%s\n", E.what());
        // A negated string literal is always false, so reaching this line fails the check.
        FUZZ_CHECK(!"written text does not read back");
    }
    FUZZ_CHECK(ObjectToText(&Copy) == Written);
    return 0;
}

#include "ObjectTextFuzz.moc"
