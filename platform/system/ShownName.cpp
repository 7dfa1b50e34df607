/*
 * Makes text fit for a single line by treating its control characters, either escaping them or
 * dropping them. Both functions share one test of what a control is, so what one escapes the other
 * removes.
 */
#include "platform/system/ShownName.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace verandel {

namespace {

bool IsControl(QChar C)
{
    // Unicode's category Cc: U+0000 to U+001F and U+007F to U+009F.
    return C.category() == QChar::Other_Control;
}

} // namespace

QString ShownName(const QString& Name)
{
    // The controls that C names by a letter.
    static constexpr std::pair<char16_t, char> Letters[] = {{0x07, 'a'}, {0x08, 'b'}, {0x09, 't'}, {0x0A, 'n'},
                                                            {0x0B, 'v'}, {0x0C, 'f'}, {0x0D, 'r'}, {0x1B, 'e'}};
    QString shown;
    shown.reserve(Name.size());
    for (const QChar c : Name) {
        if (!IsControl(c)) {
            shown += c;
            continue;
        }
        // A line feed becomes \n, while DEL has no letter and becomes \x7f, in lower-case digits
        // padded to two. A backslash already in the name stays single, so the result cannot be
        // turned back reliably.
        const auto* letter = std::find_if(std::begin(Letters), std::end(Letters),
                                          [c](const auto& Named) { return Named.first == c.unicode(); });
        if (letter != std::end(Letters))
            shown += QString(QLatin1Char('\\')) + QLatin1Char(letter->second);
        else
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return shown;
}

QString WithoutControls(const QString& Text)
{
    QString kept;
    kept.reserve(Text.size());
    for (const QChar c : Text)
        if (!IsControl(c))
            kept += c;
    return kept;
}

} // namespace verandel
