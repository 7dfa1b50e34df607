#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace verandel {

// An INI file held in memory: read whole when created, written whole by UpdateFile.
// Lines are bytes and pass through unchanged. Section and key names compare without regard
// to letter case, as DecodeSettingsText reads them.
class TMemIniFile {
public:
    // Reads the file when it exists; a missing file gives an empty store. A file that
    // exists but cannot be read, or is no regular file (a pipe is never waited on), raises
    // EComponentError.
    explicit TMemIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    // The first section of that name holds a line with that name.
    bool ValueExists(const QByteArray& section, const QByteArray& name) const;
    // The value of the first line with that name, or def when there is none.
    QByteArray ReadString(const QByteArray& section, const QByteArray& name, const QByteArray& def = {}) const;
    // Replaces the first line with that name, or appends one (and the section when missing).
    void WriteString(const QByteArray& section, const QByteArray& name, const QByteArray& value);
    // Removes the first line with that name.
    void DeleteKey(const QByteArray& section, const QByteArray& name);
    // Removes every line of the first section of that name; the section stays where it is.
    void ClearSection(const QByteArray& section);
    // The lines of the first section of that name, verbatim, in file order.
    QList<QByteArray> ReadSectionLines(const QByteArray& section) const;
    // The names of those lines (text before the first "=", empty for a line without one).
    QList<QByteArray> ReadSection(const QByteArray& section) const;
    // For each of those lines, what ReadString gives for its name: the value of the first
    // line with that name.
    QList<QByteArray> ReadSectionValues(const QByteArray& section) const;
    QList<QByteArray> SectionNames() const;
    // For each line of the first section of that name, in file order: its name (as ReadSection)
    // and what ReadSectionValues gives for it, as views that last until the store changes.
    void ForEachValue(const QByteArray& section,
                      const std::function<void(QByteArrayView, QByteArrayView)>& visit) const;

    // Rewrites the file whole with CR LF line ends, through a temporary file renamed over
    // the old one; raises EComponentError naming the file and the reason when that fails.
    void UpdateFile() const;

    // The text UpdateFile writes.
    QByteArray Text() const;
    // Replaces the whole content by the given text, read by the file rules.
    void SetText(const QByteArray& text);

    // The part before the first "=", empty for a line without one; the value is the rest.
    static QByteArray LineName(const QByteArray& line);
    static QByteArray LineValue(const QByteArray& line);
    // Case-insensitive comparison of names as DecodeSettingsText reads them.
    static bool SameName(const QByteArray& a, const QByteArray& b);

private:
    // A line is a stretch of FBuffer; lines written replace or join them by pointing at new
    // bytes added to its end, so reading a file allocates nothing per line.
    struct TLine {
        qsizetype Pos = 0;
        qsizetype Size = 0;
        qsizetype NameSize = -1; // bytes before the first "=", -1 without one
        size_t Hash = 0; // of the folded name
    };
    struct TSlot {
        qsizetype Line = -1; // its position in Lines; -1 for a free slot
        qsizetype Count = 0;
        size_t Hash = 0; // the line's, so that probing reads no line
    };
    struct TSection {
        QByteArray Name;
        std::vector<TLine> Lines;
        qsizetype Front = 0; // lines before it were removed
        // Open addressing from a name to its first line and its count of lines. Built on the
        // first lookup by name, kept up to date by appends and by removals at either end,
        // dropped by any other removal.
        mutable std::vector<TSlot> Slots;
        mutable qsizetype Names = 0;
        mutable bool Indexed = false;
    };
    struct TKey; // a name looked up, folded once

    // Equal exactly when SameName holds.
    static QByteArray FoldName(QByteArrayView name);
    static size_t HashName(QByteArrayView name);
    QByteArrayView NameOf(const TLine& line) const;
    QByteArrayView ValueOf(const TLine& line) const;
    const TSection* Find(const QByteArray& section) const;
    TSection* Find(const QByteArray& section);
    void EnsureIndex(const TSection& s) const;
    static void EmptyIndex(const TSection& s, qsizetype names);
    // The slot of that name, or the free slot where it would go.
    qsizetype SlotOf(const TSection& s, const TKey& key) const;
    qsizetype IndexOfKey(const TSection& s, const TKey& key) const;
    // slot: where SlotOf found the line's name, or -1.
    void Insert(const TSection& s, qsizetype line, qsizetype slot = -1) const;
    void RemoveLine(TSection& s, qsizetype i);

    QString FFileName;
    QByteArray FBuffer;
    std::vector<TSection> FSections;
    QHash<QByteArray, qsizetype> FSectionIndex; // folded name -> first section of that name
    mutable qsizetype FLastSection = -1; // the section last found, under the bytes it was asked by
    mutable QByteArray FLastSectionName;
};

} // namespace verandel
