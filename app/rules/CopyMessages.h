#pragma once
#include <QString>

#include "platform/copy/ShellCopyFile.h"

namespace verandel {

// What the window (and the batch list) show of a copy: the overwrite question and the error
// (in a box captioned ErrorCaption, app/MakeCommand.h).
inline constexpr char16_t ReplaceCaption[] = u"ファイルの上書き確認";

QString ReplaceQuestion(const QString& Destination);
// The error box text of a failed copy (Failed or SourceChanged).
QString CopyFailureText(const TCopyResult& Result);
// A message of the window on one line (of standard error, or of a table cell).
QString OneLine(QString Text);

} // namespace verandel
