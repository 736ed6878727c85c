// The trial palette's preview: hit counts, captions, marks and the replaced
// sample, on the engine and the expander of the pass.

#include <QTest>

#include <string>
#include <vector>

#include "trial/core/TrialSearch.h"

using tv::TextMark;
using tv::TrialEnding;
using tv::TrialOutcome;
using tv::TrialRequest;

namespace {

// Copies the bytes as they are, so rows can hold text that is not UTF-8.
std::string str(const QByteArray& b)
{
    return std::string(b.constData(), size_t(b.size()));
}

// Flags: r regular expression, c case-sensitive, g greedy, d dot matches line ends.
tv::TrialOptions options(const QByteArray& flags)
{
    // A letter that is absent leaves its option false. For example, "rg" gives a greedy,
    // case-insensitive regular expression whose dot stops at line ends.
    tv::TrialOptions o;
    o.regex = flags.contains('r');
    o.caseSensitive = flags.contains('c');
    o.greedy = flags.contains('g');
    o.dotMatchAll = flags.contains('d');
    return o;
}

// "start+length start+length ...", positions in characters.
QByteArray marksText(const std::vector<TextMark>& marks)
{
    // Each mark is written as start+length, so marks {1,2},{4,3} become "1+2 4+3", and no marks
    // give an empty array, as the table's "" expects.
    QByteArrayList parts;
    for (const TextMark& m : marks)
        parts << QByteArray::number(qint64(m.start)) + '+' + QByteArray::number(qint64(m.length));
    return parts.join(' ');
}

QByteArray endingText(TrialEnding e)
{
    switch (e) {
    case TrialEnding::Done: return "done";
    case TrialEnding::EmptySearch: return "empty";
    case TrialEnding::InvalidPattern: return "invalid";
    case TrialEnding::Failed: return "failed";
    }
    // An enumerator without a case yields "?", which no row expects, so the comparison in run()
    // fails.
    return "?";
}

// In the table, a result or caption the run leaves as the palette showed it.
const QByteArray kept = QByteArray();

} // namespace

class TestTrialSearch : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void stepsOncePerTurn_data();
    void stepsOncePerTurn();
    void failureKeepsWhatWasDone();
    void captions();
    void lineBreaks_data();
    void lineBreaks();
    void yenSign();
    void keepFrom();
};

