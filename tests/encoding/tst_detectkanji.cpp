// The encoding detector: single detector scores, the sure signs and their
// order, the choice by score with its tie-breaks, and the 1000-byte window.

#include "encoding/core/detectKanji.h"

#include "support/EncodingNames.h"

#include <QRandomGenerator>
#include <QTest>

#include <string>
#include <string_view>

namespace tv {

// Reads single scores, which the detector keeps to itself.
struct DetectKanjiProbe {
    // The order of the enumerators is what the row names print, since scores_data labels rows with
    // int(d): JIS is 0 and EUC is 5.
    enum Detector { JIS, UNI, UTF8, UTF7, SJIS, EUC };
    // Each call builds a fresh detector and asks the one Judge method that matches d, with true as
    // its second argument, so a score never depends on an earlier call.
    static int score(Detector d, std::string_view s)
    {
        // Const is enough here because the Judge methods are called on a const object.
        const detectKanji k;
        switch (d) {
        case JIS: return k.JudgeJIS(s, true);
        case UNI: return k.JudgeUNI(s, true);
        case UTF8: return k.JudgeUTF8(s, true);
        case UTF7: return k.JudgeUTF7(s, true);
        case SJIS: return k.JudgeSJIS(s, true);
        case EUC: return k.JudgeEUC(s, true);
        }
        // Only a Detector outside the six enumerators gets here, for instance one cast from an
        // int, and it yields -1 instead of falling off the end without a return.
        return -1;
    }
};

} // namespace tv

using tv::DetectKanjiProbe;
using tv::TextEncoding;
using tv::TextEncodingRef;
namespace Encodings = tv::Encodings;

// Registering the enum lets QTest::addColumn and QFETCH carry it as a column type, as scores_data
// and scores do.
Q_DECLARE_METATYPE(DetectKanjiProbe::Detector)
Q_DECLARE_METATYPE(const TextEncoding*)

using namespace tv::test;

namespace {

// Rows compare with the detector's own sureSign constant, so they still pass if that value
// changes.
constexpr int kSure = tv::detectKanji::sureSign;

// The view spans size() bytes rather than stopping at the first zero, so rows with zero bytes
// reach the detector whole; it stays valid only while the array lives.
std::string_view sv(const QByteArray& b)
{
    return {b.constData(), size_t(b.size())};
}

// Two hex digits per byte: "1b2442" gives the three bytes ESC $ B.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// The letters a to z repeat, so ascii(28) is "abcdefghijklmnopqrstuvwxyzab"; none of these bytes
// is ESC, zero, high, plus or minus, so the filler carries no sign and opens no run.
QByteArray ascii(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char('a' + i % 26));
    return b;
}

// n bytes of ASCII with `insert` placed at position at.
QByteArray asciiWith(int n, int at, const QByteArray& insert)
{
    // The sample starts as n letters and keeps that length while at + insert.size() <= n, so the
    // inserted bytes sit at a known offset inside the window.
    QByteArray b = ascii(n);
    // The replacement is the same size as the span it overwrites: asciiWith(1000, 997, "\x1b$B")
    // puts ESC at 997, $ at 998 and B at 999, the last byte of the window.
    b.replace(at, insert.size(), insert);
    return b;
}

} // namespace

// Each _data slot fills a table of rows and its partner slot runs once per row, reading the
// columns by name with QFETCH.
class TestDetectKanji : public QObject {
    Q_OBJECT

private slots:
    void scores_data();
    void scores();
    void sureSigns_data();
    void sureSigns();
    void choice_data();
    void choice();
    void utf7Like_data();
    void utf7Like();
    // The single column holds a head that the test slot trims to 1006 bytes before it adds random
    // tails.
    void onlyTheWindowCounts_data();
    void onlyTheWindowCounts();
};

