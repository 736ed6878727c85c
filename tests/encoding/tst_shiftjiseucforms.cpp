// Shift_JIS and EUC-JP beside their converters: the characters Shift_JIS
// shares with EUC-JP and ISO-2022-JP (the Windows ones too) and the README's
// table of them, and the codes a text used for a character held at two or
// three, noted on reading and written again.

#include "encoding/core/TextEncoding.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

#include "ConverterChecks.h"
#include "support/EncodingNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <string>
#include <utility>

using tv::TextEncoding;
using namespace tv::test;

class TestShiftJisEucForms : public QObject {
    Q_OBJECT

private slots:
    void sameCharacterEverywhere_data();
    void sameCharacterEverywhere();
    void readmeTableOfTwoReadings_data();
    void readmeTableOfTwoReadings();
    void formsKept_data();
    void formsKept();
    void formsInPieces();
    void shiftJisWholeTable();
    void eucJpWholeTable();
};

void TestShiftJisEucForms::sameCharacterEverywhere_data()
{
    QTest::addColumn<QByteArray>("shiftJis");
    QTest::addColumn<QByteArray>("eucJp");
    QTest::addColumn<QByteArray>("jis"); // the two bytes under ESC $ B

    QTest::newRow("wave dash") << hex("8160") << hex("a1c1") << QByteArray("!A");
    QTest::newRow("double vertical line") << hex("8161") << hex("a1c2") << QByteArray("!B");
    QTest::newRow("minus sign") << hex("817c") << hex("a1dd") << QByteArray("!]");
    QTest::newRow("cent sign") << hex("8191") << hex("a1f1") << QByteArray("!q");
    QTest::newRow("pound sign") << hex("8192") << hex("a1f2") << QByteArray("!r");
    QTest::newRow("not sign") << hex("81ca") << hex("a2cc") << QByteArray("\"L");
    QTest::newRow("fullwidth reverse solidus") << hex("815f") << hex("a1c0") << QByteArray("!@");
    QTest::newRow("horizontal bar") << hex("815c") << hex("a1bd") << QByteArray("!=");
    QTest::newRow("hiragana a") << hex("82a0") << hex("a4a2") << QByteArray("$\"");
    // The Windows characters, in NEC row 13 and in the IBM extensions.
    QTest::newRow("circled one") << hex("8740") << hex("ada1") << QByteArray("-!");
    QTest::newRow("roman numeral one") << hex("8754") << hex("adb5") << QByteArray("-5");
    QTest::newRow("parenthesised kabushiki") << hex("878a") << hex("adea") << QByteArray("-j");
    QTest::newRow("numero sign") << hex("8782") << hex("8fa2f1") << QByteArray("-b");
    QTest::newRow("small roman numeral one") << hex("fa40") << hex("8ff3f3") << QByteArray("|q");
    QTest::newRow("IBM kanji") << hex("fa5c") << hex("8fd4e3") << QByteArray("y!");
    QTest::newRow("IBM broken bar") << hex("fa55") << hex("8fa2c3") << QByteArray("||");
    QTest::newRow("fullwidth apostrophe") << hex("fa56") << hex("8ff4a9") << QByteArray("|}");
}

// One rule matches a text whatever its encoding, and each goes back to its
// own bytes.
void TestShiftJisEucForms::sameCharacterEverywhere()
{
    QFETCH(QByteArray, shiftJis);
    QFETCH(QByteArray, eucJp);
    QFETCH(QByteArray, jis);
    const QByteArray jisBytes = "\x1b$B" + jis + "\x1b(B";
    const std::string fromSjis = sjis()->decode(sv(shiftJis));
    QCOMPARE(ba(euc()->decode(sv(eucJp))), ba(fromSjis));
    QCOMPARE(ba(::jis()->decode(sv(jisBytes))), ba(fromSjis));
    QCOMPARE(ba(sjis()->encode(fromSjis)), shiftJis);
    QCOMPARE(ba(euc()->encode(fromSjis)), eucJp);
    QCOMPARE(ba(::jis()->encode(fromSjis)), jisBytes);
}

