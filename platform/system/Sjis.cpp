#include "platform/system/Sjis.h"
#include "platform/system/SjisSystem.h"

namespace verandel {

using sjis_system::Encode;

QString ComposedForSjis(const QString& Text)
{
    // Composing can also replace compatibility ideographs that CP932 holds as they are.
    return Encode(Text) ? Text : Text.normalized(QString::NormalizationForm_C);
}

std::optional<std::string> ToSjis(const QString& Text)
{
    if (auto bytes = Encode(Text))
        return bytes;
    return Encode(Text.normalized(QString::NormalizationForm_C));
}

} // namespace verandel