void TestDetectKanji::scores_data()
{
    // The column names must match the QFETCH names in scores(), which reads them back by name.
    QTest::addColumn<DetectKanjiProbe::Detector>("detector");
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<int>("expected");
    using D = DetectKanjiProbe;

    // Every detector scores 0 on an empty sample, one row per detector.
    for (D::Detector d : {D::JIS, D::UNI, D::UTF8, D::UTF7, D::SJIS, D::EUC})
        QTest::addRow("empty sample %d", int(d)) << d << QByteArray() << 0;

    // Escapes: both bytes after ESC are tested, and both must exist.
    QTest::newRow("JIS ESC $ B at 0") << D::JIS << hex("1b2442") << kSure;
    QTest::newRow("JIS ESC ( A") << D::JIS << QByteArray("\x1b(A") << 33;
    QTest::newRow("JIS ESC $ A") << D::JIS << QByteArray("\x1b$A") << 33;
    QTest::newRow("JIS ESC $ ( D") << D::JIS << QByteArray("\x1b$(D") << 37;
    // The escape has only one byte after it, which is short of the two it tests, so this is a
    // score of 40 rather than a sure sign.
    QTest::newRow("JIS ESC second to last") << D::JIS << QByteArray("abc\x1b$") << 40;
    QTest::newRow("JIS ESC last") << D::JIS << QByteArray("abc\x1b") << 37;
    QTest::newRow("JIS bytes 0x80 and up weigh nothing") << D::JIS << hex("8182") << 0;
    // All three escape bytes lie inside positions 997 to 999, so the escape counts in full.
    QTest::newRow("JIS escape at 997 of 1000") << D::JIS << asciiWith(1000, 997, "\x1b$B") << kSure;
    // ESC sits at 998 and $ at 999, and the sample ends at 1000, so the second byte the escape
    // needs is missing; the score is 49, not a sure sign.
    QTest::newRow("JIS escape at 998 of 1000") << D::JIS << asciiWith(1000, 998, "\x1b$") << 49;

    // UTF-16: units of two bytes, three after 0xD8-0xDF; a zero never pairs.
    QTest::newRow("UNI little-endian mark") << D::UNI << hex("fffe4100") << kSure;
    // A big-endian mark earns the full 100 but, unlike the little-endian one, not the sure score.
    QTest::newRow("UNI big-endian mark is no sign") << D::UNI << hex("feff3042") << 100;
    QTest::newRow("UNI zero at 0") << D::UNI << hex("0041") << kSure;
    QTest::newRow("UNI zero after a byte stands alone") << D::UNI << hex("4100") << kSure;
    QTest::newRow("UNI zero reached on the walk") << D::UNI << hex("41424300") << kSure;
    // Here FF FE starts at an odd offset inside a two-byte unit, so it counts as no mark and the
    // score drops to 66.
    QTest::newRow("UNI mark inside a unit") << D::UNI << hex("41fffe") << 66;
    // A unit led by D8 takes three bytes, so the two zeros inside it never pair as a zero unit.
    QTest::newRow("UNI zeros inside a three-byte unit") << D::UNI << hex("d800004142") << 100;
    QTest::newRow("UNI 0xD8 with one byte after") << D::UNI << hex("4142d841") << 50;

    // The UTF-7-like score.
    QTest::newRow("UTF7 abc") << D::UTF7 << QByteArray("abc") << 50;
    QTest::newRow("UTF7 +AGE-") << D::UTF7 << QByteArray("+AGE-") << 100;
    QTest::newRow("UTF7 a-b") << D::UTF7 << QByteArray("a-b") << 33;
    QTest::newRow("UTF7 unclosed run") << D::UTF7 << QByteArray("+abc") << 0;
    QTest::newRow("UTF7 plus restarts the run") << D::UTF7 << QByteArray("+ab+cd-") << 57;
    QTest::newRow("UTF7 space inside a run") << D::UTF7 << QByteArray("+a b-") << 80;
    QTest::newRow("UTF7 high bytes outside a run") << D::UTF7 << hex("8090a0ff") << 0;
    QTest::newRow("UTF7 lone minus after ASCII") << D::UTF7 << QByteArray("ab-") << 33;

    // Shift_JIS, EUC-JP and UTF-8 tables.
    for (D::Detector d : {D::UTF8, D::SJIS, D::EUC}) {
        // For each of the UTF-8, Shift_JIS and EUC-JP detectors, a lone byte of 0x80 and up scores
        // 0 and a lone byte below it scores 50; row names join the hex and the detector's number.
        for (const char* b : {"80", "a0", "ff"})
            QTest::addRow("byte %s alone in %d", b, int(d)) << d << hex(b) << 0;
        for (const char* b : {"41", "0d", "7f"})
            QTest::addRow("byte %s alone in %d", b, int(d)) << d << hex(b) << 50;
    }
    // The same bytes are scored by several detectors to show where they part ways: Shift_JIS
    // hiragana 82 A0 gets 100 from SJIS but 0 from EUC and UTF8.
    QTest::newRow("SJIS hiragana") << D::SJIS << hex("82a0") << 100;
    QTest::newRow("EUC on SJIS hiragana") << D::EUC << hex("82a0") << 0;
    QTest::newRow("UTF8 on SJIS hiragana") << D::UTF8 << hex("82a0") << 0;
    QTest::newRow("EUC hiragana") << D::EUC << hex("a4a2a4a4") << 100;
    QTest::newRow("SJIS on EUC hiragana") << D::SJIS << hex("a4a2a4a4") << 50;
    QTest::newRow("UTF8 on EUC hiragana") << D::UTF8 << hex("a4a2a4a4") << 0;
    QTest::newRow("EUC on three katakana bytes") << D::EUC << hex("b1b2b3") << 66;
    QTest::newRow("EUC on one katakana byte") << D::EUC << hex("b1") << 0;
    QTest::newRow("SJIS E0-EF lead") << D::SJIS << hex("e8a1") << 100;
    QTest::newRow("EUC E0-EF lead") << D::EUC << hex("e8a1") << 100;
    QTest::newRow("UTF8 on UTF-8 hiragana") << D::UTF8 << hex("e38182e38184") << 100;
    // The Shift_JIS detector also gives UTF-8 hiragana 100, which is why choice_data settles this
    // case as a tie.
    QTest::newRow("SJIS on UTF-8 hiragana") << D::SJIS << hex("e38182e38184") << 100;
    QTest::newRow("EUC on UTF-8 hiragana") << D::EUC << hex("e38182e38184") << 0;
    QTest::newRow("EUC single shift 2") << D::EUC << hex("8ea1") << 100;
    QTest::newRow("SJIS on single shift 2") << D::SJIS << hex("8ea1") << 100;
    QTest::newRow("EUC single shift 2 out of range") << D::EUC << hex("8ee0") << 0;
    QTest::newRow("EUC single shift 3 broken") << D::EUC << hex("8fa141") << 16;
    // The lead byte 82 has no trail byte after it, and the score falls to 25.
    QTest::newRow("SJIS lead at the end") << D::SJIS << hex("4182") << 25;
    QTest::newRow("SJIS lead before 0x7F") << D::SJIS << hex("827f") << 25;
    QTest::newRow("EUC single shift 3 at the end") << D::EUC << hex("8fa1") << 0;
    QTest::newRow("UTF8 cut at the end") << D::UTF8 << hex("41e381") << 16;
    QTest::newRow("UTF8 C0 80") << D::UTF8 << hex("c080") << 100;
    QTest::newRow("UTF8 FE and five") << D::UTF8 << hex("fe8080808080") << 100;
    QTest::newRow("UTF8 FF and five") << D::UTF8 << hex("ffbfbfbfbfbf") << 100;
    QTest::newRow("UTF8 F8 and four") << D::UTF8 << hex("f880808080") << 100;
    QTest::newRow("UTF8 lead, short, continuation alone") << D::UTF8 << hex("e38141") << 16;
    QTest::newRow("UTF8 mark cut short") << D::UTF8 << hex("41efbb") << 16;

    // Positions 0 to 999 are visited; a sequence starting at 999 reads on.
    QByteArray sjisLong = "a" + hex("82a0").repeated(500); // 2001 points over 2000
    // The sample is "a" plus 500 pairs, 1001 bytes, so the pair whose lead sits at 999 has its
    // trail at 1000 and still counts.
    QTest::newRow("SJIS pair at 999-1000") << D::SJIS << sjisLong << 100;
    QByteArray eucLong = hex("8fa1a1").repeated(334); // 333 whole + one from 999: 2004 over 2000
    QTest::newRow("EUC triple from 999") << D::EUC << eucLong << 100;
    // 166 six-byte and one three-byte sequence fill 0-998; one more from 999:
    // 2010 points over 2000, 100.5, which the conversion truncates.
    QByteArray utf8Long = hex("fc8080808080").repeated(166) + hex("e38182") + hex("fc8080808080");
    // The last six-byte sequence starts at 999 and is read to its end, five bytes beyond the
    // window.
    QTest::newRow("UTF8 six bytes from 999") << D::UTF8 << utf8Long << 100;
    // Here the sample itself ends after the lead at 999, so there is no trail to read on to, and
    // the score is 49.
    QTest::newRow("SJIS cut at 1000 by the sample") << D::SJIS << ascii(999) + hex("82") << 49;
}

