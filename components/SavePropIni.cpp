/*
 * Keeps the properties in an ini file, held as a copy in memory while the store is open. BeginRead
 * and BeginWrite raise one shared count and load the copy at the first opening; the last close
 * drops it, and EndWrite updates the file first. Single reads and writes open the store
 * themselves, while the object and find calls need it open already. An object is stored as the
 * lines of its text form under numbered keys.
 */
#include "components/SaveProp.h"
#include "components/SavePropShared.h"

#include "platform/system/ComponentError.h"
#include "platform/widgets/Dialogs.h"
#include "platform/store/MemIniFile.h"
#include "platform/store/ObjectText.h"
#include "platform/system/SettingsPlace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace verandel {

using namespace save_props;

namespace {

int ParseOrdText(const QByteArray& Raw)
{
    QString s = Text(Raw);
    if (s.size() > 2 && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X"))))
        s = QLatin1Char('$') + s.mid(2);
    int value = 0;
    return TryParseStoreInt(s, value) ? value : 0;
}

QByteArray FloatText(double Value)
{
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is stored as 0.3. QString::number writes a
    // point in every locale, so the locale's own sign is put in here and taken out again by
    // ParseFloatText.
    QString s = QString::number(Value, 'g', 15);
    const QString sep = QLocale().decimalPoint();
    if (sep != QLatin1String("."))
        s.replace(QLatin1Char('.'), sep);
    return Bytes(s);
}

double ParseFloatText(const QByteArray& Raw)
{
    QString s = Text(Raw).trimmed();
    if (s.isEmpty())
        return 0.0;
    const QString sep = QLocale().decimalPoint();
    if (sep != QLatin1String("."))
        s.replace(sep, QLatin1String("."));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

// Value is changed only on success. Leading spaces and tabs are skipped but trailing ones fail,
// and a sign is taken only before decimal digits.
bool TryParseStoreInt(const QString& Text, int& Value)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n && (Text[i] == QLatin1Char(' ') || Text[i] == QLatin1Char('\t')))
        ++i;
    const QStringView rest = QStringView(Text).mid(i);
    qsizetype hexStart = -1;
    if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X")))
        hexStart = i + 2;
    else if (rest.startsWith(QLatin1Char('$')) || rest.startsWith(QLatin1Char('x'))
             || rest.startsWith(QLatin1Char('X')))
        hexStart = i + 1;
    if (hexStart >= 0) {
        const qsizetype digits = n - hexStart;
        if (digits < 1 || digits > 8)
            return false;
        quint32 v = 0;
        for (qsizetype k = hexStart; k < n; ++k) {
            const char16_t c = Text[k].unicode();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = (v << 4) | quint32(d);
        }
        // Eight digits fill all 32 bits, and the top bit becomes the sign: $FFFFFFFF gives -1.
        Value = static_cast<qint32>(v);
        return true;
    }
    bool negative = false;
    if (i < n && (Text[i] == QLatin1Char('-') || Text[i] == QLatin1Char('+'))) {
        negative = Text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = Text[i].unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // One more than INT32_MAX is let through here so that -2147483648 can be read; without the
        // minus the range check below refuses it. Stopping here also keeps v from overflowing on
        // long input.
        if (v > qint64(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    Value = int(v);
    return true;
}

// ---------------------------------------------------------------- TIniSaveProps

TIniSaveProps::TIniSaveProps(QObject* Owner) : TCustomSaveProps(Owner) { }

TIniSaveProps::~TIniSaveProps()
{
    FIniFile.reset();
}

QString ChooseIniFile(const QString& ProgramFile, const QString& UserFolder)
{
    const QFileInfo program(ProgramFile);
    const QString suffix = program.suffix();
    // The suffix and its dot are cut: editor.exe loses 4 characters and gives editor.ini, while a
    // name without a suffix just gets .ini added.
    const QString base = suffix.isEmpty() ? program.fileName() : program.fileName().chopped(suffix.size() + 1);
    const QString name = base + QStringLiteral(".ini");
    const QString beside = QDir(program.absolutePath()).filePath(name);
    const QFileInfo besideInfo(beside);
    // A file already beside the program (a portable copy) is used where it can be written; a
    // new one goes there only where the system keeps settings beside programs. A probe file
    // answers for every system, whatever its permission model says; the save renames a new file
    // over the old one, so the folder must take new files.
    if (besideInfo.exists() ? besideInfo.isWritable() : NewSettingsBesideProgram) {
        QTemporaryFile probe(QDir(program.absolutePath()).filePath(QStringLiteral("probe-XXXXXX")));
        if (probe.open())
            return beside;
    }
    QDir().mkpath(UserFolder);
    const QString own = QDir(UserFolder).filePath(name);
    // The user's own file starts from the settings that came with the program.
    if (!QFileInfo::exists(own) && besideInfo.isFile())
        QFile::copy(beside, own);
    // The copy above is made only while the user has no file of their own, and the path is
    // returned even if copying fails.
    return own;
}

QString TIniSaveProps::GetIniFileName() const
{
    if (!FileName.isEmpty())
        return FileName;
    return ChooseIniFile(QCoreApplication::applicationFilePath(),
                         QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void TIniSaveProps::RequireOpen(const char* Operation) const
{
    if (!FIniFile)
        throw EComponentError(std::string("SaveProp: ") + Operation
                              + " needs an open store (call it inside Load or Save)");
}

void TIniSaveProps::BeginRead()
{
    // A copy already in memory is used as it is. The count goes up only after the copy exists, so
    // an exception while creating it leaves the count unchanged.
    if (!FIniFile)
        FIniFile = std::make_unique<TMemIniFile>(GetIniFileName());
    ++FOpenCount;
}

void TIniSaveProps::BeginWrite()
{
    BeginRead();
}

void TIniSaveProps::EndRead()
{
    --FOpenCount;
    if (FOpenCount <= 0 && FIniFile)
        FIniFile.reset();
}

void TIniSaveProps::EndWrite()
{
    // Lowered first, so a failed update still leaves the count balanced for the next opening.
    --FOpenCount;
    if (FOpenCount <= 0 && FIniFile) {
        FIniFile->UpdateFile(); // on failure the copy stays for the next opening
        FIniFile.reset();
    }
}

// Inside Save this only joins the opening already there, and the file is updated at the outermost
// close. A lone WriteOrd call opens, writes and updates the file by itself.
template <class F>
void TIniSaveProps::Writing(F&& Body)
{
    TWriting writing(*this);
    Body();
    writing.Close();
}

bool TIniSaveProps::ValueExists(const QString& Section, const QString& Key)
{
    const TReading reading(*this);
    return FIniFile->ValueExists(Bytes(Section), Bytes(Key));
}

int TIniSaveProps::ReadOrd(const QString& Section, const QString& Key)
{
    const TReading reading(*this);
    return ParseOrdText(FIniFile->ReadString(Bytes(Section), Bytes(Key)));
}

QString TIniSaveProps::ReadStr(const QString& Section, const QString& Key)
{
    const TReading reading(*this);
    return Text(FIniFile->ReadString(Bytes(Section), Bytes(Key)));
}

double TIniSaveProps::ReadFloat(const QString& Section, const QString& Key)
{
    const TReading reading(*this);
    return ParseFloatText(FIniFile->ReadString(Bytes(Section), Bytes(Key)));
}

void TIniSaveProps::WriteOrd(const QString& Section, const QString& Key, int Value)
{
    // Checked before the store is opened, so a refused write touches nothing.
    CheckDuplicate(Section, Key);
    Writing([&] { FIniFile->WriteString(Bytes(Section), Bytes(Key), QByteArray::number(Value)); });
}

void TIniSaveProps::WriteStr(const QString& Section, const QString& Key, const QString& Value)
{
    CheckDuplicate(Section, Key);
    Writing([&] { FIniFile->WriteString(Bytes(Section), Bytes(Key), Bytes(Value)); });
}

void TIniSaveProps::WriteFloat(const QString& Section, const QString& Key, double Value)
{
    CheckDuplicate(Section, Key);
    Writing([&] { FIniFile->WriteString(Bytes(Section), Bytes(Key), FloatText(Value)); });
}

void TIniSaveProps::WriteObject(const QString& Section, const QString& Key, QObject* Obj)
{
    RequireOpen("WriteObject");
    if (!Obj)
        return;
    QList<QByteArray> lines = ObjectToStream(Obj).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The first and last lines are the object header and its end, which ReadObject puts back. What
    // remains goes under numbered keys: Font0, Font1 and so on for the key Font.
    if (lines.size() >= 2) {
        lines.removeFirst();
        lines.removeLast();
    }
    const QByteArray sec = Bytes(Section);
    const QByteArray base = Bytes(Key);
    for (qsizetype i = 0; i < lines.size(); ++i)
        FIniFile->WriteString(sec, base + QByteArray::number(i), lines[i]);
}

void TIniSaveProps::ReadObject(const QString& Section, const QString& Key, QObject* Obj)
{
    RequireOpen("ReadObject");
    if (!Obj)
        return;
    const QByteArray sec = Bytes(Section);
    const QByteArray base = Bytes(Key);
    const QList<QByteArray> all = FIniFile->ReadSectionLines(sec);
    const QList<QByteArray> values = FIniFile->ReadSectionValues(sec);
    QList<QByteArray> lines;
    // Lines are taken in section order; the number in the name plays no part.
    for (qsizetype i = 0; i < all.size(); ++i)
        if (TMemIniFile::LineName(all[i]).startsWith(base))
            lines.append(values[i]);
    if (lines.isEmpty())
        return;
    // Rebuilds the frame that WriteObject cut off. The lines are turned from the store's encoding
    // into UTF-8, which is what StreamToObject decodes.
    QByteArray text = "object TStreamingDummy\n";
    for (const QByteArray& line : lines)
        text += Text(line).toUtf8() + '\n';
    text += "end\n";
    StreamToObject(Obj, text);
}

void TIniSaveProps::FindValues(const QString& Section)
{
    RequireOpen("FindValues");
    // Its bytes stay as read while the handlers change the store.
    const TMemIniFile::TSectionValues found = FIniFile->SectionValues(Bytes(Section));
    bool keepGoing = true;
    for (qsizetype i = 0; i < found.Count(); ++i) {
        if (found.Name(i).isEmpty() || found.Value(i).isEmpty())
            continue;
        const QString name = DecodeSettingsText(found.Name(i));
        const QString value = DecodeSettingsText(found.Value(i));
        // 0X1F is lowered to 0x1f, then becomes $1f and reaches the handler as 31. Text that is no
        // number goes on to the string handler, as does all text when no ordinal handler is set.
        if (OnFindOrdValue) {
            QString s = value.toLower();
            if (s.startsWith(QLatin1String("0x")))
                s = QLatin1Char('$') + s.mid(2);
            int number = 0;
            if (TryParseStoreInt(s, number)) {
                Fire(OnFindOrdValue, this, Section, name, number, keepGoing);
                if (!keepGoing)
                    break;
                continue;
            }
        }
        Fire(OnFindStrValue, this, Section, name, value, keepGoing);
        if (!keepGoing)
            break;
    }
}

void TIniSaveProps::Save()
{
    // The base Save tests this too, but by then the object sections would have been cleared.
    if (FLoading)
        return;
    Writing([&] {
        // An object that now has fewer lines would leave old ones behind, so its section is
        // emptied first. This is done for all valid object bindings before anything is written,
        // since a section can be shared and a later clearing would wipe new values. The whole
        // section goes, keys without a binding included.
        for (int i = 0; i < Props().Count(); ++i) {
            TProp* p = Props().Items(i);
            QString section, key;
            if (p->ValueKind() != vkObject || !p->GetSectionKey(section, key))
                continue;
            FIniFile->ClearSection(Bytes(section));
        }
        // Opens a second level; its close leaves the count above zero, so clearing and writing
        // reach the file in a single update.
        TCustomSaveProps::Save();
    });
}

// ---------------------------------------------------------------- streaming

QByteArray ObjectToStream(QObject* Obj)
{
    // The object hangs on a temporary dummy, which supplies the outer header and end that
    // WriteObject strips.
    TStreamingDummy dummy;
    dummy.Obj = Obj;
    return ObjectToText(&dummy).join(QLatin1Char('\n')).toUtf8() + '\n';
}

void StreamToObject(QObject* Obj, const QByteArray& Stream)
{
    TStreamingDummy dummy;
    dummy.Obj = Obj;
    // The text ends in a newline, so split gives an empty last entry, which is dropped before
    // parsing.
    QStringList lines = QString::fromUtf8(Stream).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TextToObject(lines, &dummy);
}

} // namespace verandel
