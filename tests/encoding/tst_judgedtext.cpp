// The encoding a whole text is read in, as files, dictionaries, script
// output and a file loaded into the clipboard are read: the sure signs, the
// rules for 7-bit text, valid UTF-8, the reading that is Japanese among
// Shift_JIS and EUC-JP, the tries that follow a guess that does not decode,
// and the UTF-8 byte-order mark. Then a corpus of real text from installed
// packages, every file read in its own encoding.

#include "bench/ReadingCorpus.h"
#include "encoding/core/JapaneseReading.h"
#include "encoding/core/JudgedText.h"
#include "platform/core/Errors.h"

#include "support/EncodingNames.h"

#include <QTest>

#include <map>
#include <string>

using tv::TextEncoding;
using tv::TextEncodingRef;
namespace Encodings = tv::Encodings;
using namespace tv::test;

Q_DECLARE_METATYPE(const TextEncoding*)

namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

QByteArray enc(const TextEncoding* e, const char* utf8)
{
    return QByteArray::fromStdString(e->encode(utf8));
}

const TextEncoding* utf8Marked()
{
    return Encodings::UTF8WithMark().get();
}

// More than the detector's 1000 bytes of ASCII.
QByteArray asciiHead()
{
    return QByteArray("<html><head><title>Reference</title></head>\n").repeated(25);
}

} // namespace

class TestJudgedText : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void japaneseReading_data();
    void japaneseReading();
    void markTakenOffAndPutBack_data();
    void markTakenOffAndPutBack();
    void realCorpus();
};