void TestDetectKanji::scores()
{
    QFETCH(DetectKanjiProbe::Detector, detector);
    QFETCH(QByteArray, sample);
    QFETCH(int, expected);
    // sv views sample, which QFETCH keeps alive for the whole call.
    QCOMPARE(DetectKanjiProbe::score(detector, sv(sample)), expected);
}

void TestDetectKanji::sureSigns_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<const TextEncoding*>("expected");

    // The first bytes are an escape, then a zero, then a UTF-8 mark; ISO-2022-JP wins, which sets
    // the order of the signs.
    QTest::newRow("escape beats zero and UTF-8 mark") << hex("1b2442242200efbbbf") << jis();
    QTest::newRow("escape in plain ASCII") << QByteArray("abc\x1b(Jdef") << jis();
    QTest::newRow("escape at 999-1001 of 1002") << asciiWith(1002, 999, "\x1b$B") << jis();
    // ESC $ ( D scores 37 as JIS, not the sure score, so the text falls back to Shift_JIS.
    QTest::newRow("ESC $ ( D is no escape") << QByteArray("abc\x1b$(Ddef") << sjis();
    QTest::newRow("escape cut by the sample end") << QByteArray("abc\x1b$") << sjis();

    QTest::newRow("zero beats UTF-8 mark") << hex("efbbbf4100") << utf16(true, false);
    QTest::newRow("zero at 999") << asciiWith(1000, 999, QByteArray(1, '\0')) << utf16(false, false);
    // A zero at 1000 lies outside positions 0 to 999 and is not seen.
    QTest::newRow("zero at 1000 unseen") << asciiWith(1001, 1000, QByteArray(1, '\0')) << sjis();
    QTest::newRow("little-endian mark") << hex("fffe41004200") << utf16(false, true);
    QTest::newRow("big-endian mark with zeros") << hex("feff00410042") << utf16(true, true);
    QTest::newRow("big-endian mark without zeros is no sign") << hex("feff30423044") << sjis();
    QTest::newRow("big-endian by its zeros") << hex("004100420043") << utf16(true, false);
    QTest::newRow("little-endian by its zeros") << hex("410042004300") << utf16(false, false);
    QTest::newRow("little-endian Japanese by its zeros") << hex("42300a0044300a00") << utf16(false, false);
    // FF FE after two bytes of text gives unmarked little-endian UTF-16, not the marked one of the
    // row above.
    QTest::newRow("little-endian mark after text") << hex("4142fffe4344") << utf16(false, false);

    QTest::newRow("UTF-8 mark at 0") << hex("efbbbf") << utf8();
    QTest::newRow("UTF-8 mark after 500 ASCII") << ascii(500) + hex("efbbbf") + ascii(100) << utf8();
    QTest::newRow("UTF-8 mark breaks a sequence") << hex("e381efbbbf") + "\x82\xa0" << utf8();
    QTest::newRow("UTF-8 mark from 999 of 1002") << asciiWith(1002, 999, hex("efbbbf")) << utf8();
    QTest::newRow("UTF-8 mark at 1000 unseen") << asciiWith(1003, 1000, hex("efbbbf")) << sjis();
}

