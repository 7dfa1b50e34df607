#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "platform/system/Sjis.h"
#include "tag/TagText.h"
#include "tests/support/MovieFixtures.h"

namespace verandel::test {

// A site's folder made for a test: pages written as bytes, movies copied from the fixtures.
class TSiteFolder {
public:
    QString Root() const { return FDir.path(); }
    QString Path(const QString& Relative) const { return FDir.path() + QLatin1Char('/') + Relative; }

    void Write(const QString& Relative, const QByteArray& Bytes) const
    {
        QDir().mkpath(QFileInfo(Path(Relative)).path());
        QFile f(Path(Relative));
        QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(Relative));
        QCOMPARE(f.write(Bytes), Bytes.size());
    }
    QByteArray Read(const QString& Relative) const
    {
        QFile f(Path(Relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Puts the fixture movie Name at Relative, in place of what is there.
    void Movie(const QString& Relative, const QString& Name) const
    {
        QFile in(MovieFixture(Name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        Write(Relative, in.readAll());
    }

private:
    QTemporaryDir FDir;
};

// The tag Verandel writes (CP932 bytes) for a download linked as Link.
inline QByteArray MadeTag(const std::string& Link, const std::string& Title, qint32 Size, bool NoPicture, TVoice Voice,
                          TDataKind Kind = TDataKind::dkDownload)
{
    const std::string tag =
        ComposeTagText(TTagRequest{mmDirect, Link, Kind, Title, Title, Size, NoPicture, Voice}, ',');
    return QByteArray(tag.data(), qsizetype(tag.size()));
}

inline QByteArray Utf8(const QByteArray& Cp932)
{
    return FromSjis(Cp932.toStdString()).toUtf8();
}

// Where the Nth Needle (from 0) is in Page, Skip bytes on, as editors count: "line:column", the
// column in bytes.
inline QString PlaceOf(const QByteArray& Page, const QByteArray& Needle, int N = 0, int Skip = 0)
{
    qsizetype at = -1;
    for (int i = 0; i <= N; ++i)
        at = Page.indexOf(Needle, at + 1);
    if (at < 0)
        return QStringLiteral("not in the page: ") + QString::fromLatin1(Needle);
    at += Skip;
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < at; ++i)
        if (Page[i] == '\n' || (Page[i] == '\r' && (i + 1 == Page.size() || Page[i + 1] != '\n'))) {
            ++line;
            start = i + 1;
        }
    return QStringLiteral("%1:%2").arg(line).arg(at - start + 1);
}

} // namespace verandel::test
