// The strict converters: what each encoding reads, what is refused both
// ways, that a text comes back unchanged, large texts in slices and in parts
// on several threads, and the shared encoding objects.

#include "encoding/core/TextEncoding.h"
#include "platform/core/Errors.h"

#include "ConverterChecks.h"
#include "support/EncodingNames.h"

#include <QRandomGenerator>
#include <QTest>

#include <string>
#include <string_view>

using tv::TextEncoding;
namespace Encodings = tv::Encodings;

using namespace tv::test;

namespace {

// Where CP932 names a character that EUC-JP and ISO-2022-JP name otherwise,
// Shift_JIS reads the JIS one.
uint32_t jisFormOf(uint32_t cp)
{
    // Seven code points are mapped and every other one passes through unchanged; everyCharacter
    // applies this only when the encoding under test is sjis(), so a Shift_JIS encode of U+FF5E
    // counts as correct when it reads back as U+301C.
    switch (cp) {
    case 0xFF5E: return 0x301C;
    case 0x2225: return 0x2016;
    case 0xFF0D: return 0x2212;
    case 0xFFE0: return 0x00A2;
    case 0xFFE1: return 0x00A3;
    case 0xFFE2: return 0x00AC;
    case 0xFFE4: return 0x00A6;
    }
    // A code point the converter refuses also lands here, but everyCharacter returns on the
    // refusal before asking for its expected form.
    return cp;
}

// A text with something of everything the Japanese encodings hold.
const QByteArray kJapanese = "日本語の文章、ＡＢＣと（全角）。〜‖−¢£¬―＼ ASCII \\ ~ +-!\r次の行\n";

} // namespace

// Qt Test runs each private slot as one test; a slot with a _data partner runs once for each row
// the partner adds, and reads that row's columns by name with QFETCH.
class TestTextEncoding : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void undecodable_data();
    void undecodable();
    void unencodable_data();
    void unencodable();
    void roundTrip_data();
    void roundTrip();
    void formsKept_data();
    void formsKept();
    void everyCharacter_data();
    void everyCharacter();
    void utf16Forms();
    void largeInputs();
    void textsInParts();
    void sharedObjects();
};

