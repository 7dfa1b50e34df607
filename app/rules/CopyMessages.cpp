/*
 * Fills fixed Japanese sentences with a path's shown form for the overwrite question and the copy
 * error, and flattens a message to one line.
 */
#include "app/rules/CopyMessages.h"
#include "platform/system/ShownName.h"

namespace verandel {

QString ReplaceQuestion(const QString& Destination)
{
    return QStringLiteral("「%1」は既に存在します。\n置き換えますか?").arg(ShownName(Destination));
}

QString OneLine(QString Text)
{
    return Text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString CopyFailureText(const TCopyResult& Result)
{
    // Both values go in through one arg call, so a "%2" inside a file name stays as text.
    return QStringLiteral("「%1」をコピーできませんでした。\n%2").arg(ShownName(Result.File), Result.Reason);
}

} // namespace verandel
