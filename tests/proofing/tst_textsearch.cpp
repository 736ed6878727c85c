// Plain-text search and replace-all of rules that are not regular expressions.

#include <QTest>

#include <string>

#include "proofing/core/TextSearch.h"

namespace {
// Copies exactly size() bytes, so a CR or a zero byte inside the test data reaches the searcher
// unchanged.
std::string str(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}
} // namespace

// A data-driven Qt test: each _data method declares columns and rows, and QTest then runs the
// matching method once per row, reading the columns back with QFETCH.
class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void replaceAll_data();
    void replaceAll();
};

void TestTextSearch::find_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<bool>("caseSensitive");
    // The search starts at this byte offset into the UTF-8 text, and start and end are the byte
    // offsets of the hit, with end exclusive.
    QTest::addColumn<int>("startByte");
    QTest::addColumn<int>("start"); // -1: none
    QTest::addColumn<int>("end");

    // Each kana takes three bytes in UTF-8, so the first "a" sits at bytes 6 to 7.
    QTest::newRow("bytes among kana") << QByteArray("ああaあa") << QByteArray("a") << true << 0 << 6 << 7;
    // Starting at byte 7 skips the first hit, so the next "a" is found after the third kana, at
    // bytes 10 to 11.
    QTest::newRow("bytes, next one") << QByteArray("ああaあa") << QByteArray("a") << true << 7 << 10 << 11;
    // The text is 3+3+1+3+1 = 11 bytes long, so a search starting at its end finds nothing.
    QTest::newRow("bytes, none after") << QByteArray("ああaあa") << QByteArray("a") << true << 11 << -1 << -1;
    QTest::newRow("bytes, case counts") << QByteArray("xABCx abc") << QByteArray("abc") << true << 0 << 6 << 9;
    QTest::newRow("ignoring case") << QByteArray("xABCx") << QByteArray("abc") << false << 0 << 1 << 4;
    // の fills bytes 0 to 3 and each full-width letter takes three more, so ＡＢ spans bytes 3 to 9
    // once case is folded.
    QTest::newRow("full-width ignoring case") << QByteArray("のＡＢ") << QByteArray("ａｂ") << false << 0 << 3 << 9;
    QTest::newRow("full-width, case counts") << QByteArray("のＡＢ") << QByteArray("ａｂ") << true << 0 << -1 << -1;
    // Starting at byte 1 passes over the "abc" at byte 0, so the hit is "ABC" at bytes 3 to 6.
    QTest::newRow("ignoring case from an offset") << QByteArray("abcABC") << QByteArray("Abc") << false << 1 << 3 << 6;
    QTest::newRow("cut short at the end") << QByteArray("xab") << QByteArray("abc") << false << 0 << -1 << -1;
    // An empty search text gives no hit, rather than an empty match at the start.
    QTest::newRow("empty search text") << QByteArray("abc") << QByteArray("") << false << 0 << -1 << -1;
    QTest::newRow("CR in the search text") << QByteArray("a\rb") << QByteArray("A\rB") << false << 0 << 0 << 3;
}

void TestTextSearch::find()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, find);
    QFETCH(bool, caseSensitive);
    QFETCH(int, startByte);
    QFETCH(int, start);
    QFETCH(int, end);
    // The expected start is -1 when a row expects no hit, so presence is checked first and the
    // offsets only when there is one.
    auto hit = tv::findText(str(text), str(find), size_t(startByte), caseSensitive);
    QCOMPARE(hit.has_value(), start >= 0);
    if (hit) {
        QCOMPARE(int(hit->start), start);
        QCOMPARE(int(hit->end), end);
    }
}

void TestTextSearch::replaceAll_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("count");

    QTest::newRow("ignoring case") << QByteArray("ABC abc Abc") << QByteArray("abc") << QByteArray("x") << false
                                   << QByteArray("x x x") << 3;
    QTest::newRow("case counts") << QByteArray("ABC abc Abc") << QByteArray("ABC") << QByteArray("x") << true
                                 << QByteArray("x abc Abc") << 1;
    // Matches do not overlap: "aaaa" matches at bytes 0 and 2 but not at 1, giving "bb" and a
    // count of 2.
    QTest::newRow("no overlap") << QByteArray("aaaa") << QByteArray("aa") << QByteArray("b") << true << QByteArray("bb")
                                << 2;
    // The search goes on after each inserted replacement, so "a" becomes "aa" twice and the run
    // does not loop.
    QTest::newRow("inserted text is not searched")
        << QByteArray("aa") << QByteArray("a") << QByteArray("aa") << false << QByteArray("aaaa") << 2;
    // An empty replacement deletes each match, here two three-byte い.
    QTest::newRow("deleting") << QByteArray("あいあい") << QByteArray("い") << QByteArray("") << true
                              << QByteArray("ああ") << 2;
    QTest::newRow("nothing found") << QByteArray("abc") << QByteArray("x") << QByteArray("y") << false
                                   << QByteArray("abc") << 0;
    // Only the full-width word matches, so full-width and ASCII letters are not folded together.
    QTest::newRow("full-width") << QByteArray("ＴｅＸとtex") << QByteArray("ｔｅｘ") << QByteArray("TeX") << false
                                << QByteArray("TeXとtex") << 1;
}

void TestTextSearch::replaceAll()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replacement);
    QFETCH(bool, caseSensitive);
    QFETCH(QByteArray, expected);
    QFETCH(int, count);
    // replaceAllText edits its string in place and returns how many matches it replaced, so a copy
    // is passed and read back afterwards.
    std::string t = str(text);
    QCOMPARE(int(tv::replaceAllText(t, str(find), str(replacement), caseSensitive)), count);
    QCOMPARE(QByteArray::fromStdString(t), expected);
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
