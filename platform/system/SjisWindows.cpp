#include "platform/system/Sjis.h"
#include "platform/system/SjisSystem.h"

#include <qt_windows.h>

namespace verandel {

namespace {

// Qt for Windows converts only Unicode and the ANSI code page; the system's own table of
// code page 932 does the rest, without best-fit guesses.
constexpr UINT Cp932 = 932;

} // namespace

std::optional<std::string> sjis_system::Encode(const QString& Text)
{
    if (Text.isEmpty())
        return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(Text.utf16());
    const int length = static_cast<int>(Text.size());
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

namespace {

// The text of bytes in CodePage, nullopt where they are not well-formed in it.
std::optional<QString> DecodeStrictly(UINT CodePage, QByteArrayView Bytes)
{
    if (Bytes.isEmpty())
        return QString();
    const int length = static_cast<int>(Bytes.size());
    const int size = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        size);
    return text;
}

} // namespace

std::optional<QString> FromSjisStrictly(QByteArrayView Bytes)
{
    return DecodeStrictly(Cp932, Bytes);
}

std::optional<QString> FromSystemCodePageStrictly(QByteArrayView Bytes)
{
    // Qt's converter of the system's code page takes any bytes here, so ask the system itself.
    return DecodeStrictly(CP_ACP, Bytes);
}

bool SystemCodePageIsUtf8()
{
    return GetACP() == CP_UTF8;
}

QString FromSjis(const std::string& Bytes)
{
    if (Bytes.empty())
        return QString();
    const int length = static_cast<int>(Bytes.size());
    const int size = MultiByteToWideChar(Cp932, 0, Bytes.data(), length, nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(Cp932, 0, Bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

} // namespace verandel