// The README tells a dictionary's author which character each code with two
// readings is read as; its table must say what the converters do.
void TestShiftJisEucForms::readmeTableOfTwoReadings_data()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("readAs");
    QTest::addColumn<uint>("notAs");

    QFile readme(TV_TEST_DATA "/../../README.md");
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf("## Characters that Japanese codes are read as");
    QVERIFY(start >= 0);
    const QString section = text.mid(start, text.indexOf("\n## ", start + 1) - start);
    static const QRegularExpression code("0x([0-9A-F]+)"), character("U\\+([0-9A-F]{4})");
    int rows = 0;
    for (const QString& line : section.split('\n')) {
        if (!line.startsWith("| 0x"))
            continue;
        const QStringList cells = line.split('|');
        QCOMPARE(cells.size(), 7); // five columns between the bars
        const uint readAs = character.match(cells[4]).captured(1).toUInt(nullptr, 16);
        const uint notAs = character.match(cells[5]).captured(1).toUInt(nullptr, 16);
        QVERIFY2(readAs && notAs, qPrintable(line));
        for (int column = 1; column <= 3; ++column) {
            for (auto it = code.globalMatch(cells[column]); it.hasNext();) {
                const QString hexCode = it.next().captured(1);
                const QByteArray bytes = QByteArray::fromHex(hexCode.toLatin1());
                const QString name = QStringList{"Shift_JIS", "EUC-JP", "ISO-2022-JP"}[column - 1] + " 0x" + hexCode;
                if (column == 1)
                    QTest::newRow(qPrintable(name)) << sjis() << bytes << readAs << notAs;
                else if (column == 2)
                    QTest::newRow(qPrintable(name)) << euc() << bytes << readAs << notAs;
                else if (bytes.size() == 1) {
                    QTest::newRow(qPrintable(name)) << jis() << bytes << readAs << notAs;
                    QTest::newRow(qPrintable(name + ", JIS Roman"))
                        << jis() << "\x1b(J" + bytes + "\x1b(B" << readAs << notAs;
                } else
                    QTest::newRow(qPrintable(name)) << jis() << "\x1b$B" + bytes + "\x1b(B" << readAs << notAs;
            }
        }
        ++rows;
    }
    QVERIFY(rows >= 13);
}

