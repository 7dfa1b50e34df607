#pragma once
#include <QList>
#include <QString>
#include <vector>

#include "platform/html/ByteEdits.h"
#include "platform/system/ShownName.h"

namespace verandel {

// The kinds of what a check finds, as its summary counts them.
enum TFindingKind {
    fkLink, // a link to no file, outside the root, to no regular file, or no web link
    fkSize, // the size parameter or the standby's size is not the movie's
    fkDisposition, // picture or sound codes contradict the movie, or the kind the copyright
    fkMovie, // the reader cannot read the movie, or no code names its sound
    fkStream, // a short stream of a movie over 140000 bytes
    fkMissing, // a param missing, a blank title or standby text
    fkPage, // a page or folder that cannot be read or checked
    fkNotChecked, // information: a link to another site, or a full address with no site address
    fkOrphan, // information (--orphans): a movie no page links to
    fkCount
};

// Information does not make a check fail.
bool IsInformation(TFindingKind Kind);
// The kind as the summary names it: "リンク" and "link".
QString KindJapanese(TFindingKind Kind);
QString KindEnglish(TFindingKind Kind);

// One finding, at a place of a page (or about a page, folder or movie as a whole: Line 0).
// Edits repair it where that can be known: the bytes of the page they replace.
struct TFinding {
    TFindingKind Kind = fkPage;
    QString Page; // below the site's root, "/" between names; a folder ends in "/"
    qint64 Line = 0; // 1-based; 0 for the page as a whole
    qint64 Column = 0; // in bytes from the line's start, 1-based
    qint64 Offset = -1; // the byte of the page it is at, before Line and Column are known
    QString Japanese;
    QString English;
    QString Found; // what the page says, where it says something
    QString ShouldBe; // what it should say, where that is known
    std::vector<TByteEdit> Edits;
    bool Counted = true; // false for a line that only says how many more a page has

    enum TRepair { rpNone, rpDone, rpLeft };
    TRepair Repair = rpNone;
    QString RepairJapanese; // why it was left, or what was done
    QString RepairEnglish;

    bool Repairable() const { return !Edits.empty(); }
};

// A finding at Offset of its page.
TFinding FindingAt(TFindingKind Kind, qint64 Offset, const QString& Japanese, const QString& English);

// The finding as the line editors jump to: "page:line:column: 日本語 / English".
QString FindingLine(const TFinding& Finding);

// Findings in the order of their page, then their place.
void SortFindings(QList<TFinding>& Findings);

} // namespace verandel
