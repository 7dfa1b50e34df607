#include "app/rules/SiteRule.h"

#include "app/rules/Site.h"
#include "platform/system/Sjis.h"
#include "tag/LinkPath.h"
#include "tag/TagText.h"

namespace verandel {

namespace {

TRuleFailure Inform(const QString& Message, const QString& English, TInputControl Focus)
{
    return {TMessageKind::Information, Message, Focus, English};
}

} // namespace

std::variant<TRuleFailure, TSiteLink> SiteLinkRule(const TMakeInputs& In, QChar Separator)
{
    const bool Copy = In.Page == mmCopy;
    const char Sep = static_cast<char>(Separator.unicode());
    QString Page = Copy ? In.HtmlDir : In.HtmlDirDirect;
    if (!Page.endsWith(Separator))
        Page += Separator;
    const QString Movie = Copy ? In.MovieDir : In.MovieFile;
    const std::string Name = Copy ? *ToSjis(In.CopyName) : std::string();

    const qsizetype Held = SiteHolding(In.Sites, Page);
    if (Held < 0) {
        if (In.LinkKind != TLinkKind::lkRelative)
            return Inform(QStringLiteral("htmlディレクトリを含むサイトを登録してください"),
                          QStringLiteral("no site holds the page folder: give its root with --site-root"),
                          Copy ? TInputControl::HtmlButton : TInputControl::HtmlButtonDirect);
        return TSiteLink{RelativeLinkPath(*ToSjis(Page), *ToSjis(Movie), Sep) + Name, QString(), QString()};
    }
    const TSite& Site = In.Sites[Held];
    if (!SiteHolds(Site, Movie)) {
        if (In.LinkKind != TLinkKind::lkRelative)
            return Copy
                ? Inform(QStringLiteral("ezMovieディレクトリをサイト（%1）の中に選択してください").arg(Site.Root),
                         QStringLiteral("the movie folder is outside the site %1").arg(Site.Root),
                         TInputControl::MovieFolderButton)
                : Inform(QStringLiteral("ezMovieファイルをサイト（%1）の中から選択してください").arg(Site.Root),
                         QStringLiteral("the movie is outside the site %1").arg(Site.Root),
                         TInputControl::MovieFileButton);
        return TSiteLink{RelativeLinkPath(*ToSjis(Page), *ToSjis(Movie), Sep) + Name, QString(), Site.Root};
    }
    const std::optional<TSiteAddress> Address = SiteAddressParts(Site.Address);
    if (In.LinkKind == TLinkKind::lkAbsolute && (!Address || Address->Origin.empty()))
        return Inform(QStringLiteral("サイト（%1）のアドレスを登録してください").arg(Site.Root),
                      QStringLiteral("the site %1 has no address: give it with --site-address").arg(Site.Root),
                      TInputControl::None);
    // Both below one root, spelt as the page spells it: where the system folds letter case, a
    // root written otherwise in the movie's path is no folder to climb out of.
    const QString Root = Page.left(Site.Root.size());
    const std::string RootBytes = *ToSjis(Root);
    const std::string PageBytes = *ToSjis(Page);
    const std::string MovieBytes = *ToSjis(Root + Movie.mid(Root.size()));
    TSiteLink Made;
    Made.Link =
        SiteLinkPath(In.LinkKind, PageBytes, RootBytes, MovieBytes, Address.value_or(TSiteAddress{}), Sep) + Name;
    if (Address && !Address->Origin.empty())
        Made.MovieAddress = FromSjis(
            EscapeLink(SiteLinkPath(TLinkKind::lkAbsolute, PageBytes, RootBytes, MovieBytes, *Address, Sep) + Name));
    return Made;
}

QString LeavingSiteQuestion(const QString& Root)
{
    return QStringLiteral("ezMovieの置き場所がサイト（%1）の外にあるため、サーバーではリンクが働きません。\n"
                          "このままタグを作成しますか？")
        .arg(Root);
}

QString LeavingSiteEnglish(const QString& Root)
{
    return QStringLiteral("the movie lies outside the site %1, so the link does not work on the server; "
                          "--force makes the tag")
        .arg(Root);
}

} // namespace verandel