// Each row gives an encoding, its bytes and the UTF-8 text decode must return, covering one-, two-
// and three-byte forms, the JIS set switches, UTF-16 marks and surrogates, UTF-7 runs and the
// UTF-8 mark.
void TestTextEncoding::decode_data()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("SJIS backslash and tilde") << sjis() << QByteArray("a\\b~c") << QByteArray("a\\b~c");
    QTest::newRow("SJIS hiragana") << sjis() << hex("82a082a2") << QByteArray("あい");
    QTest::newRow("SJIS half-width katakana") << sjis() << hex("b1dfa1") << QByteArray("ｱﾟ｡");
    QTest::newRow("SJIS NEC row 13") << sjis() << hex("8740") << QByteArray("①");
    QTest::newRow("SJIS IBM not sign") << sjis() << hex("fa54") << QByteArray("¬");
    QTest::newRow("SJIS IBM broken bar") << sjis() << hex("fa55") << QByteArray("¦");
    // The first user-defined Shift_JIS code reads as U+E000, the first private-use code point.
    QTest::newRow("SJIS user-defined") << sjis() << hex("f040") << utf8Of(0xE000);
    QTest::newRow("SJIS empty") << sjis() << QByteArray() << QByteArray();

    QTest::newRow("EUC hiragana") << euc() << hex("a4a2") << QByteArray("あ");
    QTest::newRow("EUC half-width katakana") << euc() << hex("8eb1") << QByteArray("ｱ");
    QTest::newRow("EUC JIS X 0212") << euc() << hex("8fb0a9") << QByteArray("丨");
    QTest::newRow("EUC fullwidth tilde") << euc() << hex("8fa2b7") << QByteArray("～");
    QTest::newRow("EUC NEC row 13") << euc() << hex("41ada1ade2a4a2") << QByteArray("A①№あ");
    QTest::newRow("EUC IBM extension") << euc() << hex("8ff3f38ff4ab") << QByteArray("ⅰ㈱");
    // The two-byte user-defined code and the same code behind 0x8F read as two different
    // private-use code points, U+E000 and U+E3AC.
    QTest::newRow("EUC user-defined") << euc() << hex("f5a18ff5a1") << utf8Of(0xE000) + utf8Of(0xE3AC);

    QTest::newRow("JIS X 0208") << jis() << QByteArray("\x1b$B$\"$$\x1b(B") << QByteArray("あい");
    QTest::newRow("JIS 1978 set") << jis() << QByteArray("\x1b$@$\"\x1b(B") << QByteArray("あ");
    QTest::newRow("JIS Roman reads as ASCII") << jis() << QByteArray("\x1b(J\\~\x1b(B") << QByteArray("\\~");
    QTest::newRow("JIS katakana") << jis() << QByteArray("\x1b(I1_\x1b(B") << QByteArray("ｱﾟ");
    // ESC . A puts Latin-1 into G2 and ESC N takes one byte from it, so '%' after the shift reads
    // as the yen sign and the 'b' after it is ASCII again.
    QTest::newRow("JIS Latin-1 by single shift") << jis() << QByteArray("a\x1b.A\x1bN%b") << QByteArray("a¥b");
    QTest::newRow("JIS X 0212, detector form") << jis() << QByteArray("\x1b$D0)\x1b(B") << QByteArray("丨");
    QTest::newRow("JIS X 0212, -2 form") << jis() << QByteArray("\x1b$(D0)\x1b(B") << QByteArray("丨");
    QTest::newRow("JIS line ends") << jis() << QByteArray("\x1b$B$\"\x1b(B\r\n") << QByteArray("あ\r\n");
    // The trailing "-!" stands after ESC ( B, so it is ASCII and stays a hyphen and an exclamation
    // mark, while the same bytes under ESC $ B read as ①.
    QTest::newRow("JIS NEC row 13") << jis() << QByteArray("\x1b$B$\"-!-j\x1b(B-!") << QByteArray("あ①㈱-!");
    QTest::newRow("JIS IBM extensions") << jis() << QByteArray("\x1b$By!|q\x1b(B") << QByteArray("纊ⅰ");
    QTest::newRow("JIS row 13 under the 1978 set") << jis() << QByteArray("\x1b$@-!\x1b(B") << QByteArray("①");
    // The pair after ESC $ A and the NEC row 13 pair after ESC $ B both read as ①, so row 13 is
    // still read after a switch away from another two-byte set.
    QTest::newRow("JIS row 13 after the -2 sets") << jis() << QByteArray("\x1b$A\"Y\x1b$B-!\x1b(B") << QByteArray("①①");

    QTest::newRow("UTF-16BE with mark") << utf16(true, true) << hex("feff30420041") << QByteArray("あA");
    // An encoding that carries a mark still reads bytes with none, as for a line after the first.
    QTest::newRow("UTF-16BE later line") << utf16(true, true) << hex("30420041") << QByteArray("あA");
    QTest::newRow("UTF-16LE with mark") << utf16(false, true) << hex("fffe42304100") << QByteArray("あA");
    QTest::newRow("UTF-16LE without mark") << utf16(false, false) << hex("42304100") << QByteArray("あA");
    QTest::newRow("UTF-16BE surrogate pair") << utf16(true, false) << hex("d83dde00") << QByteArray("😀");
    // Only a value that carries a mark drops one.
    QTest::newRow("UTF-16BE mark as text") << utf16(true, false) << hex("feff0041") << QByteArray("\uFEFFA");

    QTest::newRow("UTF-7 Japanese") << utf7() << QByteArray("+ZeVnLIqe-") << QByteArray("日本語");
    QTest::newRow("UTF-7 plus") << utf7() << QByteArray("a+-b") << QByteArray("a+b");
    // An open base64 run is closed by the end of the bytes or by a character outside the base64
    // letters, without needing '-'.
    QTest::newRow("UTF-7 run closed by the end") << utf7() << QByteArray("x+AGE") << QByteArray("xa");
    QTest::newRow("UTF-7 run closed by a space") << utf7() << QByteArray("+AGE x") << QByteArray("a x");
    QTest::newRow("UTF-7 minus after text") << utf7() << QByteArray("a-") << QByteArray("a-");
    // A '+' that is followed by neither a base64 letter nor '-' reads as a plain '+', and the
    // later run "+ZeU-" is still decoded.
    QTest::newRow("UTF-7 lone plus") << utf7() << QByteArray("C+$ +ZeU- 1+ 2+\n") << QByteArray("C+$ 日 1+ 2+\n");
    QTest::newRow("UTF-7 lone plus after a run") << utf7() << QByteArray("+ZeU-+.") << QByteArray("日+.");

    QTest::newRow("UTF-8 as is") << utf8() << QByteArray("日本\r") << QByteArray("日本\r");
    // The mark at the start is no text; elsewhere it is a character.
    const TextEncoding* marked = Encodings::UTF8WithMark().get();
    QTest::newRow("UTF-8 with mark") << marked << QByteArray("\xEF\xBB\xBF日本") << QByteArray("日本");
    QTest::newRow("UTF-8 with mark, later line") << marked << QByteArray("日本\r") << QByteArray("日本\r");
    // Only one mark at the very start is taken off; a second one directly after it stays as a
    // character.
    QTest::newRow("UTF-8 with mark, two marks")
        << marked << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF日") << QByteArray("\xEF\xBB\xBF日");
    QTest::newRow("UTF-8 mark as text") << utf8() << QByteArray("\xEF\xBB\xBF日") << QByteArray("\xEF\xBB\xBF日");
}

