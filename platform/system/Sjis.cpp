#include "platform/system/Sjis.h"
#include "platform/system/SjisSystem.h"

namespace verandel {

using sjis_system::Encode;

QString ComposedForSjis(const QString& text)
{
    // Composing can also replace compatibility ideographs that CP932 holds as they are.
    return Encode(text) ? text : text.normalized(QString::NormalizationForm_C);
}

std::optional<std::string> ToSjis(const QString& text)
{
    if (auto bytes = Encode(text))
        return bytes;
    return Encode(text.normalized(QString::NormalizationForm_C));
}

} // namespace verandel
