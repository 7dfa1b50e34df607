/*
 * Names the kinds of findings in both languages, builds findings, prints them as lines and puts
 * them in order. Kinds serve as indexes into the name tables here, so the tables must follow the
 * order of TFindingKind.
 */
#include "app/check/CheckFinding.h"

#include <algorithm>

namespace verandel {

bool IsInformation(TFindingKind Kind)
{
    return Kind == fkNotChecked || Kind == fkOrphan;
}

QString KindJapanese(TFindingKind Kind)
{
    // A kind added to the enum needs its name at the same position in both tables: fkSize is 1 and
    // takes the second entry. fkCount is the length and has no name.
    static const char16_t* const names[fkCount] = {u"リンク", u"サイズ",         u"disposition",
                                                   u"動画",   u"ストリーミング", u"param・空欄",
                                                   u"ページ", u"未確認",         u"未使用の動画"};
    return QString::fromUtf16(names[Kind]);
}

QString KindEnglish(TFindingKind Kind)
{
    static const char* const names[fkCount] = {"link",    "size", "disposition", "movie",         "stream",
                                               "missing", "page", "not checked", "unlinked movie"};
    return QString::fromLatin1(names[Kind]);
}

TFinding FindingAt(TFindingKind Kind, qint64 Offset, const QString& Japanese, const QString& English)
{
    TFinding f;
    f.Kind = Kind;
    f.Offset = Offset;
    f.Japanese = Japanese;
    f.English = English;
    return f;
}

QString FindingLine(const TFinding& Finding)
{
    QString line = ShownName(Finding.Page);
    if (Finding.Line > 0)
        line += QStringLiteral(":%1:%2").arg(Finding.Line).arg(Finding.Column);
    return line + QStringLiteral(": ") + Finding.Japanese + QStringLiteral(" / ") + Finding.English;
}

void SortFindings(QList<TFinding>& Findings)
{
    // Stable, so findings at the same place keep the order they were added in.
    std::stable_sort(Findings.begin(), Findings.end(), [](const TFinding& A, const TFinding& B) {
        if (const int byPage = A.Page.compare(B.Page); byPage != 0)
            return byPage < 0;
        if (A.Line != B.Line)
            return A.Line < B.Line;
        return A.Column < B.Column;
    });
}

} // namespace verandel
