/*
 * Loads arbitrary bytes into an in-memory settings store, then checks that its written text
 * survives a second load with the same sections. It next walks the names of each section, writing,
 * reading back and deleting a value, so the text comparison has to come before these edits.
 */
#include "tests/support/FuzzCheck.h"
#include "platform/store/MemIniFile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace verandel;

// Input: the bytes of a settings file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArray Text(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TMemIniFile Ini{QString()};
    Ini.SetText(Text);

    // What the store writes, it reads back unchanged.
    const QByteArray Written = Ini.Text();
    TMemIniFile Again{QString()};
    Again.SetText(Written);
    // The comparison is with Written, not the input, so the first load may normalise a file but
    // the second may not.
    FUZZ_CHECK(Again.Text() == Written);
    FUZZ_CHECK(Again.SectionNames() == Ini.SectionNames());

    for (const QByteArray& Section : Ini.SectionNames()) {
        const QList<QByteArray> Names = Ini.ReadSection(Section);
        for (const QByteArray& Name : Names) {
            FUZZ_CHECK(Ini.ValueExists(Section, Name));
            (void)Ini.ReadString(Section, Name);
        }
        FUZZ_CHECK(Names.size() <= Ini.ReadSectionLines(Section).size());
        // A written value is the one read back, whatever names the file holds.
        if (!Names.isEmpty()) {
            const QByteArray Value = Section + "|value";
            // If the last name repeats an earlier one, the read must still find the new value.
            const QByteArray Name = Names.last();
            if (!Value.contains('\r') && !Value.contains('\n')) {
                Ini.WriteString(Section, Name, Value);
                FUZZ_CHECK(Ini.ReadString(Section, Name) == Value);
                Ini.DeleteKey(Section, Name);
            }
        }
    }
    Ini.WriteString("Fuzz", "Key", "Value");
    // The key is written as "Key" and read as "key": lookup has to ignore letter case.
    FUZZ_CHECK(Ini.ReadString("Fuzz", "key") == "Value");
    return 0;
}
