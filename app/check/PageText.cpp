/*
 * Decodes page bytes to QString by the page's encoding; EUC-JP is first turned into CP932 and then
 * takes the Shift_JIS path.
 */
#include "app/check/PageText.h"

#include "platform/html/CharacterReferences.h"
#include "platform/system/Sjis.h"

namespace verandel {

QString PageText(std::string_view Bytes, TCharset Charset)
{
    switch (Charset) {
    case TCharset::csUtf8:
        return QString::fromUtf8(Bytes.data(), qsizetype(Bytes.size()));
    case TCharset::csShiftJis:
        return FromSjis(std::string(Bytes));
    case TCharset::csEucJp:
        break;
    }
    return FromSjis(EucJpToCp932(Bytes));
}

QString AttributeText(std::string_view Page, const TAttributeValue& Value, TCharset Charset)
{
    const QString written = PageText(Value.In(Page), Charset);
    // Without an ampersand there is no character reference to replace, so the round trip through
    // UTF-8 is spared.
    if (!written.contains(QLatin1Char('&')))
        return written;
    return QString::fromStdString(DecodeAttributeText(written.toStdString(), Value.Quote));
}

} // namespace verandel
