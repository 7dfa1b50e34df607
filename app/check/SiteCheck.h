#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/check/CheckFinding.h"
#include "app/check/SiteLinks.h"
#include "app/check/TagChecks.h"
#include "platform/html/HtmlTree.h"
#include "platform/html/PageCharset.h"
#include "platform/html/TextPlace.h"
#include "platform/movie/MovieInfo.h"

namespace verandel {

class TMovieProbe;

// What a check of a site is asked.
struct TCheckOptions {
    QString Root; // absolute, "/" separators
    QStringList Paths; // absolute, at or below Root: folders and pages to check; empty: the root
    std::optional<TSiteUrl> Address;
    TCharset PageCharset = TCharset::csShiftJis; // of pages that declare none
    bool Orphans = false;
    THtmlLimits Limits;
};

// The counts of a check, as its summary line gives them.
struct TCheckSummary {
    qint64 Pages = 0; // read
    qint64 Tags = 0;
    qint64 Kinds[fkCount] = {};
    qint64 Repaired = 0; // findings
    qint64 Left = 0; // repairable findings a repair left
    qint64 Open = 0; // findings other than information that are not repaired
};

// The most findings a page lists: a hostile page of many tags would otherwise make millions.
inline constexpr qint64 MaxFindingsPerPage = 1000;

// A check of a site's movie tags, in steps, so that a caller can show its progress and stop it:
// Walk, ReadPage for each page, the movies read (Movies, SetMovie), Conclude. Then the findings,
// and the repairs of those that carry edits, a page at a time.
class TSiteCheck {
public:
    explicit TSiteCheck(TCheckOptions Options);
    const TCheckOptions& Options() const { return FOptions; }

    void Walk(const std::function<bool()>& Cancelled = {});
    // The pages to read, below the root.
    const QStringList& Pages() const { return FPageNames; }
    void ReadPage(qsizetype Index);
    // The links of the tags read so far followed to their files, as a link finding or a movie.
    // On the thread that owns the check: under Wine a thread that looked files up so kept the
    // program from ending.
    void FollowLinks();
    // The movies the links lead to, each once (absolute paths), and what the reader read of each.
    QStringList Movies() const;
    void SetMovie(const QString& Path, const TMovieInfo& Info);
    void Conclude();

    const QList<TFinding>& Findings() const { return FFindings; }
    TCheckSummary Summary() const;

    // The pages of the repairable findings, in order.
    QStringList PagesToRepair() const;
    // Rewrites Page with the edits of its findings, if it is still as it was read: they are
    // rpDone, else rpLeft and why. The indices of the findings it concerned.
    QList<qsizetype> Repair(const QString& Page);

private:
    struct TMovieFile {
        enum TState { mfFile, mfMissing, mfNotRegular, mfOutside };
        TState State = mfMissing;
        QString Canonical;
        qint64 Size = 0;
    };
    struct TPage {
        QString Name;
        QByteArray Digest; // of the bytes read
        std::optional<TLineIndex> Lines; // until Conclude
        qint64 Listed = 0; // findings
        qint64 Unlisted[fkCount] = {}; // findings past the most a page lists, by kind
    };
    struct TTag {
        qsizetype Page;
        TTagFacts Facts;
        QString Movie; // the canonical path of its movie; empty where the link is a finding
    };

    void Add(TFinding Finding, qsizetype Page);
    void ReadTags(qsizetype Page, const QByteArray& Bytes);
    // The link's finding, or the movie it leads to.
    std::optional<TFinding> FollowLink(const TTagFacts& Facts, const QString& PageName, QString& Movie);
    const TMovieFile& FileAt(const QStringList& Path);

    TCheckOptions FOptions;
    QString FCanonicalRoot;
    QStringList FPageNames;
    QStringList FWalkMovies; // below the root
    QMultiHash<QString, QString> FMoviesByName; // file name (in the system's case) to the movie below the root
    QList<TPage> FPages; // by index of FPageNames
    QList<TTag> FTags;
    QHash<QString, TMovieFile> FFiles; // by the path below the root
    QHash<QString, TMovieInfo> FMovieInfos; // by canonical path
    QHash<QString, qint64> FMovieSizes; // by canonical path, as the links found them
    QList<TFinding> FFindings;
    QList<qsizetype> FFindingPages; // the page index of each finding; -1 for none
    qint64 FUnlisted[fkCount] = {}; // findings past each page's most, by kind
    qint64 FPagesRead = 0;
    qsizetype FFollowed = 0; // the tags whose links are followed
};

// The steps of a check: the site walked and its pages read, then the links followed and the
// movies read through Probe, then Conclude. Progress is told the step (0 pages, 1 movies), how many are done, of how
// many, and the current one's name; Cancelled is asked between pages and movies, and a check so
// ended concludes what it read. The pages may be read on another thread than the rest.
using TCheckProgress = std::function<void(int Step, qsizetype Done, qsizetype Total, const QString& Current)>;
void ReadSitePages(TSiteCheck& Check, const TCheckProgress& Progress = {}, const std::function<bool()>& Cancelled = {});
void ReadSiteMovies(TSiteCheck& Check, TMovieProbe& Probe, const TCheckProgress& Progress = {},
                    const std::function<bool()>& Cancelled = {});
// All three in turn.
void RunSiteCheck(TSiteCheck& Check, TMovieProbe& Probe, const TCheckProgress& Progress = {},
                  const std::function<bool()>& Cancelled = {});

} // namespace verandel
