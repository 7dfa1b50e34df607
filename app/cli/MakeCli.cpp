/*
 * Turns one movie and the command's options into tag text, or into a one-line reason for refusing.
 * Make fills the inputs, lets ChoicesFor settle sound and picture from the options and the movie,
 * has CheckInputs turn them into a plan, copies the file if the plan says so and composes the tag.
 * Anything the window would ask about becomes a refusal unless --force or --overwrite answers it.
 * ReadAhead is optional and comes before the Make calls, whose order it should match. Copy names
 * already used and the place in the reading ahead carry over from one movie to the next.
 */
#include "app/cli/MakeCli.h"

#include <QStringList>

#include "app/rules/CopyMessages.h"
#include "app/rules/InputRules.h"
#include "app/rules/MovieChecks.h"
#include "platform/system/NativePath.h"
#include "platform/copy/ShellCopyFile.h"
#include "app/rules/SiteRule.h"
#include "platform/system/ShownName.h"

namespace verandel {

namespace {

// A message of the window's in Japanese, then in English, on one line.
QString Both(const QString& Japanese, const QString& English)
{
    // Only the Japanese part goes through OneLine, so callers must pass English that has no line
    // break.
    return OneLine(Japanese) + QStringLiteral(" / ") + English;
}

QString AskForOptionsEnglish(bool Sound, bool Picture)
{
    if (Sound && Picture)
        return QStringLiteral("give the sound and the picture with --sound and --picture");
    return Sound ? QStringLiteral("give the sound with --sound") : QStringLiteral("give the picture with --picture");
}

// What the window's question asks, in English.
QString QuestionEnglish(const TMovieInfo& Info, TMovieChoices Chosen)
{
    // A movie whose state is not msOk tells nothing to compare the choices with, so its state
    // alone is the reason.
    if (Info.State != msOk)
        return MovieStateEnglish(Info) + QStringLiteral("; --force makes the tag");
    QStringList Differences;
    // Equal values are the contradiction: both true means a picture is there but the tag denies
    // it, both false means the tag promises a picture the movie lacks.
    if (Chosen.NoPicture == Info.HasVideo)
        Differences << (Info.HasVideo ? QStringLiteral("the movie has a picture")
                                      : QStringLiteral("the movie has no picture"));
    // PresetChoices gives the voice the movie calls for, with Chosen as its base. Sound of kind
    // akOther is listed whatever voice was chosen.
    if (Chosen.Voice != PresetChoices(Info, Chosen).Voice || (Info.Audio == akOther))
        Differences << (Info.Audio == akNone ? QStringLiteral("the movie has no sound")
                                             : QStringLiteral("the movie's sound is ") + Info.AudioName);
    return QStringLiteral("the choices contradict the movie: ") + Differences.join(QStringLiteral(", "))
        + QStringLiteral("; --force makes the tag");
}

QString AskForOptions(bool Sound, bool Picture)
{
    if (Sound && Picture)
        return QStringLiteral("音声と映像の有無を --sound と --picture で指定してください");
    if (Sound)
        return QStringLiteral("音声を --sound で指定してください");
    return QStringLiteral("映像の有無を --picture で指定してください");
}

// 映像なし and 音声 as the options give them and the movie answers the rest, or why it cannot.
std::variant<QString, TMovieChoices> ChoicesFor(const TMakeOptions& Options, const TMovieInfo& Info)
{
    // The fallbacks false and vcQcelp are only a base for PresetChoices; an option left open never
    // returns them without the movie having been consulted.
    TMovieChoices Chosen{Options.NoPicture.value_or(false), Options.Voice.value_or(TVoice::vcQcelp)};
    const bool AskSound = !Options.Voice, AskPicture = !Options.NoPicture;
    if (!AskSound && !AskPicture)
        return Chosen;
    if (Info.State != msOk)
        return Both(MovieSummary(Info) + QStringLiteral("。") + AskForOptions(AskSound, AskPicture),
                    MovieStateEnglish(Info) + QStringLiteral("; ") + AskForOptionsEnglish(AskSound, AskPicture));
    // Only the sound is asked for here, even when the picture is open too, since a movie in state
    // msOk can still answer that.
    if (AskSound && Info.Audio == akOther)
        return Both(MovieSoundText(Info) + AskForOptions(true, false),
                    QStringLiteral("the movie's sound is %1; ").arg(Info.AudioName)
                        + AskForOptionsEnglish(true, false));
    // Found is taken over only for the options left open, so a given option wins over what the
    // movie holds.
    const TMovieChoices Found = PresetChoices(Info, Chosen);
    if (AskSound)
        Chosen.Voice = Found.Voice;
    if (AskPicture)
        Chosen.NoPicture = Found.NoPicture;
    return Chosen;
}

} // namespace

// The separator is read once, so every tag of the run is composed with the same one.
TMakeCli::TMakeCli(const TMakeOptions& Options, const QDateTime& Now)
    : FOptions(Options), FNow(Now), FThousandSeparator(LocaleThousandSeparator())
{
}

void TMakeCli::ReadAhead(const QStringList& Movies)
{
    if (!ReadsMovies())
        return;
    // The list and its counter must start afresh together with the probe's own queue, because
    // Inspect pairs answers with movies by position alone.
    FAhead = Movies;
    FAheadTaken = 0;
    FInspector.ReadAhead(Movies);
}

TMovieInfo TMakeCli::Inspect(const QString& Movie)
{
    // A movie skipped drops its answer; one not read ahead ends the reading ahead.
    const qsizetype at = FAhead.indexOf(Movie, FAheadTaken);
    // With A, B, C read ahead and none taken, asking for C gives at = 2: the answers of A and B
    // are dropped, the third is returned and FAheadTaken ends at 3. The search starts at
    // FAheadTaken, so a movie listed twice finds its second place the second time.
    while (at >= 0 && FAheadTaken <= at) {
        std::optional<TMovieInfo> info = FInspector.NextRead();
        if (!info)
            break;
        if (FAheadTaken++ == at)
            return *std::move(info);
    }
    // From here on the list is empty and indexOf gives -1, so later movies are read directly until
    // ReadAhead is called again.
    FAhead.clear();
    return FInspector.Inspect(Movie);
}

TMovieResult TMakeCli::Make(const QString& Movie)
{
    const bool Copy = !FOptions.CopyDir.isEmpty();
    TMakeInputs In;
    QString Proposed;
    if (Copy) {
        In.Page = mmCopy;
        In.SourcePath = Movie;
        In.SourceShown = FOptions.LowerCase ? LowerCaseRule(Movie) : Movie;
        Proposed = ProposedTitle(In.SourceShown);
        // A given name becomes what leaving the window's box makes of a typed one.
        if (FOptions.Name.isEmpty())
            In.CopyName = UniqueCopyName(ProposedCopyName(Proposed, FNow), FUsedNames);
        else
            In.CopyName = IsBlank(FOptions.Name) ? FOptions.Name : CopyNameOnExit(FOptions.Name);
        In.HtmlDir = FOptions.PageDir;
        In.MovieDir = FOptions.CopyDir;
        In.CopySize = MeasurePageSize(Movie);
    } else {
        In.Page = mmDirect;
        In.HtmlDirDirect = FOptions.PageDir;
        In.MovieFile = Movie;
        In.DirectSize = MeasurePageSize(Movie);
        Proposed = ProposedTitle(Movie);
    }
    // Only an option that was not given takes the proposal; one given as empty text stays empty.
    // Standby follows the final title, so --title alone sets both.
    In.Title = FOptions.Title.value_or(Proposed);
    In.Standby = FOptions.Standby.value_or(In.Title);
    In.DataKind = FOptions.DataKind;
    if (FOptions.Site)
        In.Sites = {*FOptions.Site};
    In.LinkKind = FOptions.LinkKind;

    const TMovieInfo Info = ReadsMovies() ? Inspect(Movie) : TMovieInfo{};
    const auto Choices = ChoicesFor(FOptions, Info);
    const auto* Chosen = std::get_if<TMovieChoices>(&Choices);
    // Without settled choices the fallbacks still fill the inputs, so that CheckInputs can run and
    // a broken rule is reported before a missing option.
    In.NoPicture = Chosen ? Chosen->NoPicture : FOptions.NoPicture.value_or(false);
    In.Voice = Chosen ? Chosen->Voice : FOptions.Voice.value_or(TVoice::vcQcelp);

    const auto Answer = CheckInputs(In, NativeSeparator());
    if (const auto* Failure = std::get_if<TRuleFailure>(&Answer))
        return TMovieFailure{Both(Failure->Message, Failure->English)};
    // As in the window, a file that is no movie is questioned before anything is chosen from it.
    const QString Question = FOptions.Force ? QString() : MakeQuestion(Info, {In.NoPicture, In.Voice});
    // Without Chosen the voice and picture may be mere fallbacks, and a contradiction with them
    // would mean nothing; then only a movie whose state is not msOk is questioned.
    if (!Question.isEmpty() && (Chosen || Info.State != msOk))
        return TMovieFailure{Both(Question + QStringLiteral(" (--force で作成します)"),
                                  QuestionEnglish(Info, {In.NoPicture, In.Voice}))};
    if (!Chosen)
        return TMovieFailure{std::get<QString>(Choices)};
    const TMakePlan& Plan = std::get<TMakePlan>(Answer);
    // Asked before the copy, so a refusal here leaves no copied file behind.
    if (!FOptions.Force && !Plan.LeftSite.isEmpty())
        return TMovieFailure{Both(LeavingSiteQuestion(Plan.LeftSite) + QStringLiteral(" (--force で作成します)"),
                                  LeavingSiteEnglish(Plan.LeftSite))};
    if (Plan.Copy) {
        const TCopyResult Result = ShellCopyFile(Plan.Source, Plan.Destination, Plan.Size,
                                                 [this](const QString&) { return FOptions.Overwrite; });
        switch (Result.Outcome) {
        case TCopyResult::Done:
            // The name counts as used only after a finished copy; a movie that failed leaves it
            // free for the next proposal.
            FUsedNames.insert(In.CopyName.toLower());
            break;
        case TCopyResult::Declined:
            return TMovieFailure{QStringLiteral("「%1」は既に存在します。--overwrite で置き換えます / already exists; "
                                                "--overwrite replaces it")
                                     .arg(ShownName(Plan.Destination))};
        // Unlike TBatchRun::Copied, which still makes the tag after Failed or Declined, each
        // outcome but Done ends here without a tag.
        case TCopyResult::Failed:
        case TCopyResult::SourceChanged:
        case TCopyResult::Stopped: // nothing here stops a copy
            return TMovieFailure{
                Both(CopyFailureText(Result),
                     QStringLiteral("could not copy %1: %2").arg(ShownName(Result.File), OneLine(Result.Reason)))};
        }
    }
    return ComposeTagText(Plan.Request, FThousandSeparator);
}

} // namespace verandel
