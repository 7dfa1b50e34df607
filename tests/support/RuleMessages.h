#pragma once
#include <QString>

// The messages of the make command's rules, as the tests expect to read them.
namespace verandel::test {

inline const QString SourceMissing = QStringLiteral("コピー元ファイルを選択してください");
inline const QString CopyNameMissing = QStringLiteral("コピー後のファイル名を入力・選択してください");
inline const QString HtmlFolderMissing = QStringLiteral("htmlディレクトリを選択してください");
inline const QString MovieFolderMissing = QStringLiteral("ezMovieディレクトリを選択してください");
inline const QString MovieFileMissing = QStringLiteral("ezMovieファイルを選択してください");
inline const QString TitleMissing = QStringLiteral("データフォルダに保存されるファイル名を入力・選択してください");
inline const QString StandbyMissing =
    QStringLiteral("ダウンロードリンクに表示されるメッセージを入力・選択してください");
inline const QString StreamTooLarge =
    QStringLiteral("ショートストリーミングでは140kより大きいファイルは設定できません");
inline const QString NeitherPictureNorSound = QStringLiteral("「映像=なし」「音声=なし」は同時に選択できません");
inline const QString NotSjis = QStringLiteral("Shift_JISで表せない文字が含まれています");
inline const QString OtherDrive = QStringLiteral("htmlディレクトリとezMovieの置き場所を同じドライブにしてください");
inline const QString SizeUnknown = QStringLiteral("ファイルサイズの取得に失敗しました");
// The second line of SizeUnknown's message: the file and why its size is unknown.
inline QString NoSuchFile(const QString& Path)
{
    return QStringLiteral("「%1」というファイルはありません。").arg(Path);
}
inline QString IsAFolder(const QString& Path)
{
    return QStringLiteral("「%1」はフォルダです。").arg(Path);
}
// The message of a size that could not be measured, in a box (two lines) or on one line.
inline QString SizeUnknownBox(const QString& Reason)
{
    return SizeUnknown + QLatin1Char('\n') + Reason;
}
inline QString SizeUnknownLine(const QString& Reason)
{
    return SizeUnknown + QLatin1Char(' ') + Reason;
}

} // namespace verandel::test
