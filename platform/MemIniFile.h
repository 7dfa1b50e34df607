#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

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
    // Where the lines of one folded name are: the first (as Base + position) and how many.
    struct TSlot {
        qsizetype First = -1;
        qsizetype Count = 0;
    };
    struct TSection {
        QByteArray Name;
        QList<QByteArray> Lines;
        // Built on the first lookup by name, kept up to date by appends and by removals at
        // either end, dropped by any other removal.
        mutable QHash<QByteArray, TSlot> Index;
        mutable qsizetype Base = 0; // lines removed from the front since the index was built
        mutable bool Indexed = false;
    };
    // Equal exactly when SameName holds.
    static QByteArray FoldName(QByteArrayView name);
    const TSection* Find(const QByteArray& section) const;
    TSection* Find(const QByteArray& section);
    static void EnsureIndex(const TSection& s);
    static qsizetype IndexOfKey(const TSection& s, const QByteArray& key);
    static void RemoveLine(TSection& s, qsizetype i, const QByteArray& key);

    QString FFileName;
    QList<TSection> FSections;
    QHash<QByteArray, qsizetype> FSectionIndex; // folded name -> first section of that name
};

} // namespace verandel
