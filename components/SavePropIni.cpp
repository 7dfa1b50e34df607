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

int ParseOrdText(const QByteArray& raw)
{
    QString s = Text(raw);
    if (s.size() > 2 && (s.startsWith(QLatin1String("0x")) || s.startsWith(QLatin1String("0X"))))
        s = QLatin1Char('$') + s.mid(2);
    int value = 0;
    return TryParseStoreInt(s, value) ? value : 0;
}

QByteArray FloatText(double value)
{
    QString s = QString::number(value, 'g', 15);
    const QString sep = QLocale().decimalPoint();
    if (sep != QLatin1String("."))
        s.replace(QLatin1Char('.'), sep);
    return Bytes(s);
}

double ParseFloatText(const QByteArray& raw)
{
    QString s = Text(raw).trimmed();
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

bool TryParseStoreInt(const QString& text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const QStringView rest = QStringView(text).mid(i);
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
            const char16_t c = text[k].unicode();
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
        value = static_cast<qint32>(v);
        return true;
    }
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > qint64(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = int(v);
    return true;
}

// ---------------------------------------------------------------- TIniSaveProps

TIniSaveProps::TIniSaveProps(QObject* owner) : TCustomSaveProps(owner) { }

TIniSaveProps::~TIniSaveProps()
{
    FIniFile.reset();
}

QString ChooseIniFile(const QString& programFile, const QString& userFolder)
{
    const QFileInfo program(programFile);
    const QString suffix = program.suffix();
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
    QDir().mkpath(userFolder);
    const QString own = QDir(userFolder).filePath(name);
    // The user's own file starts from the settings that came with the program.
    if (!QFileInfo::exists(own) && besideInfo.isFile())
        QFile::copy(beside, own);
    return own;
}

QString TIniSaveProps::GetIniFileName() const
{
    if (!FileName.isEmpty())
        return FileName;
    return ChooseIniFile(QCoreApplication::applicationFilePath(),
                         QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void TIniSaveProps::RequireOpen(const char* operation) const
{
    if (!FIniFile)
        throw EComponentError(std::string("SaveProp: ") + operation
                              + " needs an open store (call it inside Load or Save)");
}

void TIniSaveProps::BeginRead()
{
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
    --FOpenCount;
    if (FOpenCount <= 0 && FIniFile) {
        FIniFile->UpdateFile(); // on failure the copy stays for the next opening
        FIniFile.reset();
    }
}

template <class F>
void TIniSaveProps::Writing(F&& body)
{
    TWriting writing(*this);
    body();
    writing.Close();
}

bool TIniSaveProps::ValueExists(const QString& section, const QString& key)
{
    const TReading reading(*this);
    return FIniFile->ValueExists(Bytes(section), Bytes(key));
}

int TIniSaveProps::ReadOrd(const QString& section, const QString& key)
{
    const TReading reading(*this);
    return ParseOrdText(FIniFile->ReadString(Bytes(section), Bytes(key)));
}

QString TIniSaveProps::ReadStr(const QString& section, const QString& key)
{
    const TReading reading(*this);
    return Text(FIniFile->ReadString(Bytes(section), Bytes(key)));
}

double TIniSaveProps::ReadFloat(const QString& section, const QString& key)
{
    const TReading reading(*this);
    return ParseFloatText(FIniFile->ReadString(Bytes(section), Bytes(key)));
}

void TIniSaveProps::WriteOrd(const QString& section, const QString& key, int value)
{
    CheckDuplicate(section, key);
    Writing([&] { FIniFile->WriteString(Bytes(section), Bytes(key), QByteArray::number(value)); });
}

void TIniSaveProps::WriteStr(const QString& section, const QString& key, const QString& value)
{
    CheckDuplicate(section, key);
    Writing([&] { FIniFile->WriteString(Bytes(section), Bytes(key), Bytes(value)); });
}

void TIniSaveProps::WriteFloat(const QString& section, const QString& key, double value)
{
    CheckDuplicate(section, key);
    Writing([&] { FIniFile->WriteString(Bytes(section), Bytes(key), FloatText(value)); });
}

void TIniSaveProps::WriteObject(const QString& section, const QString& key, QObject* obj)
{
    RequireOpen("WriteObject");
    if (!obj)
        return;
    QList<QByteArray> lines = ObjectToStream(obj).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() >= 2) {
        lines.removeFirst();
        lines.removeLast();
    }
    const QByteArray sec = Bytes(section);
    const QByteArray base = Bytes(key);
    for (qsizetype i = 0; i < lines.size(); ++i)
        FIniFile->WriteString(sec, base + QByteArray::number(i), lines[i]);
}

void TIniSaveProps::ReadObject(const QString& section, const QString& key, QObject* obj)
{
    RequireOpen("ReadObject");
    if (!obj)
        return;
    const QByteArray sec = Bytes(section);
    const QByteArray base = Bytes(key);
    const QList<QByteArray> all = FIniFile->ReadSectionLines(sec);
    const QList<QByteArray> values = FIniFile->ReadSectionValues(sec);
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (TMemIniFile::LineName(all[i]).startsWith(base))
            lines.append(values[i]);
    if (lines.isEmpty())
        return;
    QByteArray text = "object TStreamingDummy\n";
    for (const QByteArray& line : lines)
        text += Text(line).toUtf8() + '\n';
    text += "end\n";
    StreamToObject(obj, text);
}

void TIniSaveProps::FindValues(const QString& section)
{
    RequireOpen("FindValues");
    // Its bytes stay as read while the handlers change the store.
    const TMemIniFile::TSectionValues found = FIniFile->SectionValues(Bytes(section));
    bool Continue = true;
    for (qsizetype i = 0; i < found.Count(); ++i) {
        if (found.Name(i).isEmpty() || found.Value(i).isEmpty())
            continue;
        const QString name = DecodeSettingsText(found.Name(i));
        const QString value = DecodeSettingsText(found.Value(i));
        if (OnFindOrdValue) {
            QString s = value.toLower();
            if (s.startsWith(QLatin1String("0x")))
                s = QLatin1Char('$') + s.mid(2);
            int number = 0;
            if (TryParseStoreInt(s, number)) {
                Fire(OnFindOrdValue, this, section, name, number, Continue);
                if (!Continue)
                    break;
                continue;
            }
        }
        Fire(OnFindStrValue, this, section, name, value, Continue);
        if (!Continue)
            break;
    }
}

void TIniSaveProps::Save()
{
    if (FLoading)
        return;
    Writing([&] {
        for (int i = 0; i < Props().Count(); ++i) {
            TProp* p = Props().Items(i);
            QString section, key;
            if (p->ValueKind() != vkObject || !p->GetSectionKey(section, key))
                continue;
            FIniFile->ClearSection(Bytes(section));
        }
        TCustomSaveProps::Save();
    });
}

// ---------------------------------------------------------------- streaming

QByteArray ObjectToStream(QObject* obj)
{
    TStreamingDummy dummy;
    dummy.Obj = obj;
    return ObjectToText(&dummy).join(QLatin1Char('\n')).toUtf8() + '\n';
}

void StreamToObject(QObject* obj, const QByteArray& stream)
{
    TStreamingDummy dummy;
    dummy.Obj = obj;
    QStringList lines = QString::fromUtf8(stream).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TextToObject(lines, &dummy);
}

} // namespace verandel
