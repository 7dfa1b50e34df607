#include "tests/support/FuzzCheck.h"
#include "app/Unit1.h"
#include "platform/widgets/Dialogs.h"
#include "platform/store/MemIniFile.h"
#include "platform/store/SettingsText.h"
#include "platform/system/NativePath.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

using namespace verandel;

namespace {

// The application lives to the end of the process: destroyed among the static objects,
// it would outlive what it needs.
QApplication* App = nullptr;
std::unique_ptr<QTemporaryDir> Folder;

const char* const Histories[] = {"filename_history", "dltitle_history", "standby_history"};

// The stored value as text, or null when the key is absent.
std::optional<QString> Stored(const TMemIniFile& Ini, const QByteArray& Section, const QByteArray& Key)
{
    if (!Ini.ValueExists(Section, Key))
        return std::nullopt;
    return DecodeSettingsText(Ini.ReadString(Section, Key));
}

// The texts of a history section that can become entries.
QStringList Entries(const TMemIniFile& Ini, const QByteArray& Section)
{
    QStringList Texts;
    const QList<QByteArray> Lines = Ini.ReadSectionLines(Section);
    const QList<QByteArray> Values = Ini.ReadSectionValues(Section);
    for (qsizetype I = 0; I < Lines.size(); ++I)
        if (!TMemIniFile::LineName(Lines[I]).isEmpty() && !Values[I].isEmpty())
            Texts << DecodeSettingsText(Values[I]);
    return Texts;
}

} // namespace

// Font lookup keeps caches of its own that it never frees.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App = new QApplication(*Argc, *Argv);
    QApplication::setApplicationName(QStringLiteral("Verandel"));
    DialogSeam::SetEnabled(true);
    Folder = std::make_unique<QTemporaryDir>();
    return 0;
}

// Input: the bytes of the settings file the main window starts with and saves into.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QString Path = Folder->filePath(QStringLiteral("verandel.ini"));
    const QByteArray Input(reinterpret_cast<const char*>(Data), qsizetype(Size));
    {
        QFile File(Path);
        FUZZ_CHECK(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(File.write(Input) == Input.size());
    }
    TMemIniFile Before{QString()};
    Before.SetText(Input);

    auto Form = std::make_unique<TMainForm>(nullptr, Path);
    // Whatever was stored, the title bar lies on the screen.
    const QRect Window = Form->geometry();
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    FUZZ_CHECK(Screen.contains(QRect(Window.topLeft(), QSize(Window.width(), 1))));
    const QString Html = Form->findChild<QLineEdit*>(QStringLiteral("edt_html"))->text();
    Form.reset();
    DialogSeam::TakeRecords();

    // What the window could not show whole or decode is written back as it was read.
    QFile File(Path);
    FUZZ_CHECK(File.open(QIODevice::ReadOnly));
    TMemIniFile After{QString()};
    After.SetText(File.readAll());
    // A folder the window shows without a final separator gains one; nothing else of it changes.
    for (const char* Key : {"html_dir", "movie_dir"}) {
        const QString Was = Stored(Before, "dirs", Key).value_or(QString());
        const QString Now = Stored(After, "dirs", Key).value_or(QString());
        const bool Unended = !Was.isEmpty() && !Was.endsWith(QLatin1Char('/')) && !Was.endsWith(QLatin1Char('\\'));
        FUZZ_CHECK(Now == Was || (Unended && Now == Was + NativeSeparator()));
    }
    FUZZ_CHECK(Stored(After, "dirs", "html_dir").value_or(QString()).startsWith(Html));
    for (const char* Section : Histories) {
        const QStringList Was = Entries(Before, Section);
        for (const QString& Text : Entries(After, Section))
            FUZZ_CHECK(Was.contains(Text));
    }
    return 0;
}