// A null caption or result cell means the outcome leaves that field unset. A "" cell means the
// field is set to empty text.
void TestTrialSearch::run_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QByteArray>("caption"); // kept: unchanged
    QTest::addColumn<QByteArray>("sourceMarks");
    QTest::addColumn<QByteArray>("result"); // kept: unchanged
    QTest::addColumn<QByteArray>("resultMarks");

    // An empty search text searches nothing, in either mode.
    QTest::newRow("empty search, literal")
        << QByteArray("abc") << QByteArray("") << QByteArray("x") << QByteArray("") << QByteArray("empty")
        << QByteArray("検索対象：-件ヒット") << QByteArray("") << kept << QByteArray("");
    QTest::newRow("empty search, regex") << QByteArray("abc") << QByteArray("") << QByteArray("x") << QByteArray("r")
                                         << QByteArray("empty") << QByteArray("検索対象：-件ヒット") << QByteArray("")
                                         << kept << QByteArray("");
    // The empty search ends the run before the replacement is looked at, so a lone "$" is never
    // reported.
    QTest::newRow("empty search, invalid replacement")
        << QByteArray("abc") << QByteArray("") << QByteArray("$") << QByteArray("r") << QByteArray("empty")
        << QByteArray("検索対象：-件ヒット") << QByteArray("") << kept << QByteArray("");
    // An empty sample: nothing found, the result emptied.
    QTest::newRow("empty sample, literal")
        << QByteArray("") << QByteArray("a") << QByteArray("x") << QByteArray("") << QByteArray("done")
        << QByteArray("検索対象：0件ヒット") << QByteArray("") << QByteArray("") << QByteArray("");
    // An empty sample still counts and replaces, giving a caption of 0 and an empty result rather
    // than a kept one.
    QTest::newRow("empty sample, regex") << QByteArray("") << QByteArray("a") << QByteArray("x") << QByteArray("r")
                                         << QByteArray("done") << QByteArray("検索対象：0件ヒット") << QByteArray("")
                                         << QByteArray("") << QByteArray("");

    // The hits sit at 1, 3 and 5. Each is replaced by empty text, so no result mark is made.
    QTest::newRow("a deleted from banana")
        << QByteArray("banana") << QByteArray("a") << QByteArray("") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：3件ヒット") << QByteArray("1+1 3+1 5+1") << QByteArray("bnn") << QByteArray("");
    // With g, \d+ takes whole runs, giving two hits. "[12]" starts at 1 with length 4, and "[345]"
    // starts at 6 because "b" sits at 5.
    QTest::newRow("digit runs, greedy") << QByteArray("a12b345") << QByteArray("(¥d+)") << QByteArray("[$1]")
                                        << QByteArray("rg") << QByteArray("done") << QByteArray("検索対象：2件ヒット")
                                        << QByteArray("1+2 4+3") << QByteArray("a[12]b[345]") << QByteArray("1+4 6+5");
    // Without g, quantifiers are lazy, so \d+ takes one digit per hit. Each "[d]" is three
    // characters long: 1, 4, then 8, 11 and 14 after "b" at 7.
    QTest::newRow("digit runs, lazy") << QByteArray("a12b345") << QByteArray("(¥d+)") << QByteArray("[$1]")
                                      << QByteArray("r") << QByteArray("done") << QByteArray("検索対象：5件ヒット")
                                      << QByteArray("1+1 2+1 4+1 5+1 6+1") << QByteArray("a[1][2]b[3][4][5]")
                                      << QByteArray("1+3 4+3 8+3 11+3 14+3");
    QTest::newRow("a.*b lazy") << QByteArray("aXbYb") << QByteArray("a.*b") << QByteArray("R") << QByteArray("r")
                               << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("0+3")
                               << QByteArray("RYb") << QByteArray("0+1");
    QTest::newRow("a.*b greedy") << QByteArray("aXbYb") << QByteArray("a.*b") << QByteArray("R") << QByteArray("rg")
                                 << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("0+5")
                                 << QByteArray("R") << QByteArray("0+1");
    // An explicit ? keeps that quantifier lazy even when the greedy flag is on.
    QTest::newRow("lazy marker under greedy")
        << QByteArray("aXbYb") << QByteArray("a.*?b") << QByteArray("R") << QByteArray("rg") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("0+3") << QByteArray("RYb") << QByteArray("0+1");

    // An empty hit ends both loops: not counted, but replaced once.
    QTest::newRow("x* on abc") << QByteArray("abc") << QByteArray("x*") << QByteArray("R") << QByteArray("r")
                               << QByteArray("done") << QByteArray("検索対象：0件ヒット") << QByteArray("")
                               << QByteArray("Rabc") << QByteArray("0+1");
    // The empty hit at 0 is not counted, yet R is inserted once before the sample, marked 0+1.
    QTest::newRow("x* on abc, greedy") << QByteArray("abc") << QByteArray("x*") << QByteArray("R") << QByteArray("rg")
                                       << QByteArray("done") << QByteArray("検索対象：0件ヒット") << QByteArray("")
                                       << QByteArray("Rabc") << QByteArray("0+1");
    // The hit "xx" is counted once. After its R, the search restarts at the old end and finds an
    // empty hit before "a", which inserts a second R at 1.
    QTest::newRow("x* after a hit") << QByteArray("xxa") << QByteArray("x*") << QByteArray("R") << QByteArray("rg")
                                    << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("0+2")
                                    << QByteArray("RRa") << QByteArray("0+1 1+1");
    // The stop test follows the search: the empty hit at the end is found,
    // then the start past the end stops the loop.
    QTest::newRow("x|$ on x") << QByteArray("x") << QByteArray("x|$") << QByteArray("R") << QByteArray("r")
                              << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("0+1")
                              << QByteArray("R") << QByteArray("0+1");
    // The empty hit at the end is replaced and marked, but it is not counted.
    QTest::newRow("x|$ on ab") << QByteArray("ab") << QByteArray("x|$") << QByteArray("R") << QByteArray("r")
                               << QByteArray("done") << QByteArray("検索対象：0件ヒット") << QByteArray("")
                               << QByteArray("abR") << QByteArray("2+1");
    // Even a pattern that matches empty text gives an empty result with no mark on an empty
    // sample.
    QTest::newRow("$ on an empty sample")
        << QByteArray("") << QByteArray("$") << QByteArray("R") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：0件ヒット") << QByteArray("") << QByteArray("") << QByteArray("");

    // The replacement sees the hit's characters alone.
    QTest::newRow("look-ahead") << QByteArray("ab") << QByteArray("a(?=b)") << QByteArray("R") << QByteArray("r")
                                << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("0+1")
                                << QByteArray("ab") << QByteArray("0+1");
    // On "b" alone the look-behind fails. The hit is therefore kept unchanged, but it is still
    // marked at 1+1.
    QTest::newRow("look-behind") << QByteArray("ab") << QByteArray("(?<=a)b") << QByteArray("R") << QByteArray("r")
                                 << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("1+1")
                                 << QByteArray("ab") << QByteArray("1+1");
    // With the hit seen alone, the text before and after it are both empty, giving "[||b]", five
    // characters from 1.
    QTest::newRow("text before and after")
        << QByteArray("abc") << QByteArray("b") << QByteArray("[$`|$'|$&]") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("1+1") << QByteArray("a[||b]c") << QByteArray("1+5");
    // A group the pattern lacks inserts nothing, so only $1 contributes: "[a]", length 3.
    QTest::newRow("missing group") << QByteArray("ab") << QByteArray("(a)") << QByteArray("[$2$1]") << QByteArray("r")
                                   << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("0+1")
                                   << QByteArray("[a]b") << QByteArray("0+3");
    // A group that matched nothing inserts empty text, giving "<>".
    QTest::newRow("group that took no part")
        << QByteArray("b") << QByteArray("(a)?b") << QByteArray("<$1>") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("0+1") << QByteArray("<>") << QByteArray("0+2");
    // Each search begins after the inserted text, which is not searched again.
    QTest::newRow("replacement holding the hit, regex")
        << QByteArray("aa") << QByteArray("a") << QByteArray("aa") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：2件ヒット") << QByteArray("0+1 1+1") << QByteArray("aaaa") << QByteArray("0+2 2+2");
    // The replacement loop searches the text as replaced so far: the "a"
    // follows an inserted "x" and is found, though the count did not find it;
    // its own replacement sees "a" alone and leaves it.
    QTest::newRow("inserted text before a look-behind")
        << QByteArray("ba") << QByteArray("(?<=x)a|b") << QByteArray("x") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("0+1") << QByteArray("xa") << QByteArray("0+1 1+1");

    // The look-behind reaches back over two replacements, each laid before
    // the search that follows it.
    QTest::newRow("look-behind over two replacements")
        << QByteArray("aac") << QByteArray("(?<=XX)c|a") << QByteArray("X") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：2件ヒット") << QByteArray("0+1 1+1") << QByteArray("XXc") << QByteArray("0+1 1+1 2+1");
    // Hits never overlap.
    QTest::newRow("aa on aaaa, literal") << QByteArray("aaaa") << QByteArray("aa") << QByteArray("b") << QByteArray("")
                                         << QByteArray("done") << QByteArray("検索対象：2件ヒット")
                                         << QByteArray("0+2 2+2") << QByteArray("bb") << QByteArray("0+1 1+1");
    // Regular-expression mode gives the same two hits as literal mode: "aa" at 0 and at 2, never
    // at 1.
    QTest::newRow("aa on aaaa, regex") << QByteArray("aaaa") << QByteArray("aa") << QByteArray("b") << QByteArray("r")
                                       << QByteArray("done") << QByteArray("検索対象：2件ヒット")
                                       << QByteArray("0+2 2+2") << QByteArray("bb") << QByteArray("0+1 1+1");
    // Each hit's "aa" is skipped by the next search, so the count and the result agree at two
    // hits.
    QTest::newRow("a to aa, literal") << QByteArray("aa") << QByteArray("a") << QByteArray("aa") << QByteArray("")
                                      << QByteArray("done") << QByteArray("検索対象：2件ヒット")
                                      << QByteArray("0+1 1+1") << QByteArray("aaaa") << QByteArray("0+2 2+2");
    // Kana positions count once each, so the hits are 1 and 3. Empty replacements leave no result
    // marks.
    QTest::newRow("literal deletion") << QByteArray("あいうい") << QByteArray("い") << QByteArray("") << QByteArray("")
                                      << QByteArray("done") << QByteArray("検索対象：2件ヒット")
                                      << QByteArray("1+1 3+1") << QByteArray("あう") << QByteArray("");

    // Literal mode: texts as typed, nothing special in them.
    QTest::newRow("literal, case-sensitive, Japanese")
        << QByteArray("あいbB") << QByteArray("b") << QByteArray("X") << QByteArray("c") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("2+1") << QByteArray("あいXB") << QByteArray("2+1");
    // In literal mode "$1" is inserted as two plain characters, and the typed backslash in the
    // sample is left alone.
    QTest::newRow("literal $1 and yen") << QByteArray("a¥b\\c") << QByteArray("¥") << QByteArray("$1") << QByteArray("")
                                        << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("1+1")
                                        << QByteArray("a$1b\\c") << QByteArray("1+2");
    // Without r, the g and d flags change nothing. The dot is plain text, and the CR passes into
    // the result unchanged.
    QTest::newRow("literal dot, regex boxes on")
        << QByteArray("a.b\rc") << QByteArray(".") << QByteArray("*") << QByteArray("gd") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("1+1") << QByteArray("a*b\rc") << QByteArray("1+1");
    // Ignoring case matches both "a" and "A", but not the full-width forms.
    QTest::newRow("literal ignoring case")
        << QByteArray("aAａＡ") << QByteArray("A") << QByteArray("x") << QByteArray("") << QByteArray("done")
        << QByteArray("検索対象：2件ヒット") << QByteArray("0+1 1+1") << QByteArray("xxａＡ") << QByteArray("0+1 1+1");
    // A full-width search letter matches both full-width cases and neither half-width one.
    QTest::newRow("literal full-width ignoring case")
        << QByteArray("aAａＡ") << QByteArray("ａ") << QByteArray("x") << QByteArray("") << QByteArray("done")
        << QByteArray("検索対象：2件ヒット") << QByteArray("2+1 3+1") << QByteArray("aAxx") << QByteArray("2+1 3+1");

    // Case, in both modes.
    QTest::newRow("regex ignoring case") << QByteArray("aA") << QByteArray("A") << QByteArray("x") << QByteArray("r")
                                         << QByteArray("done") << QByteArray("検索対象：2件ヒット")
                                         << QByteArray("0+1 1+1") << QByteArray("xx") << QByteArray("0+1 1+1");
    // With c only the capital matches, at 1.
    QTest::newRow("regex case-sensitive")
        << QByteArray("aA") << QByteArray("A") << QByteArray("x") << QByteArray("rc") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("1+1") << QByteArray("ax") << QByteArray("1+1");

    // The yen sign is a backslash in regular-expression mode, in the
    // replacement too, where a backslash is plain text: no escape decoding.
    QTest::newRow("yen finds a backslash")
        << QByteArray("a¥b\\c") << QByteArray("¥¥") << QByteArray("/") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("3+1") << QByteArray("a¥b/c") << QByteArray("3+1");
    // Each ¥ becomes a backslash that is kept as plain text, so "¥t¥r" inserts four characters.
    QTest::newRow("yen escapes in the replacement stay")
        << QByteArray("ab") << QByteArray("b") << QByteArray("¥t¥r") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("1+1") << QByteArray("a\\t\\r") << QByteArray("1+4");
    // A typed backslash works as in any pattern, and \t finds the tab.
    QTest::newRow("typed backslash") << QByteArray("a\tb") << QByteArray("\\t") << QByteArray("_") << QByteArray("r")
                                     << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("1+1")
                                     << QByteArray("a_b") << QByteArray("1+1");

    // Dot and line ends.
    QTest::newRow("dot stops at a break")
        << QByteArray("a\nb") << QByteArray("a.b") << QByteArray("X") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：0件ヒット") << QByteArray("") << QByteArray("a\rb") << QByteArray("");
    // With d the dot takes the break, so the hit covers a, break and b (0+3) and the whole sample
    // becomes "X".
    QTest::newRow("dot matches a break") << QByteArray("a\nb") << QByteArray("a.b") << QByteArray("X")
                                         << QByteArray("rd") << QByteArray("done") << QByteArray("検索対象：1件ヒット")
                                         << QByteArray("0+3") << QByteArray("X") << QByteArray("0+1");
    // The blank line gives only an empty hit at 2. It goes uncounted but is replaced, and the
    // other breaks reach the result as CR.
    QTest::newRow("blank line, greedy") << QByteArray("a\n\nb") << QByteArray("^¥s*$") << QByteArray("R")
                                        << QByteArray("rg") << QByteArray("done") << QByteArray("検索対象：0件ヒット")
                                        << QByteArray("") << QByteArray("a\rR\rb") << QByteArray("2+1");
    // Each kind of break in the sample becomes one CR, so ¥r finds five one-character hits. The CR
    // LF counts once, which puts every later break one position earlier than its bytes would
    // suggest.
    QTest::newRow("guide CR finds every break")
        << QByteArray("a\nb\r\nc\xE2\x80\xA8"
                      "d\xE2\x80\xA9"
                      "e\rf")
        << QByteArray("¥r") << QByteArray("|") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：5件ヒット") << QByteArray("1+1 3+1 5+1 7+1 9+1") << QByteArray("a|b|c|d|e|f")
        << QByteArray("1+1 3+1 5+1 7+1 9+1");
    // ¥x0D finds the CR LF as its single CR.
    QTest::newRow("guide x0D") << QByteArray("a\r\nb") << QByteArray("¥x0D") << QByteArray("|") << QByteArray("r")
                               << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("1+1")
                               << QByteArray("a|b") << QByteArray("1+1");
    // A pattern's line end, written any way, is one break, as in a pass.
    QTest::newRow("guide x0A finds every break")
        << QByteArray("a\nb\r\nc") << QByteArray("\\x0A") << QByteArray("|") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：2件ヒット") << QByteArray("1+1 3+1") << QByteArray("a|b|c") << QByteArray("1+1 3+1");
    // The two-character line end in the pattern matches one break, whether the sample wrote it as
    // CR LF or LF.
    QTest::newRow("guide CR LF finds a break")
        << QByteArray("a\r\nb\nc") << QByteArray("\\x0D\\x0A") << QByteArray("|") << QByteArray("r")
        << QByteArray("done") << QByteArray("検索対象：2件ヒット") << QByteArray("1+1 3+1") << QByteArray("a|b|c")
        << QByteArray("1+1 3+1");
    // ¥n also finds the break, here an LF in the sample.
    QTest::newRow("typed \\n finds a break")
        << QByteArray("a\nb") << QByteArray("¥n") << QByteArray("|") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("1+1") << QByteArray("a|b") << QByteArray("1+1");
    // The class excluding \n cannot cross the break, so the first pair is skipped. The second pair
    // starts at 5: （0 前1 break2 後3 ）4.
    QTest::newRow("class that stops at a break")
        << QByteArray("（前\n後）（一）") << QByteArray("（[^）\\n]*）") << QByteArray("[]") << QByteArray("r")
        << QByteArray("done") << QByteArray("検索対象：1件ヒット") << QByteArray("5+3") << QByteArray("（前\r後）[]")
        << QByteArray("5+2");

    // Positions are characters: kana, emoji (two UTF-16 units, four bytes)
    // and combining marks each count once.
    QTest::newRow("after emoji") << QByteArray("😀あい😀い") << QByteArray("い") << QByteArray("🎉") << QByteArray("r")
                                 << QByteArray("done") << QByteArray("検索対象：2件ヒット") << QByteArray("2+1 4+1")
                                 << QByteArray("😀あ🎉😀🎉") << QByteArray("2+1 4+1");
    // Each emoji is one character, so the hits are 1 and 3. After the first two-character
    // insertion, the second starts at 4.
    QTest::newRow("emoji, literal") << QByteArray("a😀b😀") << QByteArray("😀") << QByteArray("xy") << QByteArray("")
                                    << QByteArray("done") << QByteArray("検索対象：2件ヒット") << QByteArray("1+1 3+1")
                                    << QByteArray("axybxy") << QByteArray("1+2 4+2");
    // The mark after each か is its own character and stays outside the hits, which land at 0, 2
    // and 3. Each bracketed insertion is three characters.
    QTest::newRow("after a combining mark")
        << QByteArray("か\xE3\x82\x99xか\xE3\x82\x99") << QByteArray("x|か") << QByteArray("[$&]") << QByteArray("r")
        << QByteArray("done") << QByteArray("検索対象：3件ヒット") << QByteArray("0+1 2+1 3+1")
        << QByteArray("[か]\xE3\x82\x99[x][か]\xE3\x82\x99") << QByteArray("0+3 4+3 7+3");
    // The dot takes a whole emoji as one character but stops at the CR, leaving it unmarked
    // between the two hits.
    QTest::newRow("any character, emoji included")
        << QByteArray("😀\r😀") << QByteArray(".") << QByteArray("<$&>") << QByteArray("r") << QByteArray("done")
        << QByteArray("検索対象：2件ヒット") << QByteArray("0+1 2+1") << QByteArray("<😀>\r<😀>")
        << QByteArray("0+3 4+3");

    // A pattern that does not compile: nothing counted, caption and result kept.
    QTest::newRow("lone parenthesis") << QByteArray("abc") << QByteArray("(") << QByteArray("x") << QByteArray("r")
                                      << QByteArray("invalid") << kept << QByteArray("") << kept << QByteArray("");
    // The pattern is compiled and refused even when there is no sample to search.
    QTest::newRow("lone parenthesis on an empty sample")
        << QByteArray("") << QByteArray("a(") << QByteArray("x") << QByteArray("r") << QByteArray("invalid") << kept
        << QByteArray("") << kept << QByteArray("");
    // The lone ¥ becomes a trailing backslash, which does not compile.
    QTest::newRow("lone yen") << QByteArray("a¥") << QByteArray("¥") << QByteArray("x") << QByteArray("r")
                              << QByteArray("invalid") << kept << QByteArray("") << kept << QByteArray("");
    // In literal mode "(" is plain text and is found at 1.
    QTest::newRow("lone parenthesis, literal")
        << QByteArray("a(b") << QByteArray("(") << QByteArray("x") << QByteArray("") << QByteArray("done")
        << QByteArray("検索対象：1件ヒット") << QByteArray("1+1") << QByteArray("axb") << QByteArray("1+1");
}

