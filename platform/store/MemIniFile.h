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
    explicit TMemIniFile(const QString& FileName);

    const QString& FileName() const { return FFileName; }

    // The first section of that name holds a line with that name.
    bool ValueExists(const QByteArray& Section, const QByteArray& Name) const;
    // The value of the first line with that name, or def when there is none.
    QByteArray ReadString(const QByteArray& Section, const QByteArray& Name, const QByteArray& Def = {}) const;
    // Replaces the first line with that name, or appends one (and the section when missing).
    void WriteString(const QByteArray& Section, const QByteArray& Name, const QByteArray& Value);
    // Removes the first line with that name.
    void DeleteKey(const QByteArray& Section, const QByteArray& Name);
    // Removes every line of the first section of that name; the section stays where it is.
    void ClearSection(const QByteArray& Section);
    // The lines of the first section of that name, verbatim, in file order.
    QList<QByteArray> ReadSectionLines(const QByteArray& Section) const;
    // The names of those lines (text before the first "=", empty for a line without one).
    QList<QByteArray> ReadSection(const QByteArray& Section) const;
    // For each of those lines, what ReadString gives for its name: the value of the first
    // line with that name.
    QList<QByteArray> ReadSectionValues(const QByteArray& Section) const;
    QList<QByteArray> SectionNames() const;

    // For each line of a section, in file order: its name (as ReadSection) and what
    // ReadSectionValues gives for it. The views stay valid and unchanged while the store changes.
    class TSectionValues {
    public:
        qsizetype Count() const { return qsizetype(FPairs.size()); }
        QByteArrayView Name(qsizetype I) const { return FPairs[size_t(I)].first; }
        QByteArrayView Value(qsizetype I) const { return FPairs[size_t(I)].second; }

    private:
        friend class TMemIniFile;
        QByteArray FBuffer; // shares the store's bytes; the store copies them before it changes them
        std::vector<std::pair<QByteArrayView, QByteArrayView>> FPairs;
    };
    // Of the first section of that name.
    TSectionValues SectionValues(const QByteArray& Section) const;

    // Rewrites the file whole with CR LF line ends, through a temporary file renamed over
    // the old one; raises EComponentError naming the file and the reason when that fails.
    void UpdateFile() const;

    // The text UpdateFile writes.
    QByteArray Text() const;
    // Replaces the whole content by the given text, read by the file rules.
    void SetText(const QByteArray& Text);

    // The part before the first "=", empty for a line without one; the value is the rest.
    static QByteArray LineName(const QByteArray& Line);
    static QByteArray LineValue(const QByteArray& Line);
    // Case-insensitive comparison of names as DecodeSettingsText reads them.
    static bool SameName(const QByteArray& A, const QByteArray& B);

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
        friend size_t qHash(const TFolded& Key, size_t Seed)
        {
            return qHash(QByteArrayView(Key.Bytes.data(), qsizetype(Key.Bytes.size())), Seed);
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

    static TFolded FoldName(QByteArrayView Name);
    QByteArrayView NameOf(const TLine& Line) const;
    QByteArrayView ValueOf(const TLine& Line) const;
    const TSection* Find(const QByteArray& Section) const;
    TSection* Find(const QByteArray& Section);
    void EnsureIndex(const TSection& S) const;
    // The first line of that name, or -1; indexes the section first.
    qsizetype IndexOfKey(const TSection& S, QByteArrayView Name) const;
    // Room at the end of FBuffer for that many bytes.
    void MakeRoom(qsizetype Bytes);
    // Hands the text UpdateFile writes to Put(data, size), piece by piece.
    template <class TPut>
    void WriteText(TPut&& Put) const;

    QString FFileName;
    QByteArray FBuffer;
    std::vector<TSection> FSections;
    QHash<TFolded, qsizetype> FSectionIndex; // folded name -> first section of that name
    mutable qsizetype FLastSection = -1; // the section last found, under the bytes it was asked by
    mutable QByteArray FLastSectionName;
};

} // namespace verandel