void TestTextEncoding::decode()
{
    QFETCH(const TextEncoding*, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(ba(encoding->decode(sv(bytes))), text);
}

// Every row here must make decode throw EncodingException rather than yield a replacement
// character.
void TestTextEncoding::undecodable_data()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    // 0x81 is a lead byte, and the bytes end before its trail.
    QTest::newRow("SJIS lead at the end") << sjis() << hex("4181");
    QTest::newRow("SJIS bad trail") << sjis() << hex("8120");
    QTest::newRow("SJIS 0x80") << sjis() << hex("80");
    QTest::newRow("SJIS 0xA0") << sjis() << hex("a0");
    QTest::newRow("SJIS 0xFD") << sjis() << hex("fd");
    QTest::newRow("SJIS unassigned") << sjis() << hex("8540");

    QTest::newRow("EUC cut pair") << euc() << hex("41a4");
    QTest::newRow("EUC bad single shift 2") << euc() << hex("8ee0");
    QTest::newRow("EUC cut single shift 3") << euc() << hex("8fb0");
    QTest::newRow("EUC unassigned") << euc() << hex("a9a1");
    QTest::newRow("EUC 0xFF") << euc() << hex("ff");

    QTest::newRow("JIS unknown ESC ( A") << jis() << QByteArray("a\x1b(Ab");
    QTest::newRow("JIS unknown ESC $ ( B") << jis() << QByteArray("\x1b$(B$\"\x1b(B");
    // An ESC cut off by the end, and an ESC $ missing its final byte, are refused instead of being
    // read as text.
    QTest::newRow("JIS lone ESC at the end") << jis() << QByteArray("ab\x1b");
    QTest::newRow("JIS escape cut short") << jis() << QByteArray("ab\x1b$");
    QTest::newRow("JIS cut pair") << jis() << QByteArray("\x1b$B$");
    QTest::newRow("JIS bad second byte") << jis() << QByteArray("\x1b$B!\x7f");
    QTest::newRow("JIS eight-bit byte") << jis() << hex("41a4a2");

    QTest::newRow("UTF-16 odd length") << utf16(true, false) << hex("004100");
    QTest::newRow("UTF-16 lone high surrogate") << utf16(true, false) << hex("d8000041");
    QTest::newRow("UTF-16 lone low surrogate") << utf16(false, false) << hex("00dc4100");
    QTest::newRow("UTF-16 high surrogate at the end") << utf16(true, true) << hex("feffd83d");

    // Ten base64 letters carry 60 bits: three 16-bit units and 12 bits left over, more than a run
    // may end with.
    QTest::newRow("UTF-7 stray bits") << utf7() << QByteArray("+AAAAAAAAAA-");
    // One letter carries only 6 bits, less than one 16-bit unit, so the run holds no character.
    QTest::newRow("UTF-7 one letter") << utf7() << QByteArray("+1-555");
    // "AGEA" is 24 bits, one unit for 'a' and 8 bits left over when the bytes end.
    QTest::newRow("UTF-7 stray bits at the end") << utf7() << QByteArray("a+AGEA");
    QTest::newRow("UTF-7 lone plus at the end") << utf7() << QByteArray("a+");
    QTest::newRow("UTF-7 tilde") << utf7() << QByteArray("a~b");
    QTest::newRow("UTF-7 eight-bit byte") << utf7() << hex("4180");

    QTest::newRow("UTF-8 overlong") << utf8() << hex("c080");
    QTest::newRow("UTF-8 surrogate") << utf8() << hex("eda080");
    QTest::newRow("UTF-8 cut") << utf8() << hex("41e381");
    QTest::newRow("UTF-8 beyond U+10FFFF") << utf8() << hex("f4908080");
}