void TestTrialSearch::run()
{
    QFETCH(QByteArray, sample);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, ending);
    QFETCH(QByteArray, caption);
    QFETCH(QByteArray, sourceMarks);
    QFETCH(QByteArray, result);
    QFETCH(QByteArray, resultMarks);

    // The request fields are sample, search, replacement and options, in that order.
    const TrialOutcome o = tv::trialSearch({str(sample), str(search), str(replacement), options(flags)});
    QCOMPARE(endingText(o.ending), ending);
    QCOMPARE(o.caption.has_value(), !caption.isNull());
    if (o.caption)
        QCOMPARE(QByteArray::fromStdString(*o.caption), caption);
    // Only a Done run carries a count. The empty, invalid and failed endings leave it unset.
    QCOMPARE(o.count.has_value(), ending == "done");
    QCOMPARE(marksText(o.sourceMarks), sourceMarks);
    QCOMPARE(o.result.has_value(), !result.isNull());
    if (o.result)
        QCOMPARE(QByteArray::fromStdString(*o.result), result);
    QCOMPARE(marksText(o.resultMarks), resultMarks);
    // o.sample holds the sample with its breaks made CR, the text the source marks count in.
    QCOMPARE(QByteArray::fromStdString(o.sample), QByteArray::fromStdString(tv::withCrBreaks(str(sample))));
    if (ending == "invalid")
        QVERIFY(!o.failure.empty());
}