void TestShiftJisEucForms::readmeTableOfTwoReadings()
{
    QFETCH(const TextEncoding*, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(uint, readAs);
    QFETCH(uint, notAs);
    const QByteArray read = ba(encoding->decode(sv(bytes)));
    QCOMPARE(read, utf8Of(readAs));
    QVERIFY(read != utf8Of(notAs));
}

void TestShiftJisEucForms::formsKept_data()
{
    formsKeptColumns();

    // CP932 holds these characters at two or three codes; each comes back in
    // the form the text wrote it in, whichever the converter writes.
    sameBytesRow("SJIS NEC-selected kanji", sjis(), hex("93fa ed40 93fa"));
    sameBytesRow("SJIS IBM kanji", sjis(), hex("93fa fa5c 93fa"));
    sameBytesRow("SJIS NEC row 13 approximately", sjis(), hex("8790"));
    sameBytesRow("SJIS row 2 approximately", sjis(), hex("81e0"));
    sameBytesRow("SJIS IBM roman numeral", sjis(), hex("fa4a"));
    sameBytesRow("SJIS NEC roman numeral", sjis(), hex("8754"));
    sameBytesRow("SJIS NEC-selected small roman numeral", sjis(), hex("eeef"));
    sameBytesRow("SJIS because, row 2", sjis(), hex("81e6"));
    sameBytesRow("SJIS because, NEC row 13", sjis(), hex("879a"));
    sameBytesRow("SJIS because, IBM", sjis(), hex("fa5b"));
    sameBytesRow("SJIS not sign, NEC-selected", sjis(), hex("eef9"));
    sameBytesRow("SJIS NEC-selected broken bar", sjis(), hex("eefa"));
    sameBytesRow("SJIS each character its own form", sjis(), hex("ed40 fa5d 8790 81e6 ed40 fa5d 8790 81e6"));
    // 0x87, 0xED, 0xEE and 0xFA as second bytes, before a first byte.
    sameBytesRow("SJIS candidate bytes as second bytes", sjis(), hex("88ed89ee8afa8287 8790 8181 8790"));
    sameBytesRow("SJIS plain JIS", sjis(), hex("93fa967b8cea 0d0a 41"));
    // A candidate byte as the second byte of a character that another starts.
    sameBytesRow("SJIS candidate bytes as both bytes, then another form", sjis(), hex("fafa 93fa 9682 ee87"));
    // One character in two or three forms, in one line or in several.
    sameBytesRow("SJIS because, three forms", sjis(), hex("879a 81e6 fa5b"));
    sameBytesRow("SJIS not sign, three forms", sjis(), hex("fa54 0d0a 81ca 0d0a eef9"));
    sameBytesRow("SJIS first form the converter's", sjis(), hex("fa5c ed40"));
    sameBytesRow("SJIS NEC-selected and IBM forms", sjis(), hex("eded 82c6 fb4c 0d0a faa7 8141 ed8b 0d0a"));
    sameBytesRow("SJIS one line in two forms", sjis(), hex("81e6 0d0a 879a 0d0a 81e6 0d0a 879a 0d0a 879a"));

    sameBytesRow("EUC NEC row 13 approximately", euc(), hex("adf0"));
    sameBytesRow("EUC row 2 approximately", euc(), hex("a2e2"));
    sameBytesRow("EUC numero sign, NEC row 13", euc(), hex("ade2"));
    sameBytesRow("EUC numero sign, IBM", euc(), hex("8ff4ac"));
    sameBytesRow("EUC numero sign, JIS X 0212", euc(), hex("8fa2f1"));
    sameBytesRow("EUC IBM roman numeral", euc(), hex("8ff3fd"));
    sameBytesRow("EUC IBM kabushiki", euc(), hex("a4a2 8ff4ab a4a2"));
    sameBytesRow("EUC control byte before another form", euc(), hex("88 adfb 9b a2e2 adf0"));
    sameBytesRow("EUC numero sign, three forms", euc(), hex("ade2 8ff4ac 0a 8fa2f1"));
    sameBytesRow("EUC one line in two forms", euc(), hex("a2e2 0a adf0 0a a2e2 0a"));
}

void TestShiftJisEucForms::formsKept()
{
    checkFormsKept();
}

// A text read in pieces through one set of forms is written back as it was,
// and a line added to it takes the form it used first, in whichever piece;
// a large one read in parts on several threads notes its forms all the same.
void TestShiftJisEucForms::formsInPieces()
{
    const QByteArray filler = QByteArray("\x93\xfa\x96\x7b\r\n").repeated(1000);
    for (const auto& [first, later] : {std::pair(hex("81e6"), hex("879a")), std::pair(hex("879a"), hex("81e6"))}) {
        const QByteArray one = first + filler;
        const QByteArray two = filler + later;
        tv::TextForms forms;
        const std::string text = sjis()->decode(sv(one), &forms) + sjis()->decode(sv(two), &forms);
        sjis()->noteForms(sv(one + two), text, forms);
        QCOMPARE(ba(sjis()->encode(text, &forms)), one + two);
        QCOMPARE(ba(sjis()->encode(text + "∵", &forms)), one + filler + first + first);
    }

    QByteArray big = QByteArray("\x93\xfa\x96\x7b\x8c\xea\r\n").repeated(1 << 20);
    big.insert(big.size() / 2 + 1, hex("ed40"));
    big.insert(big.size() * 3 / 4 + 1, hex("adf0")); // 0xAD 0xF0: two half-width katakana
    QCOMPARE(ba(throughForms(sjis(), sv(big))), big);
    QByteArray bigEuc = QByteArray("\xc6\xfc\xcb\xdc\r\n").repeated(1 << 20);
    bigEuc.insert(bigEuc.size() / 2 + 2, hex("adf0"));
    QCOMPARE(ba(throughForms(euc(), sv(bigEuc))), bigEuc);
}

// Every byte sequence of up to two bytes that reads as Shift_JIS is written
// back the same with the forms noted on reading; without them too, except
// where CP932 has one character at two codes: there the text read back is
// the same.
void TestShiftJisEucForms::shiftJisWholeTable()
{
    auto isDuplicateArea = [](int code) {
        return (code >= 0x8790 && code <= 0x879C)  // NEC row 13 copies of row 2
            || (code >= 0xED40 && code <= 0xEEFC)  // NEC-selected IBM extensions
            || (code >= 0xFA40 && code <= 0xFA5B); // IBM copies of NEC symbols
    };
    int readable = 0, moved = 0;
    for (int code = 0; code <= 0xFFFF; ++code) {
        QByteArray bytes;
        if (code < 0x100)
            bytes.append(char(code));
        else if (code >> 8 < 0x81)
            continue;
        else
            bytes.append(char(code >> 8)).append(char(code & 0xFF));
        std::string text;
        try {
            text = sjis()->decode(sv(bytes));
        } catch (const tv::EncodingException&) {
            continue;
        }
        if (code >= 0x100 && tv::Len(text) != 1)
            continue; // a lead byte that reads alone, and the byte after it
        ++readable;
        if (ba(throughForms(sjis(), sv(bytes))) != bytes)
            QFAIL(qPrintable(QString("0x%1 not written back with its forms").arg(code, 4, 16)));
        const std::string back = sjis()->encode(text);
        if (ba(back) == bytes)
            continue;
        ++moved;
        if (!isDuplicateArea(code))
            QFAIL(qPrintable(QString("0x%1 written back as %2").arg(code, 4, 16).arg(QString(ba(back).toHex()))));
        QCOMPARE(ba(sjis()->decode(back)), ba(text));
    }
    QVERIFY(readable > 7000);
    QVERIFY(moved < 400);
}

// Every character of EUC-JP that reads is written back the same with the
// forms noted on reading; without them too, but for the Windows characters
// that have a JIS code or a code of NEC row 13 beside theirs.
void TestShiftJisEucForms::eucJpWholeTable()
{
    int readable = 0, moved = 0;
    auto check = [&](const QByteArray& bytes) {
        std::string text;
        try {
            text = euc()->decode(sv(bytes));
        } catch (const tv::EncodingException&) {
            return;
        }
        ++readable;
        if (ba(throughForms(euc(), sv(bytes))) != bytes)
            QFAIL(qPrintable("not written back with its forms: " + bytes.toHex()));
        const QByteArray back = ba(euc()->encode(text));
        if (back == bytes)
            return;
        ++moved;
        const bool otherForm = bytes.startsWith("\xad") || bytes.startsWith("\x8f\xf3") || bytes.startsWith("\x8f\xf4");
        if (!otherForm || ba(euc()->decode(sv(back))) != ba(text))
            QFAIL(qPrintable("written back differently: " + bytes.toHex()));
    };
    for (int a = 0; a < 0x80; ++a)
        check(QByteArray(1, char(a)));
    for (int b = 0xA1; b <= 0xFE; ++b) {
        check(QByteArray("\x8e").append(char(b)));
        for (int c = 0xA1; c <= 0xFE; ++c) {
            check(QByteArray().append(char(b)).append(char(c)));
            check(QByteArray("\x8f").append(char(b)).append(char(c)));
        }
    }
    QVERIFY(readable > 12000);
    QVERIFY(moved < 40);
}

QTEST_GUILESS_MAIN(TestShiftJisEucForms)
#include "tst_shiftjiseucforms.moc"