void TestTextEncoding::undecodable()
{
    QFETCH(const TextEncoding*, encoding);
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(tv::EncodingException, encoding->decode(sv(bytes)));
}

// Every row here must make encode throw, whether for a character the encoding lacks or for input
// that is not valid UTF-8.
void TestTextEncoding::unencodable_data()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    QTest::addColumn<QByteArray>("text");

    // Each of these characters has no code in Shift_JIS, so the converter throws instead of
    // writing a look-alike.
    QTest::newRow("SJIS Hangul") << sjis() << QByteArray("a한");
    QTest::newRow("SJIS e acute") << sjis() << QByteArray("café");
    QTest::newRow("SJIS yen sign") << sjis() << QByteArray("¥100");
    QTest::newRow("SJIS overline") << sjis() << QByteArray("‾");
    QTest::newRow("SJIS em dash") << sjis() << QByteArray("a—b");
    QTest::newRow("SJIS language tag") << sjis() << utf8Of(0xE0041);
    QTest::newRow("SJIS emoji") << sjis() << QByteArray("😀");

    // The CP932 forms of the characters that EUC-JP-MS writes at JIS codes
    // would read back as the JIS characters.
    QTest::newRow("EUC parallel to") << euc() << QByteArray("∥");
    QTest::newRow("EUC fullwidth hyphen-minus") << euc() << QByteArray("－");
    QTest::newRow("EUC fullwidth not sign") << euc() << QByteArray("￢");
    QTest::newRow("EUC fullwidth broken bar") << euc() << QByteArray("￤");
    QTest::newRow("EUC yen sign") << euc() << QByteArray("¥");
    QTest::newRow("EUC overline") << euc() << QByteArray("‾");
    QTest::newRow("EUC language tag") << euc() << utf8Of(0xE007F);

    QTest::newRow("JIS raw ESC") << jis() << QByteArray("a\x1b(Bb");
    QTest::newRow("JIS overline") << jis() << QByteArray("‾");
    QTest::newRow("JIS language tag") << jis() << utf8Of(0xE0001);
    QTest::newRow("JIS emoji") << jis() << QByteArray("あ😀");
    QTest::newRow("JIS Thai") << jis() << QByteArray("ก");

    // C0 80 is an overlong UTF-8 form and E3 81 is a three-byte sequence cut short; every
    // encoding, UTF-8 included, must refuse both as input.
    for (const TextEncoding* e : {sjis(), euc(), jis(), utf8(), utf7(), utf16(true, true), utf16(false, false)}) {
        QTest::addRow("%s not UTF-8", qPrintable(label(e))) << e << hex("41c080");
        QTest::addRow("%s cut UTF-8", qPrintable(label(e))) << e << hex("41e381");
    }
}

void TestTextEncoding::unencodable()
{
    QFETCH(const TextEncoding*, encoding);
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(tv::EncodingException, encoding->encode(sv(text)));
}

