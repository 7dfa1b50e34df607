/*
 * Checks the conversion between Unicode text and CP932 bytes in three data-driven tests. Qt Test
 * runs a slot once for each row of the slot with the same name plus "_data". The tables separate
 * three outcomes: text that survives both directions, decomposed text that is encoded in composed
 * form, and text for which ToSjis gives no value.
 */
#include <QTest>
#include "platform/system/Sjis.h"

using namespace verandel;

class TestSjis : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc");
        // The second byte of both characters is 0x5C, the ASCII backslash, so code that handles
        // the result byte by byte could mistake half a character for a separator.
        QTest::newRow("so and hyou") << QStringLiteral("ソ表") << QByteArray("\x83\x5C\x95\x5C");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << QByteArray("\x81\x40");
        QTest::newRow("half-width kana") << QStringLiteral("ｶﾞ") << QByteArray("\xB6\xDE");
        // Bytes 81 60 belong to U+FF5E alone here; U+301C, which looks the same, is refused
        // further down, so decoding stays unambiguous.
        QTest::newRow("wave dash as cp932") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
        // As Windows and file names hold them, not as ICU's table swaps them.
        QTest::newRow("control characters") << QStringLiteral("\u007F\u30BD\u001C\t\u001A\u3000\u001B")
                                            << QByteArray("\x7F\x83\x5C\x1C\t\x1A\x81\x40\x1B");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        auto encoded = ToSjis(text);
        QVERIFY(encoded.has_value());
        QCOMPARE(QByteArray::fromStdString(*encoded), bytes);
        QCOMPARE(FromSjis(bytes.toStdString()), text);
    }
    // Decomposed kana (テ + U+3099) are composed; text CP932 holds keeps its bytes.
    void composesWhereNeeded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("composed");
        QTest::newRow("voiced mark") << QStringLiteral("\u30C6\u3099\u30FC\u30BF")
                                     << QByteArray("\x83\x66\x81\x5B\x83\x5E") << QStringLiteral("データ");
        QTest::newRow("semi-voiced mark")
            << QStringLiteral("\u30CF\u309A") << QByteArray("\x83\x70") << QStringLiteral("パ");
        // Unicode normalization replaces U+F929 with U+6717, another character with other bytes.
        // Composing the whole text blindly would therefore change a name CP932 can already hold.
        QTest::newRow("compatibility ideograph kept")
            << QStringLiteral("\uF929") << QByteArray("\xFA\xE0") << QStringLiteral("\uF929");
    }
    void composesWhereNeeded()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, composed);
        const auto encoded = ToSjis(text);
        // QVERIFY leaves the slot on failure, so the empty optional is not dereferenced below.
        QVERIFY(encoded.has_value());
        QCOMPARE(QByteArray::fromStdString(*encoded), bytes);
        QCOMPARE(ComposedForSjis(text), composed);
    }

    // A near look-alike is no substitute: the yen sign would turn into a path separator.
    void refusesWhatCp932Lacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("accent and emoji") << QStringLiteral("caf\u00e9 \U0001F600");
        QTest::newRow("accent") << QStringLiteral("\u00e9");
        QTest::newRow("yen sign") << QStringLiteral("C:\u00a5www");
        QTest::newRow("wave dash") << QStringLiteral("\u301c");
        QTest::newRow("minus sign") << QStringLiteral("\u2212");
        // Half of a surrogate pair is no character, so there is nothing to encode.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    }
    void refusesWhatCp932Lacks()
    {
        QFETCH(QString, text);
        QVERIFY(!ToSjis(text).has_value());
    }
};

QTEST_GUILESS_MAIN(TestSjis)
#include "tst_Sjis.moc"
