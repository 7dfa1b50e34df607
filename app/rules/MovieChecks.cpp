/*
 * Puts what an inspection found in a movie into words and compares it with the user's choices.
 * PresetChoices sets the choices from the movie when it is taken in, MovieSummary describes it,
 * and MakeQuestion later asks about choices that no longer agree. All of them branch on the state
 * first, since the details of picture and sound are used for an msOk movie alone; other states
 * take their words from one table in two languages.
 */
#include "app/rules/MovieChecks.h"

#include <QLocale>
#include <optional>

namespace verandel {

namespace {

const QString Separator = QStringLiteral(" · ");

// The 音声 choice that names the file's sound; none for a sound the tag cannot name.
std::optional<TVoice> VoiceFor(TAudioKind Audio)
{
    // No value means a sound without a matching choice, which is not the same as vcNone, a movie
    // without sound.
    switch (Audio) {
    case akQcelp:
        return TVoice::vcQcelp;
    case akMp3:
        return TVoice::vcMp3;
    case akNone:
        return TVoice::vcNone;
    case akOther:
        break;
    }
    return std::nullopt;
}

// What the line under the window's field says of a file that is no movie it can describe, and
// the same in English; the format or the reason named follows.
struct TStateWords {
    TMovieState State;
    const char16_t* Japanese;
    const char* English;
};
// msOk has no row. The msNotMpeg4 texts end in a colon and a space because the format is appended
// to them.
constexpr TStateWords StateWords[] = {
    {msNotMovie, u"動画ファイルではありません", "not a movie file"},
    {msNotMpeg4, u"MPEG-4 形式ではありません: ", "not MPEG-4: "},
    {msTruncated, u"途中で切れた動画ファイルです", "a movie file cut short"},
    {msUnreadable, u"ファイルを読めません", "the file cannot be read"},
    {msUnavailable, u"内容を調べられません", "the movie cannot be inspected"},
};

// An empty result means the state has no row in the table.
QString StateWordsOf(const TMovieInfo& Info, bool English)
{
    for (const TStateWords& words : StateWords) {
        if (words.State != Info.State)
            continue;
        QString text = English ? QString::fromLatin1(words.English) : QString::fromUtf16(words.Japanese);
        if (Info.State == msNotMpeg4)
            return text + Info.Format;
        if (Info.State == msUnavailable && !Info.Reason.isEmpty()) {
            QString reason = Info.Reason;
            if (English) {
                // Info.Reason is compared with the Japanese wording; a reason without a
                // translation stays empty, so the English text drops the brackets rather than show
                // Japanese.
                reason.clear();
                for (const TReasonWords& words : ReasonWords)
                    if (Info.Reason == QString::fromUtf16(words.Japanese))
                        reason = QString::fromLatin1(words.English);
            }
            if (!reason.isEmpty())
                text += QStringLiteral(" (%1)").arg(reason);
        }
        return text;
    }
    return QString();
}

// Why the file is no movie the tag can describe; empty for a movie and when nothing is known.
QString Refusal(const TMovieInfo& Info)
{
    // msUnreadable and msUnavailable are left out: they say nothing about the content, so
    // MakeQuestion asks nothing for them.
    return Info.State == msNotMovie || Info.State == msNotMpeg4 || Info.State == msTruncated ? StateWordsOf(Info, false)
                                                                                             : QString();
}

} // namespace

QStringList VoiceLabels()
{
    // The order must agree with the numeric values of TVoice, which VoiceLabel uses as the index,
    // and with VoiceAt.
    return {QStringLiteral("QCELP"), QStringLiteral("MP3"), QStringLiteral("なし")};
}

QString VoiceLabel(TVoice Voice)
{
    // value() gives an empty string for an index outside the list, where operator[] would not
    // check.
    return VoiceLabels().value(int(Voice));
}

TVoice VoiceAt(int Index)
{
    // An index outside the list, such as -1 for no selection, gives vcQcelp.
    return Index == 1 ? TVoice::vcMp3 : Index == 2 ? TVoice::vcNone : TVoice::vcQcelp;
}

QString ByteCount(qint64 Size)
{
    QLocale c(QLocale::C);
    // The C locale leaves out group separators unless its options are reset.
    c.setNumberOptions(QLocale::DefaultNumberOptions); // "12,345"
    return c.toString(Size) + QStringLiteral(" byte");
}

TMovieChoices PresetChoices(const TMovieInfo& Info, TMovieChoices Current)
{
    // Without a readable movie the user's choices stay as they are.
    if (Info.State != msOk)
        return Current;
    Current.NoPicture = !Info.HasVideo;
    // For a sound the tag cannot name, the voice chosen before is kept.
    if (const auto voice = VoiceFor(Info.Audio))
        Current.Voice = *voice;
    return Current;
}

QString MovieSummary(const TMovieInfo& Info)
{
    if (Info.State != msOk)
        return StateWordsOf(Info, false);
    QStringList parts;
    if (Info.HasVideo) {
        QString video = Info.VideoFormat;
        if (Info.Width > 0 && Info.Height > 0)
            video += QStringLiteral(" %1×%2").arg(Info.Width).arg(Info.Height);
        // Six significant digits without trailing zeros: 15.0 gives "15fps", 29.97003 gives
        // "29.97fps".
        if (Info.FrameRate > 0)
            video += QLatin1Char(' ') + QString::number(Info.FrameRate, 'g', 6) + QStringLiteral("fps");
        // With no format name the text would begin with the space before the dimensions or the
        // rate.
        parts << video.trimmed();
    } else {
        parts << QStringLiteral("映像なし");
    }
    parts << (Info.Audio == akNone ? QStringLiteral("音声なし") : Info.AudioName);
    // One decimal: 12345 ms gives "12.3秒". An unknown length of 0 is left out.
    if (Info.DurationMs > 0)
        parts << QString::number(Info.DurationMs / 1000.0, 'f', 1) + QStringLiteral("秒");
    parts << ByteCount(Info.SizeBytes);
    return parts.join(Separator);
}

QString MovieStateEnglish(const TMovieInfo& Info)
{
    return Info.State == msOk ? QString() : StateWordsOf(Info, true);
}

QString MovieSoundText(const TMovieInfo& Info)
{
    return Info.Audio == akNone ? QStringLiteral("動画に音声がありません。")
                                : QStringLiteral("動画の音声は%1です。").arg(Info.AudioName);
}

// An empty result means there is nothing to ask.
QString MakeQuestion(const TMovieInfo& Info, TMovieChoices Chosen)
{
    const QString ask = QStringLiteral("このままタグを作成しますか？");
    // A refusal comes before any comparison, as such a file has no picture or sound to compare.
    // The table's words lack the full stop added here.
    if (const QString why = Refusal(Info); !why.isEmpty())
        return why + QStringLiteral("。\n") + ask;
    if (Info.State != msOk)
        return QString();

    QStringList differences;
    if (Chosen.NoPicture && Info.HasVideo)
        differences << QStringLiteral("「映像なし」が選ばれていますが、動画には映像があります。");
    else if (!Chosen.NoPicture && !Info.HasVideo)
        differences << QStringLiteral("「映像なし」が選ばれていませんが、動画に映像がありません。");
    // An empty optional differs from every TVoice, so a sound the tag cannot name is reported
    // whatever was chosen.
    if (Chosen.Voice != VoiceFor(Info.Audio)) {
        const QString chose = QStringLiteral("「音声」は%1ですが、").arg(VoiceLabel(Chosen.Voice));
        differences << chose + MovieSoundText(Info);
    }
    if (differences.isEmpty())
        return QString();
    // Each difference takes its own line between the heading and the question.
    return QStringLiteral("選択が動画の内容と違います:\n") + differences.join(QLatin1Char('\n')) + QLatin1Char('\n')
        + ask;
}

} // namespace verandel
