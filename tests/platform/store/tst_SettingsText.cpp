/*
 * Checks that settings bytes in differing encodings survive DecodeSettingsText followed by
 * EncodeSettingsText. Each row gives the stored bytes, the text expected from them and the bytes
 * expected back. Text read as CP932 goes out in the system's code page, while bytes that fit no
 * reading travel as the lone surrogates that Carried builds.
 */
#include "platform/store/SettingsText.h"

#include <QTest>

using namespace verandel;

namespace {
// How a byte that no encoding reads is carried in the text.
QString Carried(unsigned char Byte)
{
    // Byte 0xFF becomes U+DCFF. Valid UTF-8 never decodes to a lone surrogate, so a carried byte
    // cannot be mistaken for real text.
    return QString(QChar(char16_t(0xDC00 + Byte)));
}
} // namespace

class tst_SettingsText : public QObject {
    Q_OBJECT
private slots:
    void readAndWrittenBack_data();
    void readAndWrittenBack();
};

void tst_SettingsText::readAndWrittenBack_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("ASCII") << QByteArray("C:\\www\\") << QStringLiteral("C:\\www\\") << QByteArray("C:\\www\\");
#ifndef Q_OS_WIN
    // The system's code page is UTF-8 here.
    const QByteArray utf8 = QStringLiteral("動画フォルダ").toUtf8();
    QTest::newRow("UTF-8") << utf8 << QStringLiteral("動画フォルダ") << utf8;
    QTest::newRow("UTF-8 byte order mark kept")
        << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx") << QByteArray("\xEF\xBB\xBFx");
    // U+10080 is the pair D800 DC80 in UTF-16. Its second half looks like the carried byte 0x80,
    // so the encoder has to tell a paired surrogate from a lone one.
    QTest::newRow("outside the BMP") << QByteArray("\xF0\x90\x82\x80") << QString::fromUtf8("\xF0\x90\x82\x80")
                                     << QByteArray("\xF0\x90\x82\x80");
    QTest::newRow("UTF-8 with a stray byte")
        << QByteArray("\xE5\x8B\x95\xFF") << QStringLiteral("動") + Carried(0xFF) << QByteArray("\xE5\x8B\x95\xFF");
    // A zero-width no-break space among bytes that are kept: a character, not a byte order mark.
    QTest::newRow("U+FEFF beside a stray byte") << QByteArray("a\x80\xEF\xBB\xBF"
                                                              "b")
                                                << "a" + Carried(0x80) + QStringLiteral("\uFEFFb")
                                                << QByteArray("a\x80\xEF\xBB\xBF"
                                                              "b");
    // Decoded loosely, these three bytes would give U+DC80 and be written back as the single byte
    // 0x80; carrying them one by one keeps all three.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB2\x80") << Carried(0xED) + Carried(0xB2) + Carried(0x80)
                                       << QByteArray("\xED\xB2\x80");
#endif
    // Written on Windows: read as CP932, written in the system's code page.
    QTest::newRow("CP932") << QByteArray("C:\\\x83\x5C\x83\x74\x83\x67\\\x95\x5C") << QStringLiteral("C:\\ソフト\\表")
                           << QStringLiteral("C:\\ソフト\\表").toLocal8Bit();
    // In UTF-8 these are continuation bytes with no lead byte, so that reading fails and CP932
    // applies.
    QTest::newRow("CP932 half-width katakana")
        << QByteArray("\xB1\xB2\xB3") << QStringLiteral("ｱｲｳ") << QStringLiteral("ｱｲｳ").toLocal8Bit();
    // Neither: every byte comes back as it was.
    QTest::newRow("undecodable") << QByteArray("a\x80\xFF") << "a" + Carried(0x80) + Carried(0xFF)
                                 << QByteArray("a\x80\xFF");
    // 83 41 alone would be a CP932 character, but the last 83 lacks its second byte, so the whole
    // text falls back to carried bytes and a plain "A".
    QTest::newRow("CP932 lead byte at the end")
        << QByteArray("\x83\x41\x83") << Carried(0x83) + "A" + Carried(0x83) << QByteArray("\x83\x41\x83");
}

void tst_SettingsText::readAndWrittenBack()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    const QString read = DecodeSettingsText(stored);
    QCOMPARE(read, text);
    QCOMPARE(EncodeSettingsText(read), written);
}

QTEST_MAIN(tst_SettingsText)
#include "tst_SettingsText.moc"
