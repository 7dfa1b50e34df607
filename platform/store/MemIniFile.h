#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <string>
#include <utility>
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

    // For each line of a section, in file order: its name (as ReadSection) and what
    // ReadSectionValues gives for it. The views stay valid and unchanged while the store changes.
    class TSectionValues {
    public:
        qsizetype Count() const { return qsizetype(FPairs.size()); }
        QByteArrayView Name(qsizetype i) const { return FPairs[size_t(i)].first; }
        QByteArrayView Value(qsizetype i) const { return FPairs[size_t(i)].second; }

    private:
        friend class TMemIniFile;
        QByteArray FBuffer; // shares the store's bytes; the store copies them before it changes them
        std::vector<std::pair<QByteArrayView, QByteArrayView>> FPairs;
    };
    // Of the first section of that name.
    TSectionValues SectionValues(const QByteArray& section) const;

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
    };
    // A name as the indexes hold it (FoldName): equal exactly when SameName holds, and held
    // in place when short, so that most names need no allocation of their own.
    struct TFolded {
        std::string Bytes;
        friend bool operator==(const TFolded&, const TFolded&) = default;
        friend size_t qHash(const TFolded& key, size_t seed)
        {
            return qHash(QByteArrayView(key.Bytes.data(), qsizetype(key.Bytes.size())), seed);
        }
    };
    // The first line of a name; -1 in an entry just made, before its line is appended.
    struct TFirst {
        qsizetype Line = -1;
    };
    struct TSection {
        QByteArray Name;
        std::vector<TLine> Lines;
        // Folded name -> its first line. Built on the first lookup by name, kept up to date by
        // writes and by removals of the last line, dropped by any other removal.
        mutable QHash<TFolded, TFirst> Index;
        mutable bool Indexed = false;
    };

    static TFolded FoldName(QByteArrayView name);
    QByteArrayView NameOf(const TLine& line) const;
    QByteArrayView ValueOf(const TLine& line) const;
    const TSection* Find(const QByteArray& section) const;
    TSection* Find(const QByteArray& section);
    void EnsureIndex(const TSection& s) const;
    // The first line of that name, or -1; indexes the section first.
    qsizetype IndexOfKey(const TSection& s, QByteArrayView name) const;
    // Room at the end of FBuffer for that many bytes.
    void MakeRoom(qsizetype bytes);
    // Hands the text UpdateFile writes to put(data, size), piece by piece.
    template <class Put>
    void WriteText(Put&& put) const;

    QString FFileName;
    QByteArray FBuffer;
    std::vector<TSection> FSections;
    QHash<TFolded, qsizetype> FSectionIndex; // folded name -> first section of that name
    mutable qsizetype FLastSection = -1; // the section last found, under the bytes it was asked by
    mutable QByteArray FLastSectionName;
};

} // namespace verandel