void TestTrialSearch::stepsOncePerTurn_data()
{
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<int>("steps");

    // Three counted hits and three replacements.
    QTest::newRow("regex") << QByteArray("banana") << QByteArray("a") << QByteArray("r") << 6;
    QTest::newRow("literal") << QByteArray("banana") << QByteArray("a") << QByteArray("") << 6;
    // The empty hit ends each loop before its step.
    QTest::newRow("empty hit") << QByteArray("abc") << QByteArray("x*") << QByteArray("r") << 0;
    QTest::newRow("empty search") << QByteArray("abc") << QByteArray("") << QByteArray("r") << 0;
}

void TestTrialSearch::stepsOncePerTurn()
{
    QFETCH(QByteArray, sample);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, flags);
    QFETCH(int, steps);
    int taken = 0;
    // The second argument is called once per step, and counting it checks how many turns the loops
    // took.
    tv::trialSearch({str(sample), str(search), "R", options(flags)}, [&] { ++taken; });
    QCOMPARE(taken, steps);
}

void TestTrialSearch::failureKeepsWhatWasDone()
{
    // Catastrophic backtracking runs into the engine's match limit on the
    // second line: the first hit is marked, nothing else is set.
    const std::string sample = "aa\r" + std::string(40, 'a') + "!";
    // $ matches before the CR, so the first line's "aa" is found. A failure while counting leaves
    // both caption and result unset.
    TrialOutcome o = tv::trialSearch({sample, "(a+)+$", "x", options("rg")});
    QCOMPARE(endingText(o.ending), QByteArray("failed"));
    QVERIFY(!o.failure.empty());
    QCOMPARE(marksText(o.sourceMarks), QByteArray("0+2"));
    QVERIFY(!o.caption);
    QVERIFY(!o.result);

    // The replacement loop runs into the limit after its first replacement,
    // whose "x" the look-behind then sees: the count stands, and the result
    // holds what was replaced and the rest of the sample after it.
    const std::string tail = std::string(40, 'a') + "!";
    // The count loop finds only "b" and finishes. The look-behind branch can only fail there, as
    // no "x" precedes the a's.
    o = tv::trialSearch({"b" + tail, "b|(?<=x)(a+)+$", "x", options("rg")});
    QCOMPARE(endingText(o.ending), QByteArray("failed"));
    QCOMPARE(*o.caption, std::string("検索対象：1件ヒット"));
    QCOMPARE(*o.result, "x" + tail);
    QCOMPARE(marksText(o.resultMarks), QByteArray("0+1"));

    // Text that is not UTF-8 is refused before anything is done.
    o = tv::trialSearch({"a\xFF", "a", "x", options("r")});
    QCOMPARE(endingText(o.ending), QByteArray("failed"));
    QVERIFY(!o.caption);
    QVERIFY(!o.result);
    QVERIFY(o.sourceMarks.empty());
}