void TestDetectKanji::sureSigns()
{
    QFETCH(QByteArray, sample);
    QFETCH(const TextEncoding*, expected);
    // The copy lets the last check prove that JudgeCode left the caller's bytes as they were.
    const QByteArray before = sample; // NOLINT(performance-unnecessary-copy-initialization): what the sample was
    const TextEncodingRef got = tv::detectKanji().JudgeCode(sv(sample));
    QVERIFY(got);
    QCOMPARE(got->name(), expected->name());
    QCOMPARE(got->hasByteOrderMark(), expected->hasByteOrderMark());
    // Comparing pointers proves the detector hands back the shared encoding objects, not equal
    // copies.
    QCOMPARE(got.get(), expected); // the shared objects themselves
    QCOMPARE(sample, before);
    // Where a sign was found the answer is sure; the rows without one fall
    // back on the scores.
    const tv::detectKanji::Judgement judged = tv::detectKanji().Judge(sv(sample));
    QCOMPARE(judged.encoding, got);
    // In this table only the rows expecting Shift_JIS lack a sign, so sure must be false for those
    // rows and true for all others.
    QCOMPARE(judged.sure, expected != sjis());
}

void TestDetectKanji::choice_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<const TextEncoding*>("expected");

    // With nothing to score, the choice falls to Shift_JIS.
    QTest::newRow("empty") << QByteArray() << sjis();
    QTest::newRow("plain ASCII") << QByteArray("The quick brown fox\rjumps over\r") << sjis();
    QTest::newRow("ASCII with hyphens") << QByteArray("well-known e-mail") << sjis();
    QTest::newRow("Shift_JIS text") << hex("93fa967b8cea82cc95b68f91") << sjis();
    QTest::newRow("UTF-8 text") << QByteArray("日本語の文章です。") << utf8();
    QTest::newRow("UTF-8 beats Shift_JIS by a wide margin") << hex("e381820d") << utf8();
    QTest::newRow("EUC-JP text") << hex("c6fccbdcb8eca4cecab8bdf1") << euc();
    QTest::newRow("half-width katakana, even") << hex("b1b2b3b4") << euc();
    QTest::newRow("half-width katakana, one") << hex("b1") << sjis();

    // Ties and near ties.
    QTest::newRow("UTF-8 ties Shift_JIS") << hex("e38182e38184") << sjis();
    QTest::newRow("UTF-8 ties Shift_JIS at 60") << hex("a4a2e38182") << sjis();
    QTest::newRow("UTF-8 ties EUC-JP") << hex("c2a1c2a1") << sjis();
    QTest::newRow("EUC-JP ties Shift_JIS at 100") << hex("e0a1e0a1") << sjis();
    QTest::newRow("EUC-JP ties Shift_JIS at 61") << hex("82a00da4a20da4a20d") << sjis();
    // 62 over 61, 40 and 22.
    QTest::newRow("UTF-8 one point above")
        << hex("e381820d").repeated(4) + hex("c3a90d").repeated(5) + hex("82a00d").repeated(4) + ascii(11) << utf8();
    // 51 over 50 and 25.
    QTest::newRow("EUC-JP one point above")
        << hex("82a00d") + hex("a4a20d").repeated(2) + hex("8fa1a10d") + hex("800d").repeated(4) + ascii(5) << euc();
}

