/*
 * Holds the values of one movie tag against each other and, where the movie is known, against what
 * was read of it. CheckTag runs the groups of checks in a fixed order, and each appends to the
 * same list, so that order is the order of the findings. A finding may carry byte edits that
 * correct the value; these are made only when the movie was read without trouble. Nothing here
 * changes the page: the edits are positions in the bytes that were read, and they fit only as long
 * as those bytes stay the same.
 */
#include "app/check/TagChecks.h"

#include "app/rules/MovieChecks.h"
#include "tag/TagText.h"
#include "tag/TagValues.h"

namespace verandel {

namespace {

// A finding of a value as written: at it, or where its attribute is when it has none.
TFinding OnValue(TFindingKind Kind, const TTagValue& Value, const QString& Japanese, const QString& English)
{
    // A value that is not assigned has no place of its own, so Offset stands in for Begin.
    TFinding f = FindingAt(Kind, Value.Assigned ? Value.Begin : Value.Offset, Japanese, English);
    f.Found = Value.Text;
    return f;
}

QString Latin(const std::string& Bytes)
{
    // Gives one character for each byte whatever the page's charset, which is exact for the ASCII
    // codes and numbers built here.
    return QString::fromLatin1(Bytes.data(), qsizetype(Bytes.size()));
}

// Replaces Length bytes of Value from From with Bytes.
TByteEdit Replace(const TTagValue& Value, std::size_t From, std::size_t Length, std::string Bytes)
{
    // From counts within the value, the edit within the page. For a value at 200, From 7 and
    // Length 2 give an edit from 207 up to, but not including, 209.
    const std::size_t begin = std::size_t(Value.Begin) + From;
    return TByteEdit{begin, begin + Length, std::move(Bytes)};
}

bool AllUpper(const std::string& Word)
{
    // A value with no letters, such as an empty one, does not count as upper case.
    bool letters = false;
    for (const char c : Word) {
        if (c >= 'a' && c <= 'z')
            return false;
        letters = letters || (c >= 'A' && c <= 'Z');
    }
    return letters;
}

// The standby's own text, its size left out.
std::string StandbyText(const std::string& Standby)
{
    // Cuts from the last "(", so a standby that holds nothing but its size comes out empty and
    // CheckTexts reports it as blank.
    if (FindStandbySize(Standby))
        return Standby.substr(0, Standby.rfind('('));
    return Standby;
}

void CheckTexts(const TTagFacts& Tag, QList<TFinding>& Findings)
{
    const std::pair<const TTagValue*, const char*> params[] = {
        {&Tag.Title, "title"}, {&Tag.Size, "size"}, {&Tag.Disposition, "disposition"}};
    for (const auto& [value, name] : params)
        if (!value->Present)
            Findings << FindingAt(fkMissing, Tag.Offset,
                                  QStringLiteral("%1 の param がありません").arg(QLatin1String(name)),
                                  QStringLiteral("no %1 param").arg(QLatin1String(name)));
    // A missing title has been reported by the loop above, so only one that is present is tested
    // here and no title gets both findings.
    if (Tag.Title.Present && IsBlankText(Tag.Title.Bytes))
        Findings << FindingAt(fkMissing, Tag.Title.Assigned ? Tag.Title.Begin : Tag.Title.Offset,
                              QStringLiteral("title が空です"), QStringLiteral("the title is blank"));
    // A missing standby and a blank one share this finding. It is placed at the value if there is
    // one, else at the tag.
    if (!Tag.Standby.Present || IsBlankText(StandbyText(Tag.Standby.Bytes)))
        Findings << FindingAt(fkMissing, Tag.Standby.Present && Tag.Standby.Assigned ? Tag.Standby.Begin : Tag.Offset,
                              QStringLiteral("standby の文が空です"), QStringLiteral("the standby text is blank"));
}

void CheckCopyright(const TTagFacts& Tag, bool Repair, QList<TFinding>& Findings)
{
    const auto disposition = ParseDisposition(Tag.Disposition.Bytes);
    // Without a readable disposition there is no kind to compare with. CheckTexts reports a
    // missing one and CheckDisposition a malformed one, so nothing is added here.
    if (!Tag.Disposition.Present || !disposition || !Tag.Copyright.Present)
        return;
    const auto copyright = ParseCopyright(Tag.Copyright.Bytes);
    const std::string expected = CopyrightFor(disposition->Kind, AllUpper(Tag.Copyright.Bytes));
    if (copyright && *copyright == (disposition->Kind == TDataKind::dkShortStream))
        return;
    TFinding f =
        OnValue(fkDisposition, Tag.Copyright,
                QStringLiteral("copyright が disposition の種類 (%1) と合いません")
                    .arg(disposition->Kind == TDataKind::dkDownload ? QStringLiteral("ダウンロード")
                                                                    : QStringLiteral("ショートストリーミング")),
                QStringLiteral("the copyright value does not go with the disposition's kind (%1)")
                    .arg(disposition->Kind == TDataKind::dkDownload ? QStringLiteral("download")
                                                                    : QStringLiteral("short stream")));
    f.ShouldBe = Latin(expected);
    if (Repair && Tag.Copyright.Assigned)
        f.Edits.push_back(Replace(Tag.Copyright, 0, Tag.Copyright.Bytes.size(), expected));
    Findings << f;
}

void CheckDisposition(const TTagFacts& Tag, const TMovieFacts* Movie, bool Repair, QList<TFinding>& Findings)
{
    if (!Tag.Disposition.Present)
        return;
    const std::string& written = Tag.Disposition.Bytes;
    const auto disposition = ParseDisposition(written);
    if (!disposition) {
        Findings << OnValue(fkDisposition, Tag.Disposition,
                            QStringLiteral("disposition の値が devdl1 でも devdl2 でも始まりません"),
                            QStringLiteral("the disposition begins with neither devdl1 nor devdl2"));
        return;
    }
    // Needs only the file's size, so it stands before the test of the movie's state and also
    // covers a movie that could not be read. A movie of exactly ShortStreamLimit passes. The
    // finding carries no edit, and the check of the codes still follows.
    if (Movie && disposition->Kind == TDataKind::dkShortStream && Movie->Size > ShortStreamLimit) {
        TFinding f =
            FindingAt(fkStream, Tag.Disposition.Begin + qint64(disposition->CodesBegin) - 6,
                      QStringLiteral("ショートストリーミングでは140kより大きいファイルは設定できません (%1)")
                          .arg(ByteCount(Movie->Size)),
                      QStringLiteral("a short stream of a movie larger than 140 KB (%1 bytes)").arg(Movie->Size));
        f.Found = ByteCount(Movie->Size);
        Findings << f;
    }
    // Without a readable movie, or with sound that no code names, there is nothing to compare the
    // codes with. CheckMovie has already reported both cases.
    if (!Movie || Movie->Info.State != msOk || Movie->Info.Audio == akOther)
        return;
    const TMovieChoices holds = PresetChoices(Movie->Info, {});
    // Codes that are not known go on to the finding even if the picture and voice fields happen to
    // agree.
    if (disposition->Known && disposition->NoPicture == holds.NoPicture && disposition->Voice == holds.Voice)
        return;
    const std::string codes = DispositionCodes(holds.NoPicture, holds.Voice, disposition->UpperCase);
    QStringList japanese, english;
    // Unknown codes give one reason and are not compared further. Known ones differ in picture,
    // voice or both to get this far, so the list of reasons is never empty.
    if (!disposition->Known) {
        japanese << QStringLiteral("映像と音声の記号が分かりません");
        english << QStringLiteral("its picture and sound codes are not the tag's");
    } else {
        if (disposition->NoPicture != holds.NoPicture) {
            japanese << (holds.NoPicture ? QStringLiteral("動画に映像がありません")
                                         : QStringLiteral("動画には映像があります"));
            english << (holds.NoPicture ? QStringLiteral("the movie has no picture")
                                        : QStringLiteral("the movie has a picture"));
        }
        if (disposition->Voice != holds.Voice) {
            japanese << QStringLiteral("動画の音声は%1です").arg(VoiceLabel(holds.Voice));
            english << (holds.Voice == TVoice::vcNone
                            ? QStringLiteral("the movie has no sound")
                            : QStringLiteral("the movie's sound is %1").arg(VoiceLabel(holds.Voice)));
        }
    }
    // At its "devdl", blanks before it passed.
    TFinding f =
        FindingAt(fkDisposition, Tag.Disposition.Begin + qint64(disposition->CodesBegin) - 6,
                  QStringLiteral("disposition が動画の内容と違います: ") + japanese.join(QStringLiteral("、")),
                  QStringLiteral("the disposition contradicts the movie: ") + english.join(QStringLiteral(", ")));
    f.Found = Tag.Disposition.Text;
    // Only the codes are exchanged. What stands before and after them is kept, here and in the
    // edit, so the two must use the same range.
    f.ShouldBe =
        Latin(written.substr(0, disposition->CodesBegin)) + Latin(codes) + Latin(written.substr(disposition->CodesEnd));
    if (Repair)
        f.Edits.push_back(
            Replace(Tag.Disposition, disposition->CodesBegin, disposition->CodesEnd - disposition->CodesBegin, codes));
    Findings << f;
}

void CheckSizes(const TTagFacts& Tag, const TMovieFacts& Movie, bool Repair, QList<TFinding>& Findings)
{
    const qint64 size = Movie.Size;
    // Such a size can be written neither in the size param nor in the standby, so this one finding
    // takes the place of both comparisons.
    if (size > MaxTagSize) {
        Findings << FindingAt(fkSize, Tag.Data.Begin,
                              QStringLiteral("動画が大きすぎてタグに書けません (%1)").arg(ByteCount(size)),
                              QStringLiteral("the movie is too large for a tag (%1 bytes)").arg(size));
        return;
    }
    // A missing size param is left to CheckTexts.
    if (Tag.Size.Present) {
        const auto number = FindPlainSize(Tag.Size.Bytes);
        if (!number || number->Value != size) {
            TFinding f = number
                ? FindingAt(fkSize, Tag.Size.Begin + qint64(number->Begin),
                            QStringLiteral("size の値が動画の大きさ (%1) と違います").arg(ByteCount(size)),
                            QStringLiteral("the size parameter is not the movie's size (%1 bytes)").arg(size))
                : OnValue(fkSize, Tag.Size, QStringLiteral("size の値が数ではありません"),
                          QStringLiteral("the size parameter is not a number"));
            f.Found = Tag.Size.Text;
            f.ShouldBe = QString::number(size);
            if (Repair && Tag.Size.Assigned) {
                // Where a number was found, only its digits are replaced: one from 1 to 5 gives an
                // edit of 4 bytes, and what surrounds it stays. Without a number the whole value
                // is replaced.
                const std::size_t from = number ? number->Begin : 0;
                const std::size_t length = number ? number->End - number->Begin : Tag.Size.Bytes.size();
                f.Edits.push_back(Replace(Tag.Size, from, length, PlainNumber(size)));
            }
            Findings << f;
        }
    }
    // CheckTexts has already reported a missing standby.
    if (!Tag.Standby.Present)
        return;
    const auto number = FindStandbySize(Tag.Standby.Bytes);
    // With no size in the text there is no range to replace, so the finding has neither a proposed
    // value nor an edit.
    if (!number) {
        Findings << OnValue(fkSize, Tag.Standby, QStringLiteral("standby にサイズ (…byte) がありません"),
                            QStringLiteral("the standby text gives no size (…byte)"));
        return;
    }
    if (number->Value == size)
        return;
    // Keeps the separator the text was written with; a comma is used where it had none.
    const std::string grouped = GroupedNumber(size, number->Separator ? number->Separator : ',');
    TFinding f = FindingAt(fkSize, Tag.Standby.Begin + qint64(number->Begin),
                           QStringLiteral("standby のサイズが動画の大きさ (%1) と違います").arg(ByteCount(size)),
                           QStringLiteral("the standby text's size is not the movie's size (%1 bytes)").arg(size));
    f.Found = Latin(Tag.Standby.Bytes.substr(number->Begin, number->End - number->Begin));
    f.ShouldBe = Latin(grouped);
    if (Repair)
        f.Edits.push_back(Replace(Tag.Standby, number->Begin, number->End - number->Begin, grouped));
    Findings << f;
}

void CheckMovie(const TTagFacts& Tag, const TMovieFacts& Movie, QList<TFinding>& Findings)
{
    const TMovieInfo& info = Movie.Info;
    // The state comes first, because the sound is worth judging only for a movie that was read. A
    // movie gets at most one finding here, without an edit, since no change to the tag would cure
    // it.
    if (info.State != msOk) {
        TFinding f = FindingAt(fkMovie, Tag.Data.Begin, QStringLiteral("動画を調べられません: ") + MovieSummary(info),
                               QStringLiteral("the movie cannot be read: ") + MovieStateEnglish(info));
        f.Found = MovieSummary(info);
        Findings << f;
    } else if (info.Audio == akOther) {
        TFinding f =
            FindingAt(fkMovie, Tag.Data.Begin,
                      QStringLiteral("動画の音声 (%1) を表す disposition の記号がありません").arg(info.AudioName),
                      QStringLiteral("no disposition code names the movie's sound (%1)").arg(info.AudioName));
        f.Found = info.AudioName;
        Findings << f;
    }
}

} // namespace

QList<TFinding> CheckTag(const TTagFacts& Tag, const TMovieFacts* Movie)
{
    QList<TFinding> findings;
    const bool repair = Movie && Movie->Info.State == msOk;
    CheckTexts(Tag, findings);
    if (Movie) {
        CheckMovie(Tag, *Movie, findings);
        CheckSizes(Tag, *Movie, repair, findings);
    }
    CheckDisposition(Tag, Movie, repair, findings);
    CheckCopyright(Tag, repair, findings);
    return findings;
}

} // namespace verandel
