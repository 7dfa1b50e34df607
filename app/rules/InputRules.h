#pragma once
#include <QChar>
#include <QString>
#include <cstdint>
#include <variant>

#include "app/rules/Intake.h"
#include "app/rules/Site.h"
#include "tag/TagText.h"

namespace verandel {

// The make command's rules without widgets: the window, the command line and the batch list
// read their inputs into TMakeInputs and act on the answer.

struct TMakeInputs {
    TMakeMode Page = mmCopy;
    // The copy page.
    QString SourceShown; // the source field as shown (maybe lower-cased)
    QString SourcePath; // the source as chosen; empty means SourceShown
    QString CopyName;
    QString HtmlDir; // ends in a separator
    QString MovieDir; // ends in a separator
    TPageSize CopySize;
    // The direct page.
    QString HtmlDirDirect;
    QString MovieFile;
    TPageSize DirectSize;
    // Below the pages.
    QString Title;
    QString Standby;
    TDataKind DataKind = TDataKind::dkDownload;
    TVoice Voice = TVoice::vcQcelp;
    bool NoPicture = false;
    // The sites the page's folder may lie in, and the kind of link (SiteLinkRule).
    QList<TSite> Sites;
    TLinkKind LinkKind = TLinkKind::lkRelative;
};

// The control that takes the focus after a failed rule.
enum class TInputControl {
    None, // the focus stays where it is
    SourceButton, // bbtn_fileopen
    CopyName, // filename_history
    HtmlButton, // bbtn_diropenhtml
    MovieFolderButton, // bbtn_diropenmovie
    HtmlButtonDirect, // BitBtn2
    MovieFileButton, // bbtn_OpenMVFile
    Title, // dltitle_history
    Standby, // standby_history
    Voice, // rg_voice
};

enum class TMessageKind { Information, Error };

// The captions of the boxes the window and the list show: information (a rule's message, the
// list's summary), an error (a file that cannot be measured or copied), and a question.
inline constexpr char16_t InfoCaption[] = u"情報";
inline constexpr char16_t ErrorCaption[] = u"エラー";
inline constexpr char16_t QuestionCaption[] = u"確認";

struct TRuleFailure {
    TMessageKind Kind;
    QString Message;
    TInputControl Focus;
    QString English = QString(); // the message for the command line's English half
};

// What a make does: on the copy page the copy first, then the tag.
struct TMakePlan {
    bool Copy = false;
    QString Source;
    QString Destination;
    std::int32_t Size = 0; // the measured size the copy must still have
    TTagRequest Request;
    QString MovieAddress; // where the site has an address, the movie's
    QString LeftSite; // the root of the page's site when the movie lies outside it: a question
};

// The input check that the window's make, the list and `verandel make` go through:
// the first rule the inputs break, in the window's order, or, when they break none, the plan of
// the make. Separator is the one of real paths.
std::variant<TRuleFailure, TMakePlan> CheckInputs(const TMakeInputs& Inputs, QChar Separator);

// Blank: nothing left once leading and trailing blanks and control characters (up to U+0020)
// are removed.
bool IsBlank(const QString& S);

} // namespace verandel