void TestDetectKanji::choice()
{
    QFETCH(QByteArray, sample);
    QFETCH(const TextEncoding*, expected);
    const tv::detectKanji::Judgement judged = tv::detectKanji().Judge(sv(sample));
    QVERIFY(judged.encoding);
    QCOMPARE(judged.encoding->name(), expected->name());
    // A name match alone would pass for a copy; the pointer check requires the shared object.
    QCOMPARE(judged.encoding.get(), expected);
    // Of the answers by score only UTF-7 is sure: it rests on a run.
    QCOMPARE(judged.sure, expected == utf7());
}

void TestDetectKanji::utf7Like_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<const TextEncoding*>("expected");

    // A run that forms a unit beyond ASCII.
    QTest::newRow("Japanese") << QByteArray("+ZeVnLIqe-") << utf7();
    QTest::newRow("ten letters, stray bits left") << QByteArray("+ZeVnLIqeZe-") << utf7();
    QTest::newRow("one such run among ASCII ones") << QByteArray("+AGE- +ZeV- +AGI-") << utf7();
    QTest::newRow("tilde after the run") << QByteArray("+ZeVn-~") << utf7();
    // Score above 50, but no run forms anything beyond ASCII.
    QTest::newRow("plus minus") << QByteArray("Tolerance +-5%") << sjis();
    QTest::newRow("plus minus in a sentence") << QByteArray("Voltage 5V +- 10%") << sjis();
    QTest::newRow("phone number") << QByteArray("+1-555-1234") << sjis();
    QTest::newRow("run of ASCII units") << QByteArray("+AGE-") << sjis();
    QTest::newRow("eight letters of ASCII units") << QByteArray("+AGEAYgBj-") << sjis();
    QTest::newRow("ten letters of NUL units") << QByteArray("+AAAAAAAAAA-") << sjis();
    QTest::newRow("letters after a space are no unit") << QByteArray("C++ is fun- really") << sjis();
    QTest::newRow("run open at the end of a whole text") << QByteArray("+AGEAYgBj-+ZeVnLIqe") << sjis();
    // A sample of 1000 bytes or more may be cut inside a run.
    const QByteArray cutRun = QByteArray("+AGEAYgBj-").repeated(99) + "+ZeVnLIqeZeVnLIqe-";
    // left(1000) cuts the sample inside the final run, and the run still counts as UTF-7.
    QTest::newRow("run cut at the sample end") << cutRun.left(1000) << utf7();
    QTest::newRow("run cut inside a longer script output") << cutRun << utf7();
    // Truncation: 50.98 is not above 50, 51.02 is.
    QTest::newRow("just below the threshold") << ascii(250) + "+ZeV-" << sjis();
    QTest::newRow("just above the threshold") << ascii(240) + "+ZeV-" << utf7();
    // UTF-7 is 7-bit, so neither a tie with a Shift_JIS score above 50 (66
    // each here) nor a lead over it makes Shift_JIS bytes UTF-7.
    QTest::newRow("tie with Shift_JIS above 50") << hex("82a0") + "+AB-" << sjis();
    // A UTF-7 run that does form Japanese still loses once Shift_JIS bytes are present.
    QTest::newRow("ahead of Shift_JIS bytes") << hex("82a0") + "+ZeVnLIqe-" << sjis();
}