void TestTrialSearch::captions()
{
    // The count is written as plain digits, so 1234567 appears without separators.
    QCOMPARE(QByteArray::fromStdString(tv::hitCaption(0)), QByteArray("検索対象：0件ヒット"));
    QCOMPARE(QByteArray::fromStdString(tv::hitCaption(1234567)), QByteArray("検索対象：1234567件ヒット"));
    QCOMPARE(QByteArray::fromStdString(tv::emptySearchCaption()), QByteArray("検索対象：-件ヒット"));
}

// Rows cover LF, CR LF as one break, a lone CR kept, LF CR as two, both Unicode separators,
// similar three-byte characters left alone, and a sequence cut short passed through as it is.
void TestTrialSearch::lineBreaks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("none") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\rb\r");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\rb");
    QTest::newRow("CR stays") << QByteArray("a\r\rb") << QByteArray("a\r\rb");
    QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QByteArray("a\r\rb");
    QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8"
                                                  "b")
                                    << QByteArray("a\rb");
    QTest::newRow("paragraph separator") << QByteArray("\xE2\x80\xA9") << QByteArray("\r");
    QTest::newRow("other three-byte characters")
        << QByteArray("\xE2\x80\xA7\xE2\x80\xAA") << QByteArray("\xE2\x80\xA7\xE2\x80\xAA");
    QTest::newRow("cut short") << QByteArray("a\xE2\x80") << QByteArray("a\xE2\x80");
}