void TestTextEncoding::roundTrip_data()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("sameBytes"); // whether the bytes are written one way only

    const QByteArray halfWidth = "ｱｲｳｴｵﾞﾟ｡｢｣";
    const QByteArray supplementary = "丨é";
    const QByteArray unicode = "Ünïcödé 한국어 😀 ¥‾—\x1b\t";
    for (const TextEncoding* e : {sjis(), euc(), jis()}) {
        // For JIS the Japanese and half-width rows compare only the text read back from the second
        // writing, not its bytes; the other two Japanese encodings compare bytes.
        QTest::addRow("%s Japanese", qPrintable(label(e))) << e << kJapanese << (e != jis());
        QTest::addRow("%s half-width", qPrintable(label(e))) << e << halfWidth + "x" << (e != jis());
        QTest::addRow("%s empty", qPrintable(label(e))) << e << QByteArray() << true;
    }
    QTest::newRow("EUC JIS X 0212") << euc() << supplementary << true;
    QTest::newRow("JIS JIS X 0212") << jis() << supplementary << false;
    // The yen sign in the -2 form's Latin-1 set, beside a backslash, kanji,
    // half-width katakana and a control.
    QTest::newRow("JIS yen sign") << jis() << QByteArray("¥100\\¥ 円¥ｱ¥\t¥¥\r¥") << true;
    for (const TextEncoding* e : {utf16(true, false), utf16(true, true), utf16(false, false), utf16(false, true),
             utf8(), Encodings::UTF8WithMark().get()}) {
        QTest::addRow("%s Japanese", qPrintable(label(e))) << e << kJapanese << true;
        QTest::addRow("%s beyond", qPrintable(label(e))) << e << unicode << true;
        QTest::addRow("%s empty", qPrintable(label(e))) << e << QByteArray() << true;
    }
    // UTF-7 rows never compare bytes; a second writing only has to read back as the text.
    QTest::newRow("UTF-7 Japanese") << utf7() << kJapanese << false;
    QTest::newRow("UTF-7 beyond") << utf7() << unicode << false;
    QTest::newRow("UTF-7 plus and minus") << utf7() << QByteArray("a+b-c+-d\\e~") << false;
    QTest::newRow("UTF-7 run before a newline") << utf7() << QByteArray("日本\nx") << false;
}

// Text -> bytes -> text gives the text; bytes that this program wrote read
// back and are written again the same, byte for byte where the encoding has
// one way of writing a text.
void TestTextEncoding::roundTrip()
{
    QFETCH(const TextEncoding*, encoding);
    QFETCH(QByteArray, text);
    QFETCH(bool, sameBytes);
    // The text is written, read back, and written again from what was read, so the second writing
    // shows whether the converter reproduces its own output.
    const std::string bytes = encoding->encode(sv(text));
    const std::string back = encoding->decode(bytes);
    QCOMPARE(ba(back), text);
    const std::string again = encoding->encode(back);
    // Without sameBytes, the second writing may differ from the first as long as it reads back as
    // the original text.
    if (sameBytes)
        QCOMPARE(ba(again), ba(bytes));
    else
        QCOMPARE(ba(encoding->decode(again)), text);
}

void TestTextEncoding::formsKept_data()
{
    // The columns and the check come from ConverterChecks and are shared with the Shift_JIS and
    // EUC-JP tests of noted forms.
    formsKeptColumns();

    // Encodings with one form for each character: nothing to note.
    sameBytesRow("UTF-8", utf8(), "\xe2\x91\xa0\"Z");
    // The bytes begin with the big-endian mark, as an encoding built with a mark writes them.
    sameBytesRow("UTF-16BE", utf16(true, true), hex("feff 2460 0022"));
}

void TestTextEncoding::formsKept()
{
    checkFormsKept();
}

void TestTextEncoding::everyCharacter_data()
{
    QTest::addColumn<const TextEncoding*>("encoding");
    // UTF-8 is left out, since every code point checked has a UTF-8 form.
    for (const TextEncoding* e : {sjis(), euc(), jis(), utf7(), utf16(true, true), utf16(false, false)})
        QTest::addRow("%s", qPrintable(label(e))) << e;
}

// Every character is either refused or read back as itself (Shift_JIS: as
// the JIS form of the few that CP932 names otherwise); nothing is written as
// a look-alike or left out.
void TestTextEncoding::everyCharacter()
{
    QFETCH(const TextEncoding*, encoding);
    // UTF-16 and UTF-7 can write every code point checked here, so a refusal fails the test only
    // for them; the Japanese encodings may refuse.
    const bool allOfThem
        = encoding->kind() == TextEncoding::Kind::UTF16 || encoding->kind() == TextEncoding::Kind::UTF7;
    int written = 0;
    auto check = [&](uint32_t cp) {
        const QByteArray c = utf8Of(cp);
        std::string bytes;
        try {
            bytes = encoding->encode(sv(c));
        } catch (const tv::EncodingException&) {
            if (allOfThem)
                QFAIL(qPrintable(QString("U+%1 refused").arg(cp, 4, 16, QChar('0'))));
            return;
        }
        ++written;
        // Only Shift_JIS expects the JIS form; for the other encodings every character written
        // must read back as itself.
        const uint32_t expected = encoding == sjis() ? jisFormOf(cp) : cp;
        if (ba(encoding->decode(bytes)) != utf8Of(expected))
            QFAIL(qPrintable(QString("U+%1 does not read back").arg(cp, 4, 16, QChar('0'))));
    };
    // The whole Basic Multilingual Plane is checked except U+D800 to U+DFFF, which are surrogates
    // and have no UTF-8 form.
    for (uint32_t cp = 0; cp < 0x10000; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            check(cp);
    // The 128 tag characters, which the unencodable rows show the Japanese encodings refuse.
    for (uint32_t cp = 0xE0000; cp <= 0xE007F; ++cp)
        check(cp);
    // A sample of the supplementary planes: 0x10000, 0x103E5 and every 997th code point after,
    // 1052 in all.
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; cp += 997)
        check(cp);
    QVERIFY(written > 7000); // the Japanese sets at least
}

