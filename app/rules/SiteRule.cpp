/*
 * Works out the link from a page to its movie. SiteLinkRule takes the page folder and the movie
 * for the chosen mode, finds the site that holds the page, and then tells three cases apart: no
 * site, the movie outside the site, and both inside. The first two can give a relative link and
 * nothing else, so other kinds end in a failure that names the control to focus. In the third,
 * SiteLinkPath composes the link from CP932 bytes. The last two functions word the question for a
 * movie outside the site.
 */
#include "app/rules/SiteRule.h"

#include "app/rules/Site.h"
#include "platform/system/ShownName.h"
#include "platform/system/Sjis.h"
#include "tag/LinkPath.h"
#include "tag/TagText.h"

namespace verandel {

namespace {

// TRuleFailure takes Focus before English, the reverse of the parameters here.
TRuleFailure Inform(const QString& Message, const QString& English, TInputControl Focus)
{
    return {TMessageKind::Information, Message, Focus, English};
}

} // namespace

std::variant<TRuleFailure, TSiteLink> SiteLinkRule(const TMakeInputs& In, QChar Separator)
{
    const bool copy = In.Page == mmCopy;
    const char sep = static_cast<char>(Separator.unicode());
    QString page = copy ? In.HtmlDir : In.HtmlDirDirect;
    // SiteHolds compares with a root that ends in a separator, so a page lying in the root itself,
    // "/srv/www", would not be found without one.
    if (!page.endsWith(Separator))
        page += Separator;
    // In copy mode this is the folder the copy goes to, and name is appended to each link;
    // otherwise it is the movie file itself and name stays empty. ToSjis is dereferenced without a
    // test here and below, so these texts must be ones CP932 can write.
    const QString movie = copy ? In.MovieDir : In.MovieFile;
    const std::string name = copy ? *ToSjis(In.CopyName) : std::string();

    const qsizetype held = SiteHolding(In.Sites, page);
    if (held < 0) {
        if (In.LinkKind != TLinkKind::lkRelative)
            return Inform(QStringLiteral("htmlディレクトリを含むサイトを登録してください"),
                          QStringLiteral("no site holds the page folder: give its root with --site-root"),
                          copy ? TInputControl::HtmlButton : TInputControl::HtmlButtonDirect);
        return TSiteLink{RelativeLinkPath(*ToSjis(page), *ToSjis(movie), sep) + name, QString(), QString()};
    }
    const TSite& site = In.Sites[held];
    if (!SiteHolds(site, movie)) {
        if (In.LinkKind != TLinkKind::lkRelative)
            return copy
                ? Inform(QStringLiteral("ezMovieディレクトリをサイト（%1）の中に選択してください").arg(site.Root),
                         QStringLiteral("the movie folder is outside the site %1").arg(site.Root),
                         TInputControl::MovieFolderButton)
                : Inform(QStringLiteral("ezMovieファイルをサイト（%1）の中から選択してください").arg(site.Root),
                         QStringLiteral("the movie is outside the site %1").arg(site.Root),
                         TInputControl::MovieFileButton);
        // The link is made as it is without a site; the root in the last field is what tells the
        // caller that the movie lies outside.
        return TSiteLink{RelativeLinkPath(*ToSjis(page), *ToSjis(movie), sep) + name, QString(), site.Root};
    }
    const std::optional<TSiteAddress> address = SiteAddressParts(site.Address);
    // An address that cannot be parsed and one that is empty count alike here. The kinds other
    // than absolute go on without an address.
    if (In.LinkKind == TLinkKind::lkAbsolute && (!address || address->Origin.empty()))
        return Inform(QStringLiteral("サイト（%1）のアドレスを登録してください").arg(site.Root),
                      QStringLiteral("the site %1 has no address: give it with --site-address").arg(site.Root),
                      TInputControl::None);
    // Both below one root, spelt as the page spells it: where the system folds letter case, a
    // root written otherwise in the movie's path is no folder to climb out of.
    const QString root = page.left(site.Root.size());
    const std::string rootBytes = *ToSjis(root);
    const std::string pageBytes = *ToSjis(page);
    // With the root "C:\Web\", the page "c:\web\i\" and the movie "C:\WEB\m\a.3g2", root is
    // "c:\web\" and the movie becomes "c:\web\m\a.3g2", so that all three begin with the same
    // bytes.
    const std::string movieBytes = *ToSjis(root + movie.mid(root.size()));
    TSiteLink made;
    // The empty parts stand in for kinds other than absolute, since an absolute link without an
    // address has returned above.
    made.Link =
        SiteLinkPath(In.LinkKind, pageBytes, rootBytes, movieBytes, address.value_or(TSiteAddress{}), sep) + name;
    // Composed as an absolute link whatever kind was asked for, and escaped, while made.Link stays
    // unescaped.
    if (address && !address->Origin.empty())
        made.MovieAddress = FromSjis(
            EscapeLink(SiteLinkPath(TLinkKind::lkAbsolute, pageBytes, rootBytes, movieBytes, *address, sep) + name));
    return made;
}

// The root goes through ShownName here, while the English line below carries it as stored.
QString LeavingSiteQuestion(const QString& Root)
{
    return QStringLiteral("ezMovieの置き場所がサイト（%1）の外にあるため、サーバーではリンクが働きません。\n"
                          "このままタグを作成しますか？")
        .arg(ShownName(Root));
}

QString LeavingSiteEnglish(const QString& Root)
{
    return QStringLiteral("the movie lies outside the site %1, so the link does not work on the server; "
                          "--force makes the tag")
        .arg(Root);
}

} // namespace verandel