void TestTrialSearch::lineBreaks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(tv::withCrBreaks(str(text))), expected);
}

void TestTrialSearch::yenSign()
{
    // Every ¥ becomes a backslash, including a doubled one and one at the end.
    QCOMPARE(QByteArray::fromStdString(tv::yenAsBackslash("¥d+¥¥x¥")), QByteArray("\\d+\\\\x\\"));
    // The full-width yen and the backslash itself stay.
    QCOMPARE(QByteArray::fromStdString(tv::yenAsBackslash("￥\\")), QByteArray("￥\\"));
}

void TestTrialSearch::keepFrom()
{
    // earlier is a Done run on banana with three hits and result "bnn", used as what the palette
    // showed.
    const TrialOutcome earlier = tv::trialSearch({"banana", "a", "", options("r")});
    TrialOutcome invalid = tv::trialSearch({"banana", "(", "", options("r")});
    // An invalid outcome takes the caption, count and result of earlier.
    invalid.keepFrom(earlier);
    QCOMPARE(*invalid.caption, std::string("検索対象：3件ヒット"));
    QCOMPARE(*invalid.count, int64_t(3));
    QCOMPARE(*invalid.result, std::string("bnn"));

    TrialOutcome empty = tv::trialSearch({"banana", "", "", options("r")});
    // An empty-search outcome keeps its own caption and unset count, and takes only the result.
    empty.keepFrom(earlier);
    QCOMPARE(*empty.caption, std::string("検索対象：-件ヒット"));
    QVERIFY(!empty.count);
    QCOMPARE(*empty.result, std::string("bnn"));

    TrialOutcome fresh = tv::trialSearch({"ab", "b", "c", options("r")});
    // A Done outcome keeps its own result and marks, so keepFrom changes neither.
    fresh.keepFrom(earlier);
    QCOMPARE(*fresh.result, std::string("ac"));
    QCOMPARE(fresh.resultMarks, (std::vector<TextMark>{{1, 1}}));
}

QTEST_GUILESS_MAIN(TestTrialSearch)
#include "tst_trial_search.moc"