void TestJudgedText::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<const TextEncoding*>("expected"); // null: nothing decodes the text
    const TextEncoding* fails = nullptr;
    const QByteArray head = asciiHead();
    QVERIFY(head.size() > 1000);

    // 7-bit text: ISO-2022-JP by an escape anywhere, UTF-7 where it forms a
    // character beyond ASCII, else UTF-8.
    QTest::newRow("empty") << QByteArray() << utf8();
    QTest::newRow("ASCII") << QByteArray("The quick brown fox\njumps over\n") << utf8();
    QTest::newRow("ASCII longer than the sample") << head << utf8();
    QTest::newRow("ISO-2022-JP") << enc(jis(), "日本語") << jis();
    QTest::newRow("ISO-2022-JP after byte 999") << head + enc(jis(), "日本語の説明です。") << jis();
    QTest::newRow("ISO-2022-JP, Latin-1 in the -2 form alone") << enc(jis(), "a\u00a0b\n") << jis();
    QTest::newRow("terminal colours are no ISO-2022-JP") << QByteArray("\x1b[31mred\x1b[0m\n") << utf8();
    QTest::newRow("ISO-2022-JP escape that does not decode") << QByteArray("\x1b$B\x1b(B\x1b$Bx") << utf8();
    QTest::newRow("UTF-7 run") << QByteArray("+ZeVnLIqe-") << utf7();
    QTest::newRow("UTF-7 after byte 999") << head + "+ZeVnLIqe-" << utf7();
    QTest::newRow("UTF-7 with a lone plus") << QByteArray("1 + 1 +ZeVnLIqe-") << utf7();
    QTest::newRow("plus minus") << QByteArray("Tolerance +-5%\n") << utf8();
    QTest::newRow("run that forms no character") << QByteArray("x +0000 y-") << utf8();
    QTest::newRow("run of ASCII units") << QByteArray("+AGEAYgBj-") << utf8();
    QTest::newRow("UTF-7 stray bits") << QByteArray("+ZeVnLIqeZe-") << utf8();
    QTest::newRow("changelog date and a later dash") << QByteArray(
        " -- A Maintainer <a@example.org>  Mon, 01 Jan 2024 12:00:00 +0000\n\n"
        "pkg (1.0-2) unstable; urgency=medium\n") << utf8();

    // Valid UTF-8 is UTF-8.
    QTest::newRow("UTF-8 hiragana that Shift_JIS reads too") << QByteArray("あい") << utf8();
    QTest::newRow("UTF-8 ああああ") << QByteArray("ああああ") << utf8();
    QTest::newRow("UTF-8 翻訳") << QByteArray("翻訳") << utf8();
    QTest::newRow("UTF-8 note") << QByteArray("See the README.\nThe 設定 file is here.\n") << utf8();
    QTest::newRow("UTF-8 after an ASCII head") << head + "凛と" << utf8();
    QTest::newRow("UTF-8 mixing ASCII and kana") << QByteArray("ろ|my file.txt|2|0|0") << utf8();
    QTest::newRow("UTF-8 Latin letters in a name") << QByteArray("Jérémy Bobbio\n") << utf8();
    QTest::newRow("UTF-8 micro sign") << QByteArray("waits 5 μs\n") << utf8();
    QTest::newRow("UTF-8 copyright") << QByteArray("© 2024\n") << utf8();
    QTest::newRow("UTF-8 phonetic letters") << QByteArray("/ˈtɛst/ ə\n") << utf8();
    // But a kanji or two of EUC-JP that UTF-8 reads as phonetic letters
    // alone: 表 is C9 BD, U+027D.
    QTest::newRow("EUC-JP 表 that is valid UTF-8") << hex("c9bd") << euc();
    QTest::newRow("EUC-JP 表 among ASCII") << QByteArray("Table ") + hex("c9bd") + " 7.9\n" << euc();

    // Otherwise the reading that is Japanese.
    QTest::newRow("Shift_JIS") << enc(sjis(), "日本語の説明です。") << sjis();
    QTest::newRow("Shift_JIS ああああ") << enc(sjis(), "ああああ") << sjis();
    QTest::newRow("Shift_JIS 翻訳") << enc(sjis(), "翻訳") << sjis();
    QTest::newRow("EUC-JP") << enc(euc(), "日本語の説明です。") << euc();
    QTest::newRow("EUC-JP ああああ") << enc(euc(), "ああああ") << euc();
    QTest::newRow("EUC-JP 翻訳") << enc(euc(), "翻訳") << euc();
    QTest::newRow("EUC-JP kanji and katakana") << enc(euc(), "設定ファイル") << euc();
    QTest::newRow("EUC-JP after an ASCII head") << head + enc(euc(), "日本語の説明です。") << euc();
    QTest::newRow("EUC-JP that Shift_JIS reads too") << head + enc(euc(), "凛と") << euc();
    QTest::newRow("Shift_JIS half-width katakana, odd") << hex("b1b2b3") << sjis();
    QTest::newRow("Shift_JIS second-level kanji both read alike") << hex("e0a1e0a1") << sjis();
    QTest::newRow("EUC-JP half-width katakana reads as Shift_JIS kanji") << hex("8eb18eb2") << sjis();
    QTest::newRow("Shift_JIS cut short") << enc(sjis(), "日本語") + "\x82" << fails;

    // Sure signs of the first bytes, and what follows where they do not decode.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF日本語") << utf8Marked();
    QTest::newRow("UTF-8 mark elsewhere is a character") << QByteArray("日\xEF\xBB\xBF本") << utf8();
    QTest::newRow("UTF-16LE with a mark") << enc(utf16(false, true), "日本語") << utf16(false, true);
    QTest::newRow("UTF-16BE with a mark, no zero byte")
        << enc(utf16(true, true), "日本語の説明です。") << utf16(true, true);
    QTest::newRow("UTF-16BE by its zeros") << enc(utf16(true, false), "abc") << utf16(true, false);
    QTest::newRow("a zero byte in an odd text is no UTF-16") << QByteArray("a\0b", 3) << utf8();
    QTest::newRow("ISO-2022-JP escape among UTF-8") << QByteArray("\x1b$B日本語") << utf8();
}

void TestJudgedText::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(const TextEncoding*, expected);
    const tv::detectKanji detector;
    const std::string all = bytes.toStdString();
    if (!expected) {
        QVERIFY_THROWS_EXCEPTION(tv::EncodingException, tv::decodeJudged(detector, all));
        return;
    }
    const tv::JudgedText judged = tv::decodeJudged(detector, all);
    QCOMPARE(QString::fromStdString(judged.encoding->name()), QString::fromStdString(expected->name()));
    QCOMPARE(judged.encoding.get(), expected);
    QCOMPARE(QByteArray::fromStdString(judged.text), QByteArray::fromStdString(expected->decode(all)));
    // What is read is written back byte for byte, in the forms the text used.
    tv::TextForms forms;
    const std::string text = expected->decode(all, &forms);
    expected->noteForms(all, text, forms);
    QCOMPARE(QByteArray::fromStdString(judged.encoding->encode(text, &forms)), bytes);
    // The readers that take the encoding alone (dictionaries) judge alike.
    QCOMPARE(tv::judgeTextEncoding(detector, all).get(), expected);
}