// The byte order and the mark of each of the four UTF-16 forms.
void TestTextEncoding::utf16Forms()
{
    QCOMPARE(ba(utf16(true, false)->encode("Aあ")), hex("00413042"));
    QCOMPARE(ba(utf16(true, true)->encode("Aあ")), hex("feff00413042"));
    QCOMPARE(ba(utf16(false, false)->encode("Aあ")), hex("41004230"));
    QCOMPARE(ba(utf16(false, true)->encode("Aあ")), hex("fffe41004230"));
    // An encoding with a mark writes it even for empty text.
    QCOMPARE(ba(utf16(false, true)->encode("")), hex("fffe"));
    QCOMPARE(ba(utf16(true, false)->encode("😀")), hex("d83dde00"));
}

// Texts of several megabytes go through in slices with the output grown as
// needed; characters cut by a slice end and the Shift_JIS fix-up across slice
// ends come out whole.
void TestTextEncoding::largeInputs()
{
    // Forty rounds of about 64 KB each build roughly 2.6 MB in each encoding, with the same text
    // in UTF-8 beside them.
    QByteArray sjisBytes, eucBytes, text;
    const int slice = 64 << 10;
    for (int round = 1; round <= 40; ++round) {
        // Slices of 64 KB, each taking up the lead byte that the one before
        // left: the pair here starts at its slice's last byte.
        const int pad = round * slice - round - int(sjisBytes.size());
        // The padding puts each round's first pair at byte round * 65536 - round: 65535 in round
        // 1, 131070 in round 2, so the place of the pair against the 64 KB edge moves back by one
        // byte each round.
        sjisBytes += QByteArray(pad, 'a') + hex("8191") + hex("8160") + hex("82a0");
        eucBytes += QByteArray(pad, 'a') + hex("a1f1") + hex("a1c1") + hex("a4a2");
        text += QByteArray(pad, 'a') + "¢〜あ";
    }
    QCOMPARE(ba(sjis()->decode(sv(sjisBytes))), text);
    QCOMPARE(ba(euc()->decode(sv(eucBytes))), text);
    QCOMPARE(ba(sjis()->encode(sv(text))), sjisBytes);
    QCOMPARE(ba(euc()->encode(sv(text))), eucBytes);

    // Half-width katakana: one byte of Shift_JIS, three of UTF-8.
    const QByteArray kana = hex("b1").repeated(3 << 20);
    // 3 << 20 is 3,145,728 one-byte characters, which become 9,437,184 bytes of UTF-8, three times
    // the input, so the output must grow well past the input size.
    const QByteArray kanaText = QByteArray("ｱ").repeated(3 << 20);
    QCOMPARE(ba(sjis()->decode(sv(kana))), kanaText);
    const QByteArray jisKana = "\x1b(I" + QByteArray("1").repeated(3 << 20) + "\x1b(B";
    QCOMPARE(ba(jis()->decode(sv(jisKana))), kanaText);
    // The kana are written as JIS and read again, and only the text is compared, since JIS bytes
    // are not compared elsewhere either.
    QCOMPARE(ba(jis()->decode(jis()->encode(sv(kanaText)))), kanaText);

    // A lone lead byte after megabytes of good text is still refused, so the last slice is checked
    // as strictly as the first.
    QVERIFY_THROWS_EXCEPTION(tv::EncodingException, sjis()->decode(sv(sjisBytes + hex("81"))));
}