void TestDetectKanji::utf7Like()
{
    // choice() reads the sample and expected columns of the current row, which utf7Like_data
    // declares with the same names and types, so its checks run unchanged here.
    choice();
}

void TestDetectKanji::onlyTheWindowCounts_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("ASCII") << ascii(1006);
    // Each head is at least 1006 bytes before trimming: 503 pairs give 1006, 112 copies of the
    // nine-byte 日本語 give 1008, and 101 ten-byte runs give 1010.
    QTest::newRow("Shift_JIS") << hex("82a0").repeated(503);
    QTest::newRow("EUC-JP") << hex("a4a2").repeated(503);
    QTest::newRow("UTF-8") << QByteArray("日本語").repeated(112);
    QTest::newRow("UTF-7") << QByteArray("+AGEAYgBj-").repeated(101);
}

// Bytes from 1006 on (beyond the longest look-ahead from 999) never change
// the answer.
void TestDetectKanji::onlyTheWindowCounts()
{
    QFETCH(QByteArray, head);
    // Trimming to 1006 can cut a character short; the UTF-8 head keeps 111 whole copies and 7
    // bytes, ending one byte into 語.
    head.truncate(1006);
    const tv::detectKanji detector;
    // The answer for the head alone is the reference that every longer sample must match.
    const TextEncodingRef plain = detector.JudgeCode(sv(head));
    // A fixed seed makes the twenty tails the same on every run, so a failure can be repeated.
    QRandomGenerator rng(1006);
    for (int round = 0; round < 20; ++round) {
        // Each tail is 1 to 2999 bytes long; the zeros only size it and are overwritten below.
        QByteArray tail(int(rng.bounded(1, 3000)), '\0');
        for (char& c : tail)
            c = char(rng.bounded(256));
        const QByteArray sample = head + tail;
        // Only names are compared, so any tail that changed the chosen encoding would fail here.
        QCOMPARE(detector.JudgeCode(sv(sample))->name(), plain->name());
    }
}

// The test binary gets a main that needs no GUI.
QTEST_GUILESS_MAIN(TestDetectKanji)
#include "tst_detectkanji.moc"