void TestJudgedText::japaneseReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sjisCommon"); // characters beyond ASCII, common ones, rare ones
    QTest::addColumn<int>("sjisRare");
    QTest::addColumn<int>("eucCommon");
    QTest::addColumn<int>("eucRare");

    QTest::newRow("ASCII") << QByteArray("abc") << 0 << 0 << 0 << 0;
    // EUC-JP hiragana: four half-width katakana in Shift_JIS.
    QTest::newRow("EUC-JP hiragana") << hex("a4a2a4a4") << 0 << 4 << 2 << 0;
    // First-level kanji in EUC-JP; in Shift_JIS three half-width katakana
    // and a lead byte cut short.
    QTest::newRow("EUC-JP 設定") << hex("c0dfc4ea") << 0 << 4 << 2 << 0;
    // A byte EUC-JP does not have ends its reading, counted as rare.
    QTest::newRow("Shift_JIS punctuation and kana") << hex("8142815b8341") << 3 << 0 << 0 << 1;
    QTest::newRow("Shift_JIS user-defined and IBM") << hex("f040fa40") << 0 << 2 << 0 << 1;
    QTest::newRow("Shift_JIS Greek is neither") << hex("839f") << 0 << 0 << 0 << 1;
    QTest::newRow("EUC-JP JIS X 0212") << hex("8fb0a1") << 1 << 1 << 0 << 1;
}

void TestJudgedText::japaneseReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, sjisCommon);
    QFETCH(int, sjisRare);
    QFETCH(int, eucCommon);
    QFETCH(int, eucRare);
    const std::string b = bytes.toStdString();
    const tv::JapaneseReading sj = tv::readAsShiftJis(b);
    const tv::JapaneseReading eu = tv::readAsEucJp(b);
    QCOMPARE(int(sj.common), sjisCommon);
    QCOMPARE(int(sj.rare), sjisRare);
    QCOMPARE(int(eu.common), eucCommon);
    QCOMPARE(int(eu.rare), eucRare);
}

void TestJudgedText::markTakenOffAndPutBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    const QByteArray mark("\xEF\xBB\xBF");
    QTest::newRow("mark and Japanese") << mark + "あいう" << QByteArray("あいう");
    QTest::newRow("mark and ASCII") << mark + "line 1\nline 2\n" << QByteArray("line 1\nline 2\n");
    QTest::newRow("mark alone") << mark << QByteArray();
    QTest::newRow("two marks: the second is text") << mark + mark + "あ" << mark + "あ";
}

void TestJudgedText::markTakenOffAndPutBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    const tv::JudgedText judged = tv::decodeJudged(tv::detectKanji(), bytes.toStdString());
    QCOMPARE(QByteArray::fromStdString(judged.text), text);
    QCOMPARE(judged.encoding.get(), utf8Marked());
    QCOMPARE(QByteArray::fromStdString(judged.encoding->encode(judged.text)), bytes);
    // Changed text gets the mark back too.
    QCOMPARE(QByteArray::fromStdString(judged.encoding->encode("[" + judged.text + "]")),
        QByteArray("\xEF\xBB\xBF[") + text + "]");
}

// Real text of installed packages, each in the encodings that can hold it,
// and the installed changelogs: every file is read in its own encoding.
void TestJudgedText::realCorpus()
{
    tv::bench::CorpusLimits limits;
    limits.manpages = 150;
    limits.pieces = 300;
    limits.changelogs = 150;
    const std::vector<tv::bench::CorpusFile> corpus = tv::bench::readingCorpus(limits);
    std::map<std::string, int> kinds;
    for (const tv::bench::CorpusFile& f : corpus)
        ++kinds[f.kind];
    if (kinds["manpage"] == 0 || kinds["reference"] == 0)
        QSKIP("manpages-ja and debian-reference-ja are not installed");
    const tv::detectKanji detector;
    for (const tv::bench::CorpusFile& f : corpus) {
        std::string got;
        try {
            got = tv::decodeJudged(detector, f.bytes).encoding->name();
        } catch (const tv::EncodingException&) {
            got = "refused";
        }
        if (got != f.truth->name())
            QFAIL(qPrintable(QStringLiteral("%1 in %2 read as %3")
                                 .arg(QString::fromStdString(f.name), QString::fromStdString(f.truth->name()),
                                     QString::fromStdString(got))));
    }
}

QTEST_GUILESS_MAIN(TestJudgedText)
#include "tst_judgedtext.moc"