// Texts of several megabytes are converted in parts on several threads: the
// result is the same as for the whole, wherever the parts are cut.
void TestTextEncoding::textsInParts()
{
    // Each piece pairs the Shift_JIS and EUC-JP hex of one text, so both byte strings and the
    // expected text grow in step.
    struct Piece {
        const char* shiftJis;
        const char* eucJp;
        const char* text;
    };
    const Piece pieces[] = {
        {"8160", "a1c1", "〜"},
        {"8191", "a1f1", "¢"},
        {"82a0", "a4a2", "あ"},
        {"93fa967b", "c6fccbdc", "日本"},
        {"20", "20", " "},
        {"0a", "0a", "\n"},
        {"41", "41", "A"},
    };
    QByteArray sjisBytes, eucBytes, text;
    // The fixed seed gives the same sequence of pieces on every run.
    QRandomGenerator rng(4);
    // The loop stops once the Shift_JIS bytes reach 6 << 20, 6,291,456 bytes.
    while (sjisBytes.size() < (6 << 20)) {
        const Piece& p = pieces[rng.bounded(int(std::size(pieces)))];
        sjisBytes += hex(p.shiftJis);
        eucBytes += hex(p.eucJp);
        text += p.text;
    }
    QCOMPARE(ba(sjis()->decode(sv(sjisBytes))), text);
    QCOMPARE(ba(euc()->decode(sv(eucBytes))), text);

    // A bad byte far into the text is reported where it stands.
    const qsizetype at = sjisBytes.indexOf(' ', 5 << 20);
    // The space at or after 5 MB becomes 0x80, a byte Shift_JIS refuses alone, and the error
    // message must give its place in the whole input, not in a part.
    QByteArray bad = sjisBytes;
    bad[at] = char(0x80);
    try {
        (void)sjis()->decode(sv(bad));
        QFAIL("decoded");
    } catch (const tv::EncodingException& e) {
        // The space after the number keeps a longer offset that merely starts with the same digits
        // from passing.
        QVERIFY2(QByteArray(e.what()).contains("offset " + QByteArray::number(at) + " "), e.what());
    }

    // Without a byte to cut after (all of them 0x80 or above), and with
    // katakana that outgrow the room of a part, the text goes through whole.
    QCOMPARE(ba(sjis()->decode(sv(hex("82a0").repeated(3 << 20)))), QByteArray("あ").repeated(3 << 20));
    // Groups of 999 kana and a space, 6000 of them, make 6,000,000 bytes that become 17,988,000
    // bytes of UTF-8 (2998 per group).
    const QByteArray kana = (hex("b1").repeated(999) + " ").repeated(6000);
    QCOMPARE(ba(euc()->decode(sv(hex("a4a2").repeated(3 << 20)))), QByteArray("あ").repeated(3 << 20));
    const QByteArray kanaText = (QByteArray("ｱ").repeated(999) + " ").repeated(6000);
    // The spaces give places to cut, but each part decodes to about three times its size.
    QCOMPARE(ba(sjis()->decode(sv(kana))), kanaText);
}

// Encodings::UTF8() and Encodings::UTF16() hand out one shared object for each set of arguments,
// compared by pointer.
void TestTextEncoding::sharedObjects()
{
    QCOMPARE(Encodings::UTF8().get(), Encodings::UTF8().get());
    QCOMPARE(Encodings::UTF8()->kind(), TextEncoding::Kind::UTF8);
    // All four byte-order and mark combinations are shared, and each reports the order and mark it
    // was asked for.
    for (bool bigEndian : {false, true}) {
        for (bool mark : {false, true}) {
            const auto& e = Encodings::UTF16(bigEndian, mark);
            QCOMPARE(e.get(), Encodings::UTF16(bigEndian, mark).get());
            QCOMPARE(e->kind(), TextEncoding::Kind::UTF16);
            QCOMPARE(e->bigEndian(), bigEndian);
            QCOMPARE(e->hasByteOrderMark(), mark);
        }
    }
    // The names of the Shift_JIS encoding and of little-endian UTF-16 with a mark; the mark does
    // not appear in the name.
    QCOMPARE(sjis()->name(), std::string("Shift_JIS"));
    QCOMPARE(utf16(false, true)->name(), std::string("UTF-16LE"));
}

// QTEST_GUILESS_MAIN builds main without a GUI application, and the .moc include brings in the
// meta-object code of the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
