// The regular-expression engine: options, lazy repeats, empty matches, line
// ends, replacement patterns and failures, on small texts.

#include <QTest>

#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "proofing/core/RegEx.h"
#include "proofing/core/TextEdits.h"
#include "support/NoThreads.h"
#include "support/Wait.h"

using tv::RegEx;
using tv::TextEdits;

namespace {

std::string str(const QByteArray& b)
{
    // Copies by the array's size rather than to a terminating NUL, so every byte of the test data
    // reaches the engine.
    return std::string(b.constData(), size_t(b.size()));
}

// "C" case-sensitive, "G" greedy, "D" dot matches line ends, "E" match empty;
// a letter that is missing is off, as for a rule's options.
void setOptions(RegEx& re, const QByteArray& flags)
{
    // A flags string of "GE", for example, turns on Greedy and MatchEmpty and leaves
    // case-sensitivity and dot-all off.
    re.Options.CaseSensitive = flags.contains('C');
    re.Options.Greedy = flags.contains('G');
    re.Options.DotMatchAll = flags.contains('D');
    re.Options.MatchEmpty = flags.contains('E');
}

} // namespace

class TestRegEx : public QObject {
    Q_OBJECT

private slots:
    void replaceAll_data();
    void replaceAll();
    void replaceFirstOnly();
    void search_data();
    void search();
    void emptyMatchesEndEveryLoop_data();
    void emptyMatchesEndEveryLoop();
    void expandSeesTheWholeText();
    void groupsOfAMatch();
    void longTag_data();
    void longTag();
    void badPattern_data();
    void badPattern();
    void patternsAreCompiledOncePerOptions();
    void lookBehind_data();
    void lookBehind();
    void lazyMarkers_data();
    void lazyMarkers();
    void lineEnds_data();
    void lineEnds();
    void entryCheck();
    void compiledAheadSearchesAsCompiledAtUse_data();
    void compiledAheadSearchesAsCompiledAtUse();
    void compiledAheadEndsWithItsEngine();
};

void TestRegEx::replaceAll_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("expected");
    // The number of matches replaced, which replaceAll and replaceAllIn must both report.
    QTest::addColumn<int>("count");

    // Case.
    QTest::newRow("ignore case") << QByteArray("ABC abc Abc") << QByteArray("abc") << QByteArray("G") << QByteArray("x")
                                 << QByteArray("x x x") << 3;
    // With case-sensitivity on, only the lowercase "abc" matches; the row above shows that without
    // it all three spellings do.
    QTest::newRow("case-sensitive") << QByteArray("ABC abc Abc") << QByteArray("abc") << QByteArray("CG")
                                    << QByteArray("x") << QByteArray("ABC x Abc") << 1;
    // Case folding reaches full-width letters as well, so "ＡＢＣ" matches "ａｂｃ" unless
    // case-sensitivity is on.
    QTest::newRow("full-width ignore case") << QByteArray("ＡＢＣとａｂｃ") << QByteArray("ａｂｃ") << QByteArray("G")
                                            << QByteArray("x") << QByteArray("xとx") << 2;
    QTest::newRow("full-width case-sensitive") << QByteArray("ＡＢＣとａｂｃ") << QByteArray("ａｂｃ")
                                               << QByteArray("CG") << QByteArray("x") << QByteArray("ＡＢＣとx") << 1;
    // \d and \w take only ASCII characters, so the full-width "１" and "ａ" are left as they are.
    QTest::newRow("\\d is ASCII") << QByteArray("１2") << QByteArray("\\d") << QByteArray("G") << QByteArray("x")
                                  << QByteArray("１x") << 1;
    QTest::newRow("\\w is ASCII") << QByteArray("ａa") << QByteArray("\\w") << QByteArray("G") << QByteArray("x")
                                  << QByteArray("ａx") << 1;

    // Greed.
    QTest::newRow("greedy") << QByteArray("aXbYb") << QByteArray("a.*b") << QByteArray("G") << QByteArray("<$&>")
                            << QByteArray("<aXbYb>") << 1;
    // Without G a plain ".*" repeats lazily and stops at the first "b"; the next two rows show
    // that an explicit "?" keeps a repeat lazy whether or not G is set.
    QTest::newRow("not greedy") << QByteArray("aXbYb") << QByteArray("a.*b") << QByteArray("") << QByteArray("<$&>")
                                << QByteArray("<aXb>Yb") << 1;
    QTest::newRow("greedy, written lazy") << QByteArray("aXbYb") << QByteArray("a.*?b") << QByteArray("G")
                                          << QByteArray("<$&>") << QByteArray("<aXb>Yb") << 1;
    QTest::newRow("not greedy, written lazy") << QByteArray("aXbYb") << QByteArray("a.*?b") << QByteArray("")
                                              << QByteArray("<$&>") << QByteArray("<aXb>Yb") << 1;
    QTest::newRow("digits greedy") << QByteArray("a12b345") << QByteArray("(\\d+)") << QByteArray("G")
                                   << QByteArray("[$1]") << QByteArray("a[12]b[345]") << 2;
    // Lazily, \d+ takes one digit at a time, so "12" and "345" give five matches instead of two.
    QTest::newRow("digits not greedy") << QByteArray("a12b345") << QByteArray("(\\d+)") << QByteArray("")
                                       << QByteArray("[$1]") << QByteArray("a[1][2]b[3][4][5]") << 5;
    // The lazy a{2,} takes only its minimum of two a's, so "aaaa" gives two matches.
    QTest::newRow("counted repeat not greedy")
        << QByteArray("aaaa") << QByteArray("a{2,}") << QByteArray("") << QByteArray("x") << QByteArray("xx") << 2;
    QTest::newRow("counted repeat lazy, not greedy")
        << QByteArray("aaaa") << QByteArray("a{2,}?") << QByteArray("") << QByteArray("x") << QByteArray("xx") << 2;
    QTest::newRow("dot counted lazy, not greedy")
        << QByteArray("abcd") << QByteArray("a.{1,3}?") << QByteArray("") << QByteArray("X") << QByteArray("Xcd") << 1;
    QTest::newRow("\\N counted lazy, not greedy") << QByteArray("abcd") << QByteArray("a\\N{1,3}?") << QByteArray("")
                                                  << QByteArray("X") << QByteArray("Xcd") << 1;
    QTest::newRow("group repeat lazy, not greedy") << QByteArray("ababab") << QByteArray("(?:ab)+?") << QByteArray("")
                                                   << QByteArray("x") << QByteArray("xxx") << 3;
    // A possessive \d*+ takes every digit, the 5 included, and never gives any back, so nothing
    // matches; the not-greedy option leaves it possessive.
    QTest::newRow("possessive stays possessive")
        << QByteArray("12345") << QByteArray("\\d*+5") << QByteArray("") << QByteArray("x") << QByteArray("12345") << 0;
    // "\?" is the item and the "?" after it a repeat, made lazy by the not-greedy option, so only
    // each "a" matches and the literal "?" is left.
    QTest::newRow("escaped ? is an item")
        << QByteArray("a?a") << QByteArray("a\\??") << QByteArray("") << QByteArray("x") << QByteArray("x?x") << 2;
    // Inside a class "*" and "?" are members; the lazy "+" after the class then takes one
    // character per match.
    QTest::newRow("? inside a class") << QByteArray("*?*") << QByteArray("[*?]+") << QByteArray("") << QByteArray("x")
                                      << QByteArray("xxx") << 3;
    QTest::newRow("? inside \\Q..\\E") << QByteArray("a*?") << QByteArray("\\Qa*?\\E") << QByteArray("")
                                       << QByteArray("x") << QByteArray("x") << 1;
    // "\x{61}" counts as a single item, so "+?" repeats the whole escape and takes one "a" per
    // match.
    QTest::newRow("braced escape before a lazy repeat")
        << QByteArray("aaa") << QByteArray("\\x{61}+?") << QByteArray("") << QByteArray("x") << QByteArray("xxx") << 3;
    // In extended mode the comment runs to the newline, so its "[" opens no class and "c+?" stays
    // an alternative that takes each "c".
    QTest::newRow("extended comment holding [") << QByteArray("cc") << QByteArray("(?x)a+?#[\n|c+?") << QByteArray("")
                                                << QByteArray("x") << QByteArray("xx") << 2;
    // Extended mode skips the space, so the "?" still makes "a+" lazy and each "a" is a match of
    // its own.
    QTest::newRow("extended space before the lazy marker")
        << QByteArray("aaa") << QByteArray("(?x)a+ ?") << QByteArray("") << QByteArray("x") << QByteArray("xxx") << 3;

    // Line ends: CR, LF and CR LF end a line.
    QTest::newRow("dot stops at CR") << QByteArray("a\rb") << QByteArray("a.b") << QByteArray("G") << QByteArray("x")
                                     << QByteArray("a\rb") << 0;
    QTest::newRow("dot matches CR") << QByteArray("a\rb") << QByteArray("a.b") << QByteArray("GD") << QByteArray("x")
                                    << QByteArray("x") << 1;
    // With D the dot crosses the CR, but the repeat stays lazy, so each "<...>" ends at its own
    // ">" and two tags are replaced.
    QTest::newRow("dot-all not greedy") << QByteArray("<a\r>\r<b>") << QByteArray("<.+>") << QByteArray("D")
                                        << QByteArray("T") << QByteArray("T\rT") << 2;
    // "^" and "$" hold at every CR-delimited line, not only at the ends of the text.
    QTest::newRow("anchors at CR lines") << QByteArray("ab\rcd\rab") << QByteArray("^ab$") << QByteArray("G")
                                         << QByteArray("x") << QByteArray("x\rcd\rx") << 2;
    QTest::newRow("line start after CR") << QByteArray("ab\rcd") << QByteArray("^c") << QByteArray("G")
                                         << QByteArray("x") << QByteArray("ab\rxd") << 1;
    // "$" matches before the CR of a CR LF pair, so "b" right before it is replaced.
    QTest::newRow("line end before CR LF") << QByteArray("ab\r\ncd") << QByteArray("b$") << QByteArray("G")
                                           << QByteArray("x") << QByteArray("ax\r\ncd") << 1;
    // In a pattern "\t" and "\r" are escapes for tab and CR, not a backslash and a letter.
    QTest::newRow("\\r and \\t are escapes") << QByteArray("a\tb\rc") << QByteArray("\\t|\\r") << QByteArray("G")
                                             << QByteArray("_") << QByteArray("a_b_c") << 2;

    // Look-around.
    QTest::newRow("look-ahead") << QByteArray("10円 20ドル") << QByteArray("\\d+(?=円)") << QByteArray("G")
                                << QByteArray("[$&]") << QByteArray("[10]円 20ドル") << 1;
    // "\d+" cannot stop inside "10" either, since the next character would be a digit, so only
    // "20", followed by "ドル", matches.
    QTest::newRow("negative look-ahead") << QByteArray("10円 20ドル") << QByteArray("\\d+(?!\\d|円)") << QByteArray("G")
                                         << QByteArray("[$&]") << QByteArray("10円 [20]ドル") << 1;
    // "\$" stands for a literal dollar sign, which the look-behind needs before the digit.
    QTest::newRow("look-behind") << QByteArray("$5 5") << QByteArray("(?<=\\$)\\d") << QByteArray("G")
                                 << QByteArray("[$&]") << QByteArray("$[5] 5") << 1;
    QTest::newRow("negative look-behind") << QByteArray("$5 6") << QByteArray("(?<!\\$)\\d") << QByteArray("G")
                                          << QByteArray("[$&]") << QByteArray("$5 [6]") << 1;

    // Empty matches.
    QTest::newRow("empty matches replaced")
        << QByteArray("abc") << QByteArray("x*") << QByteArray("GE") << QByteArray("-") << QByteArray("-a-b-c-") << 4;
    // Without E an empty match is refused, and "x*" has no other way to match.
    QTest::newRow("empty matches refused")
        << QByteArray("abc") << QByteArray("x*") << QByteArray("G") << QByteArray("-") << QByteArray("abc") << 0;
    // "a*" takes "aaa" at byte 1, and an empty match is still allowed right at the end of that
    // match, before "c": empty, "aaa", empty, empty makes four.
    QTest::newRow("empty after a match") << QByteArray("baaac") << QByteArray("a*") << QByteArray("GE")
                                         << QByteArray("-") << QByteArray("-b--c-") << 4;
    // The look-ahead only ever matches empty, so it finds something only when E allows empty
    // matches.
    QTest::newRow("empty look-ahead") << QByteArray("abcb") << QByteArray("(?=b)") << QByteArray("GE")
                                      << QByteArray("-") << QByteArray("a-bc-b") << 2;
    QTest::newRow("empty look-ahead refused")
        << QByteArray("abcb") << QByteArray("(?=b)") << QByteArray("G") << QByteArray("-") << QByteArray("abcb") << 0;
    // "$" matches before the CR and at the end of the text, the two places where a line ends.
    QTest::newRow("line ends") << QByteArray("ab\rcd") << QByteArray("$") << QByteArray("GE") << QByteArray("!")
                               << QByteArray("ab!\rcd!") << 2;
    QTest::newRow("line ends at CR LF") << QByteArray("a\r\nb") << QByteArray("$") << QByteArray("GE")
                                        << QByteArray("!") << QByteArray("a!\r\nb!") << 2;
    QTest::newRow("line starts at CR LF") << QByteArray("a\r\nb") << QByteArray("^") << QByteArray("GE")
                                          << QByteArray("!") << QByteArray("!a\r\n!b") << 2;
    // Empty matches fall between characters, never inside the bytes of one, so two Japanese
    // characters give three.
    QTest::newRow("empty match in Japanese")
        << QByteArray("あい") << QByteArray("") << QByteArray("GE") << QByteArray("|") << QByteArray("|あ|い|") << 3;

    // Calls of groups, which run on the interpreter.
    QTest::newRow("balanced parentheses") << QByteArray("a(b(c)d)e(f") << QByteArray("\\((?:[^()]|(?R))*\\)")
                                          << QByteArray("G") << QByteArray("[$&]") << QByteArray("a[(b(c)d)]e(f") << 1;
    // The empty branch and the recursive call match nothing, yet the replacement stops: the result
    // is the same as for plain empty matches.
    QTest::newRow("a call that loops without consuming")
        << QByteArray("ab") << QByteArray("|(?0)") << QByteArray("GE") << QByteArray("-") << QByteArray("-a-b-") << 3;
    // "(?&d)" calls the group by name without capturing into it, so $1 keeps "12" while the whole
    // "12-345" is replaced.
    QTest::newRow("a group called by name") << QByteArray("12-345") << QByteArray("(?<d>\\d+)-(?&d)") << QByteArray("G")
                                            << QByteArray("<$1>") << QByteArray("<12>") << 1;

    // Replacement patterns.
    QTest::newRow("$0 and $&") << QByteArray("abc") << QByteArray("b") << QByteArray("G") << QByteArray("[$0$&]")
                               << QByteArray("a[bb]c") << 1;
    // "$`" inserts the text before the match and "$'" the text after it.
    QTest::newRow("$` and $'") << QByteArray("abc") << QByteArray("b") << QByteArray("G") << QByteArray("[$`|$']")
                               << QByteArray("a[a|c]c") << 1;
    QTest::newRow("groups") << QByteArray("100円") << QByteArray("(\\d+)(円)") << QByteArray("G")
                            << QByteArray("$2[$1]") << QByteArray("円[100]") << 1;
    // With twelve groups, "$12" and "$10" are two-digit group numbers.
    QTest::newRow("two digits when that group exists")
        << QByteArray("abcdefghijkl") << QByteArray("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)") << QByteArray("G")
        << QByteArray("$12|$10|$1") << QByteArray("l|j|a") << 1;
    // With only two groups, "$12" is read as "$1" followed by a literal "2", giving "a2".
    QTest::newRow("one digit when it does not")
        << QByteArray("ab") << QByteArray("(a)(b)") << QByteArray("G") << QByteArray("$12") << QByteArray("a2") << 1;
    // A group number beyond the pattern's groups inserts nothing.
    QTest::newRow("group that does not exist")
        << QByteArray("ab") << QByteArray("(a)b") << QByteArray("G") << QByteArray("[$7]") << QByteArray("[]") << 1;
    QTest::newRow("group that took no part") << QByteArray("b") << QByteArray("(a)|(b)") << QByteArray("G")
                                             << QByteArray("[$1|$2]") << QByteArray("[|b]") << 1;
    // A "$" followed by nothing the replacement syntax knows stays literal.
    QTest::newRow("other $ is literal") << QByteArray("price") << QByteArray("price") << QByteArray("G")
                                        << QByteArray("US$ $x $") << QByteArray("US$ $x $") << 1;
    // "$$" is no escape for "$": both dollar signs stay.
    QTest::newRow("$$") << QByteArray("a") << QByteArray("a") << QByteArray("G") << QByteArray("$$") << QByteArray("$$")
                        << 1;
    // Backslashes in a replacement are literal, so "\1" and "\n" are copied as written.
    QTest::newRow("backslash is literal") << QByteArray("100円") << QByteArray("(\\d+)円") << QByteArray("G")
                                          << QByteArray("[\\1]\\n") << QByteArray("[\\1]\\n") << 1;

    // Every match replaced by text of its own length (written over in place).
    QTest::newRow("same length") << QByteArray("出来る出来た") << QByteArray("出来") << QByteArray("G")
                                 << QByteArray("でき") << QByteArray("できるできた") << 2;
    // Each replacement takes the character before its match from the text as it was: b becomes a,
    // c becomes b, d becomes c, giving "aabc". Had it read the text already rewritten, c would
    // have become a as well.
    QTest::newRow("same length from the text before each match")
        << QByteArray("abcd") << QByteArray("(?<=(.)).") << QByteArray("G") << QByteArray("$1") << QByteArray("aabc")
        << 3;
    QTest::newRow("same length from the text after each match")
        << QByteArray("abcd") << QByteArray(".(?=(.))") << QByteArray("G") << QByteArray("$1") << QByteArray("bcdd")
        << 3;
    // The single-letter matches keep their length, but "cc" shrinks to "x", so the text gets
    // shorter only at the end.
    QTest::newRow("same length but one") << QByteArray("a-b-cc") << QByteArray("[a-c]+") << QByteArray("G")
                                         << QByteArray("x") << QByteArray("x-x-x") << 3;
}

void TestRegEx::replaceAll()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, expected);
    QFETCH(int, count);

    RegEx re;
    setOptions(re, flags);
    re.SearchPattern = str(pattern);
    // replaceAll hands back the new text and the number of matches replaced.
    auto outcome = re.replaceAll(str(text), str(replacement));
    QCOMPARE(QByteArray::fromStdString(outcome.text), expected);
    QCOMPARE(int(outcome.count), count);

    // The in-place form and Replace with ReplaceAllMatches agree, and the
    // in-place form's edits lead back to the text it was given.
    std::string inPlace = str(text);
    TextEdits edits;
    // replaceAllIn rewrites the string it is given, returns the count and records each change as a
    // span of the new text together with the bytes that span replaced.
    QCOMPARE(int(re.replaceAllIn(inPlace, str(replacement), &edits)), count);
    QCOMPARE(QByteArray::fromStdString(inPlace), expected);
    std::string back;
    size_t copied = 0;
    // The spans must come in order and not overlap. Copying the text between spans and putting
    // each span's removed bytes back rebuilds the input: for "ABC abc Abc" with C set, the span
    // over "x" at 4 to 5 gives back "abc".
    for (const TextEdits::Span& span : edits.spans) {
        QVERIFY(span.start >= copied && span.end >= span.start && span.end <= inPlace.size());
        back.append(inPlace, copied, span.start - copied);
        back.append(edits.removedOf(span));
        copied = span.end;
    }
    back.append(inPlace, copied);
    QCOMPARE(QByteArray::fromStdString(back), text);
    // Replace takes its replacement from ReplacementPattern, not from an argument;
    // ReplaceAllMatches makes it replace every match.
    re.Options.ReplaceAllMatches = true;
    re.ReplacementPattern = str(replacement);
    QCOMPARE(QByteArray::fromStdString(re.Replace(str(text))), expected);
}

void TestRegEx::replaceFirstOnly()
{
    RegEx re;
    re.SearchPattern = "a";
    re.ReplacementPattern = "[$&]";
    // Without ReplaceAllMatches, Replace changes only the first match; a text with no match comes
    // back unchanged.
    QCOMPARE(re.Replace("banana"), std::string("b[a]nana"));
    QCOMPARE(re.Replace("xyz"), std::string("xyz"));
}

void TestRegEx::search_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("flags");
    // A byte offset into the text, which may lie past its end.
    QTest::addColumn<int>("startByte");
    // When true, a match that is empty and begins at startByte is refused, as after an empty match
    // in a loop.
    QTest::addColumn<bool>("notEmptyAtStart");
    QTest::addColumn<int>("matchByte"); // -1: no match
    QTest::addColumn<QByteArray>("matched");

    QTest::newRow("kana from the start") << QByteArray("いろは") << QByteArray("ろ") << QByteArray("G") << 0 << false
                                         << 3 << QByteArray("ろ");
    // Starting at byte 6, on "は", the search sees nothing of the "ろ" before it.
    QTest::newRow("kana after the match")
        << QByteArray("いろは") << QByteArray("ろ") << QByteArray("G") << 6 << false << -1 << QByteArray();
    QTest::newRow("at the very end") << QByteArray("abc") << QByteArray("c") << QByteArray("G") << 3 << false << -1
                                     << QByteArray();
    // A start past the end of the text gives no match instead of failing, even with E.
    QTest::newRow("beyond the end") << QByteArray("abc") << QByteArray("c") << QByteArray("GE") << 9 << false << -1
                                    << QByteArray();
    QTest::newRow("empty at the start") << QByteArray("abc") << QByteArray("x*") << QByteArray("GE") << 0 << false << 0
                                        << QByteArray();
    // Refusing the empty match at byte 0 moves the search to the next empty match, at byte 1.
    QTest::newRow("after an empty match")
        << QByteArray("abc") << QByteArray("x*") << QByteArray("GE") << 0 << true << 1 << QByteArray();
    // Only an empty match at the start is refused: the longer "aa" found there is still returned.
    QTest::newRow("after an empty match, a longer one there")
        << QByteArray("aab") << QByteArray("a*") << QByteArray("GE") << 0 << true << 0 << QByteArray("aa");
    // Without E the empty branch is skipped and the search moves on to "c" at byte 2.
    QTest::newRow("empty refused") << QByteArray("abc") << QByteArray("x*|c") << QByteArray("G") << 0 << false << 2
                                   << QByteArray("c");
    QTest::newRow("empty at the end") << QByteArray("abc") << QByteArray("x*") << QByteArray("GE") << 3 << false << 3
                                      << QByteArray();
    // At the end of the text an empty match is the only one possible, so refusing it leaves
    // nothing.
    QTest::newRow("nothing after the end")
        << QByteArray("abc") << QByteArray("x*") << QByteArray("GE") << 3 << true << -1 << QByteArray();
    // The look-behind can check the "a" before byte 1 even though the search starts after it.
    QTest::newRow("look-behind sees the text before the start")
        << QByteArray("ab") << QByteArray("(?<=a)b") << QByteArray("G") << 1 << false << 1 << QByteArray("b");
}

void TestRegEx::search()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, flags);
    QFETCH(int, startByte);
    QFETCH(bool, notEmptyAtStart);
    QFETCH(int, matchByte);
    QFETCH(QByteArray, matched);

    RegEx re;
    setOptions(re, flags);
    re.SearchPattern = str(pattern);
    const std::string subject = str(text);
    // Search returns an empty optional when there is no match; SubExpressionStartB gives byte
    // offsets.
    auto m = re.Search(subject, size_t(startByte), notEmptyAtStart);
    QCOMPARE(m.has_value(), matchByte >= 0);
    if (m) {
        QCOMPARE(int(m->SubExpressionStartB(0)), matchByte);
        QCOMPARE(QByteArray::fromStdString(m->SubExpressionString(0)), matched);
    }
}

void TestRegEx::emptyMatchesEndEveryLoop_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("matches");

    // The text "aあ" has three places for an empty match, at bytes 0, 1 and 4, since "あ" is three
    // bytes.
    QTest::newRow("skipped") << QByteArray("x*") << QByteArray("R") << false << QByteArray("aあ") << 3;
    QTest::newRow("replaced") << QByteArray("x*") << QByteArray("R") << true << QByteArray("RaRあR") << 3;
    QTest::newRow("replaced with nothing") << QByteArray("x*") << QByteArray("") << true << QByteArray("aあ") << 3;
    QTest::newRow("look-ahead replaced") << QByteArray("(?=あ)") << QByteArray("R") << true << QByteArray("aRあ") << 1;
    QTest::newRow("look-ahead skipped") << QByteArray("(?=あ)") << QByteArray("R") << false << QByteArray("aあ") << 1;
}

// The match-by-match loop of a pass: skip (search on after the match) or
// replace (search on after the inserted text), with the rule that the search
// after an empty match refuses another one at its start.
void TestRegEx::emptyMatchesEndEveryLoop()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, replacement);
    QFETCH(bool, replace);
    QFETCH(QByteArray, expected);
    QFETCH(int, matches);

    RegEx re;
    setOptions(re, "GE");
    re.SearchPattern = str(pattern);
    std::string text = "aあ";
    size_t start = 0;
    bool afterEmpty = false;
    int found = 0;
    // afterEmpty carries the rule into the next search: without it "x*" would find the same empty
    // match at the same start forever, and QVERIFY2 would stop the loop at ten.
    while (auto m = re.Search(text, start, afterEmpty)) {
        QVERIFY2(++found <= 10, "the loop does not end");
        const size_t s = m->startB(), e = m->endB();
        afterEmpty = m->isEmpty();
        if (replace) {
            const std::string r = m->expand(str(replacement));
            text = text.substr(0, s) + r + text.substr(e);
            // After an empty match at 0 with "R", the text is "Raあ" and the search resumes at 1;
            // the empty match there is refused, so the next one is found at 2, after the "a".
            start = s + r.size();
        } else {
            start = e;
        }
    }
    QCOMPARE(QByteArray::fromStdString(text), expected);
    QCOMPARE(found, matches);
}

void TestRegEx::expandSeesTheWholeText()
{
    RegEx re;
    re.SearchPattern = "(?<=a)(b)";
    const std::string text = "abc";
    auto m = re.Search(text, 0);
    QVERIFY(m);
    // "$`" gives "a" even though the look-behind read it, "$1" repeats "b", and "$2", a group the
    // pattern lacks, gives nothing.
    QCOMPARE(m->expand("[$`|$&|$'|$1|$2]"), std::string("[a|b|c|b|]"));
}

void TestRegEx::groupsOfAMatch()
{
    RegEx re;
    re.SearchPattern = "(い)(x)?(ろ)";
    const std::string text = "あいろは";
    auto m = re.Search(text, 0);
    QVERIFY(m);
    // The count covers the whole match and the three groups, so the valid numbers are 0 through 3.
    QCOMPARE(m->SubExpressionCount(), 4);
    // Offsets are in bytes: "あ" takes three, so "い" begins at 3 and "ろ" at 6.
    QCOMPARE(m->SubExpressionStartB(0), int64_t(3));
    QCOMPARE(m->SubExpressionStartB(1), int64_t(3));
    // A group that took no part in the match reports -1 and an empty string; so does number 4,
    // which lies past the last group.
    QCOMPARE(m->SubExpressionStartB(2), int64_t(-1));
    QCOMPARE(m->SubExpressionString(2), std::string());
    QCOMPARE(m->SubExpressionStartB(3), int64_t(6));
    QCOMPARE(m->SubExpressionString(3), std::string("ろ"));
    QCOMPARE(m->SubExpressionStartB(4), int64_t(-1));
}

void TestRegEx::longTag_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("flags");
    QTest::newRow("tag guide, not greedy") << QByteArray("<(\".*?\"|'.*?'|[^'\"])*?>") << QByteArray("");
    QTest::newRow("tag guide, greedy") << QByteArray("<(\".*?\"|'.*?'|[^'\"])*?>") << QByteArray("G");
    QTest::newRow("classes, greedy") << QByteArray("<(\"[^\"]*\"|'[^']*'|[^'\">])*>") << QByteArray("G");
}

// A tag so long that matching it overflows even the enlarged JIT stack still
// matches (on the interpreter).
void TestRegEx::longTag()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, flags);
    std::string tag = "<a";
    // 200000 repeats of eight bytes make a tag of about 1.6 MB.
    for (int i = 0; i < 200000; ++i)
        tag += " k='v' x";
    tag += ">";
    const std::string text = "前" + tag + "後<b>";

    RegEx re;
    setOptions(re, flags);
    re.SearchPattern = str(pattern);
    auto m = re.Search(text, 0);
    QVERIFY(m);
    // "前" takes three bytes, so the tag begins at byte 3.
    QCOMPARE(m->SubExpressionStartB(0), int64_t(3));
    QCOMPARE(m->SubExpressionString(0).size(), tag.size());
    // replaceAll must also reach past the long tag to the short "<b>" at the end.
    QCOMPARE(re.replaceAll(text, "T").text, std::string("前T後T"));
}

void TestRegEx::badPattern_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("flags");
    QTest::newRow("open parenthesis") << QByteArray("(") << QByteArray("G");
    QTest::newRow("open parenthesis, not greedy") << QByteArray("(") << QByteArray("");
    QTest::newRow("open class") << QByteArray("[a") << QByteArray("");
    QTest::newRow("nothing to repeat") << QByteArray("?") << QByteArray("");
    QTest::newRow("range out of order") << QByteArray("a{2,1}") << QByteArray("G");
    QTest::newRow("bad escape") << QByteArray("\\") << QByteArray("");
    QTest::newRow("not UTF-8") << QByteArray("\xff") << QByteArray("G");
    // "\C" stands for a single byte, which could split a multi-byte character, so the engine
    // refuses it like any other bad pattern.
    QTest::newRow("one byte of a character") << QByteArray("本\\C") << QByteArray("G");
    QTest::newRow("one byte of a character, not greedy") << QByteArray("\\C+") << QByteArray("");
}

void TestRegEx::badPattern()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, flags);
    RegEx re;
    setOptions(re, flags);
    re.SearchPattern = str(pattern);
    // Every call that needs the compiled pattern throws RegExException, maxLookBehind included.
    QVERIFY_THROWS_EXCEPTION(tv::RegExException, re.Search("text", 0));
    QVERIFY_THROWS_EXCEPTION(tv::RegExException, re.replaceAll("text", "x"));
    QVERIFY_THROWS_EXCEPTION(tv::RegExException, re.compile());
    QVERIFY_THROWS_EXCEPTION(tv::RegExException, re.maxLookBehind());
    // A pattern that failed to compile leaves nothing in the cache.
    QCOMPARE(int(re.compiledCount()), 0);
}

// Compiled patterns are kept by the options that affect compiling: Greedy does, MatchEmpty does
// not, and going back to settings already used reuses their pattern.
void TestRegEx::patternsAreCompiledOncePerOptions()
{
    RegEx re;
    re.SearchPattern = "a+";
    std::string text = "aaa";
    for (int i = 0; i < 3; ++i)
        re.Search(text, 0);
    QCOMPARE(int(re.compiledCount()), 1);
    re.Options.Greedy = false;
    re.Search(text, 0);
    QCOMPARE(int(re.compiledCount()), 2);
    re.Options.MatchEmpty = false; // a match option: no new compilation
    re.Search(text, 0);
    QCOMPARE(int(re.compiledCount()), 2);
    re.Options.Greedy = true;
    // Going back to Greedy reuses the first pattern, which still matches greedily: all of "aaa".
    QCOMPARE(re.Search(text, 0)->SubExpressionString(0), std::string("aaa"));
    QCOMPARE(int(re.compiledCount()), 2);
    // The look-behind is read from the pattern already compiled.
    QCOMPARE(re.maxLookBehind(), 0);
    QCOMPARE(int(re.compiledCount()), 2);
}

void TestRegEx::lookBehind_data()
{
    QTest::addColumn<QByteArray>("pattern");
    // The reach is counted in characters, not bytes.
    QTest::addColumn<int>("chars");
    QTest::newRow("none") << QByteArray("abc") << 0;
    QTest::newRow("ASCII") << QByteArray("(?<=abc)x") << 3;
    QTest::newRow("characters, not bytes") << QByteArray("(?<=あい)x") << 2;
    QTest::newRow("negative") << QByteArray("(?<!ab)x") << 2;
    QTest::newRow("longest branch") << QByteArray("(?<=a|bcd)x") << 3;
    // Two look-behinds may be nested, one reaching back over the other.
    QTest::newRow("longest of several") << QByteArray("(?<=a)(?<=[^b]{4})x") << 8;
    QTest::newRow("nested") << QByteArray("(?<=(?<=wxyz)abcd)e") << 8;
    QTest::newRow("nested, by name") << QByteArray("(*plb:(*nlb:wxyz)abcd)e") << 8;
    QTest::newRow("nested, non-atomic") << QByteArray("(?<=(?<*wxyz)abcd)e") << 8;
    // The "(?<=" between \Q and \E is literal text, so only the first look-behind, four characters
    // long, counts.
    QTest::newRow("quoted is no look-behind") << QByteArray("(?<=abcd)e\\Q(?<=\\E") << 4;
    // "\b" looks at the one character before the position.
    QTest::newRow("word boundary") << QByteArray("\\bx") << 1;
    QTest::newRow("look-ahead is not behind") << QByteArray("x(?=abcd)") << 0;
}

// The same length whatever the options the pattern is compiled with.
void TestRegEx::lookBehind()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, chars);
    // Each set of options gets a fresh engine, so each compiles exactly once and has to report the
    // same reach.
    for (const QByteArray flags : {"", "C", "G", "CGDE"}) {
        RegEx re;
        setOptions(re, flags);
        re.SearchPattern = str(pattern);
        QCOMPARE(re.maxLookBehind(), chars);
        QCOMPARE(int(re.compiledCount()), 1);
    }
}

void TestRegEx::lazyMarkers_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("star") << QByteArray("a*?b") << QByteArray("a*b");
    QTest::newRow("optional") << QByteArray("a??") << QByteArray("a?");
    QTest::newRow("counted") << QByteArray("a{2,3}?") << QByteArray("a{2,3}");
    QTest::newRow("brace that is no repeat") << QByteArray("a{x}?") << QByteArray("a{x}?");
    QTest::newRow("possessive") << QByteArray("a*+b?+") << QByteArray("a*+b?+");
    QTest::newRow("greedy stays") << QByteArray("a*b+c?") << QByteArray("a*b+c?");
    QTest::newRow("escaped") << QByteArray("\\*?\\??") << QByteArray("\\*?\\??");
    QTest::newRow("escaped, lazy") << QByteArray("\\d+?") << QByteArray("\\d+");
    // "\c?" is one control escape, so of the two "?" after it the first is a repeat and the second
    // the lazy marker that is removed.
    QTest::newRow("control escape") << QByteArray("\\c???") << QByteArray("\\c??");
    QTest::newRow("braced escape") << QByteArray("\\x{41}??\\p{L}+?") << QByteArray("\\x{41}?\\p{L}+");
    QTest::newRow("class") << QByteArray("[*?]+?") << QByteArray("[*?]+");
    // A "]" right after "[" is a member, so the class runs to the second "]" and only the "?"
    // after "*" outside it is removed.
    QTest::newRow("class with ] first") << QByteArray("[]*?]*?") << QByteArray("[]*?]*");
    QTest::newRow("class with POSIX name") << QByteArray("[[:alpha:]*?]+?") << QByteArray("[[:alpha:]*?]+");
    QTest::newRow("quoted") << QByteArray("\\Qa*?\\E+?") << QByteArray("\\Qa*?\\E+");
    QTest::newRow("comment") << QByteArray("(?#*?)a(?#x)*?") << QByteArray("(?#*?)a(?#x)*");
    QTest::newRow("groups") << QByteArray("(?:a)*?(?<n>b)+?(?=c)??") << QByteArray("(?:a)*(?<n>b)+(?=c)?");
    QTest::newRow("group syntax is no repeat")
        << QByteArray("(?=a)(?!b)(?<=c)(?<!d)") << QByteArray("(?=a)(?!b)(?<=c)(?<!d)");
    QTest::newRow("extended space and comment") << QByteArray("(?x)a* ?b+#c\n?") << QByteArray("(?x)a* b+#c\n");
    // Extended mode ends with the group that set it, so outside, the space before "?" is literal
    // and the "?" is a repeat of it that stays.
    QTest::newRow("extended ends with its group") << QByteArray("((?x)a* ?)b* ?") << QByteArray("((?x)a* )b* ?");
    // The argument of a verb is a name, not a pattern, so the "*?" inside it stays.
    QTest::newRow("verb argument") << QByteArray("(*MARK:a*?)b*?") << QByteArray("(*MARK:a*?)b*");
    QTest::newRow("Japanese") << QByteArray("(?:結び|むすび)+?") << QByteArray("(?:結び|むすび)+");
    // Every one-character item before a counted repeat.
    QTest::newRow("dot, counted") << QByteArray("a.{1,3}?") << QByteArray("a.{1,3}");
    QTest::newRow("\\N, counted") << QByteArray("a\\N{1,3}?") << QByteArray("a\\N{1,3}");
    QTest::newRow("\\N, plain") << QByteArray("\\N+?\\N??") << QByteArray("\\N+\\N?");
    QTest::newRow("\\N{U+…}, counted") << QByteArray("\\N{U+41}{2,}?") << QByteArray("\\N{U+41}{2,}");
    QTest::newRow("\\x{…}, counted") << QByteArray("\\x{41}{1,3}?") << QByteArray("\\x{41}{1,3}");
    QTest::newRow("\\o{…}, counted") << QByteArray("\\o{101}{1,3}?") << QByteArray("\\o{101}{1,3}");
    QTest::newRow("\\p{…}, counted") << QByteArray("\\p{L}{1,3}?") << QByteArray("\\p{L}{1,3}");
    QTest::newRow("\\g{…}, counted") << QByteArray("(a)\\g{1}{1,3}?") << QByteArray("(a)\\g{1}{1,3}");
    QTest::newRow("class, counted") << QByteArray("[ab]{1,3}?") << QByteArray("[ab]{1,3}");
}

void TestRegEx::lazyMarkers()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, expected);
    // withoutLazyMarkers only rewrites the text of the pattern; nothing is compiled.
    QCOMPARE(QByteArray::fromStdString(tv::withoutLazyMarkers(str(pattern))), expected);
}

// A pattern's line end, however it is written, is one line end of the text,
// which ends its lines in CR whatever form its source had. The texts and the
// matches are written with "\n" for a line end; the engine sees CR.
void TestRegEx::lineEnds_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("matches");
    const QStringList one{"\n"};
    const QStringList two{"\n", "\n"};

    // Every notation of LF, CR and CR LF.
    for (const char* spelling : {"\\n", "\\r", "\\r\\n", "\\r?\\n", "\\r??\\n", "\\r\\n?", "\\x0A", "\\x0a", "\\x{0A}",
             "\\x{00000a}", "\\012", "\\12", "\\o{12}", "\\N{U+000A}", "\\cJ", "\\cj", "\\x0D", "\\x0D\\x0A",
             "\\015\\012", "\\cM\\cJ", "\\r{0,1}\\n", "\n", "\r", "\r\n", "\\\n", "(?:\\r\\n|\\n|\\r)", "\\R"})
        QTest::newRow(qPrintable(QStringLiteral("spelled %1").arg(QString::fromUtf8(spelling).toHtmlEscaped())))
            << QByteArray(spelling) << QByteArray("一行目\n二行目\n") << two;
    // A single line end between the letters may or may not be there, but two are too many, so the
    // third "a" and "b" do not match.
    QTest::newRow("both optional") << QByteArray("a\\r?\\n?b") << QByteArray("ab a\nb a\n\nb")
                                   << QStringList{"ab", "a\nb"};
    // The first two of the three line ends make one match, and the one left over is too few for
    // another.
    QTest::newRow("two line ends") << QByteArray("\\n\\n") << QByteArray("a\n\n\nb") << QStringList{"\n\n"};
    // Written as CR LF twice, the pattern takes two line ends in a row: the blank line.
    QTest::newRow("a blank line") << QByteArray("\\r\\n\\r\\n") << QByteArray("a\nb\n\nc") << QStringList{"\n\n"};
    QTest::newRow("repeated") << QByteArray("\\x0A+") << QByteArray("a\n\n\nb\nc") << QStringList{"\n\n\n", "\n"};
    QTest::newRow("a group of CR LF repeated")
        << QByteArray("(?:\\r\\n)+") << QByteArray("a\n\nb") << QStringList{"\n\n"};
    QTest::newRow("look-behind") << QByteArray("(?<=\\r\\n)x") << QByteArray("x\nx") << QStringList{"x"};
    QTest::newRow("look-ahead") << QByteArray("x(?=\\n)") << QByteArray("x\nx") << QStringList{"x"};
    // "\012" is read as an octal line end and "3" as a literal digit, so only the line end
    // followed by "3" matches.
    QTest::newRow("octal then a digit") << QByteArray("\\0123") << QByteArray("1\n3\n2") << QStringList{"\n3"};
    // Even after "(*LF)", "$" holds before the CR that ends the text's lines and at the end of the
    // text.
    QTest::newRow("leading (*LF)") << QByteArray("(*LF)a$") << QByteArray("a\nba") << QStringList{"a", "a"};
    QTest::newRow("leading (*CRLF)") << QByteArray("(*CRLF)^b") << QByteArray("a\nb") << QStringList{"b"};

    // Classes.
    QTest::newRow("[^\\n] stops at a line end")
        << QByteArray("[^\\n]+") << QByteArray("ab\ncd") << QStringList{"ab", "cd"};
    QTest::newRow("a table cell stays in its line")
        << QByteArray("（[^）\\n]*）") << QByteArray("（前の行\n次の行）（一行）") << QStringList{"（一行）"};
    QTest::newRow("[\\r\\n]+ takes a run of line ends")
        << QByteArray("[\\r\\n]+") << QByteArray("a\n\n\nb\nc") << QStringList{"\n\n\n", "\n"};
    // Each way of writing LF in a class, a range from tab to VT included, must take the one line
    // end of "a\nb".
    for (const char* member : {"\\x0A", "\\x{a}", "\\012", "\\cJ", "\\o{12}", "\n", "\\\n", "\\t-\\x0B", "\t-\x0B"})
        QTest::newRow(qPrintable(QStringLiteral("class of %1").arg(QString::fromUtf8(member).toHtmlEscaped())))
            << QByteArray("[") + member + "]" << QByteArray("a\nb") << one;
    // White space other than line ends: the run stops at the line end and starts again after it.
    QTest::newRow("white space but no line end")
        << QByteArray("[^\\S\\n]+") << QByteArray("a \t\n b") << QStringList{" \t", " "};
    // A "-" at the end of a class is literal, and VT, which is not a line end, stays unmatched.
    QTest::newRow("class ending with a dash")
        << QByteArray("[\\n-]") << QByteArray("a-\n\x0B") << QStringList{"-", "\n"};
    // The class holds the line end and the range from "!" to "-", which has "," in it; VT lies
    // outside both.
    QTest::newRow("class ending with a range to a dash")
        << QByteArray("[\\n!--]+") << QByteArray("a\n!,-\x0B") << QStringList{"\n!,-"};
    // A range starting at LF still takes the line end, and goes on to VT but not to FF.
    QTest::newRow("a range from LF") << QByteArray("[\\n-\\x0B]+") << QByteArray("a\n\x0B\x0C")
                                     << QStringList{"\n\x0B"};
    QTest::newRow("LF in a quote in a class") << QByteArray("[\\Q\n\\E]") << QByteArray("a\nb") << one;

    // What only looks like a line end.
    QTest::newRow("escaped backslash") << QByteArray("\\\\n") << QByteArray("a\\nb\nc") << QStringList{"\\n"};
    QTest::newRow("escaped backslash in a class")
        << QByteArray("[\\\\n]+") << QByteArray("\\n\nx") << QStringList{"\\n"};
    QTest::newRow("quoted") << QByteArray("\\Q\\n\\E") << QByteArray("a\\n\nb") << QStringList{"\\n"};
    QTest::newRow("quoted line end") << QByteArray("\\Qa\nb\\E") << QByteArray("a\nb") << QStringList{"a\nb"};
    QTest::newRow("comment") << QByteArray("a(?#\\n)b") << QByteArray("ab a\nb") << QStringList{"ab"};
    QTest::newRow("extended mode comment")
        << QByteArray("(?x)a # \\n\nb") << QByteArray("ab a\nb") << QStringList{"ab"};
    QTest::newRow("extended mode white space") << QByteArray("(?x)a\nb") << QByteArray("ab a\nb") << QStringList{"ab"};
    // A CR and an LF kept apart by a comment in extended mode still make one line end, so both
    // line ends of the text match.
    QTest::newRow("extended mode CR LF apart")
        << QByteArray("(?x) \\r # CR\n \\n") << QByteArray("a\nb\n") << QStringList{"\n", "\n"};
    // With twelve groups "\12" refers back to the twelfth, "l", so only the line ending in "ll"
    // matches.
    QTest::newRow("\\12 as a back reference")
        << QByteArray("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\12") << QByteArray("abcdefghijkl\nabcdefghijkll")
        << QStringList{"abcdefghijkll"};
    // With fewer than twelve groups, "\12" is read as the octal line end, so "a" followed by a
    // line end matches.
    QTest::newRow("\\12 after fewer groups") << QByteArray("(a)\\12") << QByteArray("a\n") << QStringList{"a\n"};
    QTest::newRow("\\8 is a back reference, not octal")
        << QByteArray("(a)(b)(c)(d)(e)(f)(g)(h)\\8") << QByteArray("abcdefghh") << QStringList{"abcdefghh"};
    // "\cI" is the control character for tab, not a line end.
    QTest::newRow("control of another letter") << QByteArray("\\cI") << QByteArray("a\tb\nc") << QStringList{"\t"};
    QTest::newRow("dot does not take a line end") << QByteArray("a.b") << QByteArray("a\nb axb") << QStringList{"axb"};
}

void TestRegEx::lineEnds()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, matches);
    // The text is written with "\n" for readability; here every one becomes CR, the only line end
    // the engine sees.
    std::string held = str(text);
    for (char& c : held)
        if (c == '\n')
            c = '\r';
    RegEx re;
    setOptions(re, "GC");
    re.SearchPattern = str(pattern);
    QStringList found;
    size_t at = 0;
    // Refusing an empty match at each start makes the loop move on; each search resumes at the end
    // of the last match.
    while (std::optional<tv::RegExMatch> m = re.Search(held, at, true)) {
        found << QString::fromStdString(m->SubExpressionString(0)).replace('\r', '\n');
        at = m->endB();
    }
    QCOMPARE(found, matches);
    // Lazy repeats read the pattern the same way.
    setOptions(re, "C");
    // With G off the pattern's repeats become lazy; this checks only that lazy reading still finds
    // some match when the greedy one did.
    QVERIFY(re.Search(held, 0).has_value() == !matches.isEmpty());
}

void TestRegEx::entryCheck()
{
    // Valid UTF-8 passes with no exception; the second argument names where the text came from.
    tv::requireValidUtf8("校正 text", "clipboard");
    // Both inputs here are not valid UTF-8, so each throws EncodingException.
    QVERIFY_THROWS_EXCEPTION(tv::EncodingException, tv::requireValidUtf8("ab\xe3\x81", "clipboard"));
    QVERIFY_THROWS_EXCEPTION(tv::EncodingException, tv::requireValidUtf8("\xc0\xaf", "script output"));
}

void TestRegEx::compiledAheadSearchesAsCompiledAtUse_data()
{
    QTest::addColumn<bool>("withThreads");
    QTest::newRow("on other threads") << true;
    QTest::newRow("no thread to be had") << false;
}

// Patterns compiled ahead on other threads search as the same patterns
// compiled at their first use: options, lazy markers, line ends, the form
// held to start spans. One that does not compile fails at its use, not when
// it is asked for. A system that gives no thread has them compiled at once.
void TestRegEx::compiledAheadSearchesAsCompiledAtUse()
{
    QFETCH(bool, withThreads);
    struct Case {
        const char* pattern;
        QByteArray flags;
        bool held;
        std::string text;
    };
    // Each case gives a pattern, its flags, whether its starts are restricted to spans, and a text
    // to search.
    const std::vector<Case> cases = {
        {"ab", "CG", false, "xAbab"},
        {"ab", "G", false, "xAbab"},
        {"a.c", "GD", false, "a\nc abc"},
        {"a.c", "G", true, "a\nc abc"},
        {"a+?b", "G", false, "aaab"},
        {"a+?", "", false, "aaab"},
        {"^b$", "G", false, "a\rb\r\nb\nc"},
        {"\\R", "G", true, "a\r\nb\rc"},
        {"(?<=の)設定", "CG", true, "設定の設定"},
        {"x*", "GE", false, "axxb"},
    };
    std::vector<RegEx::Ahead> asked;
    for (size_t i = 0; i < cases.size(); ++i) {
        // A throwaway engine fills in the options so that setOptions can be reused for the
        // request.
        RegEx options;
        setOptions(options, cases[i].flags);
        asked.push_back({cases[i].pattern, options.Options, cases[i].held, i % 2 == 0});
    }
    // A pattern that cannot compile goes in with the others; asking for it must not throw.
    asked.push_back({"(", {}, false, true});
    RegEx ahead;
    if (withThreads) {
        ahead.compileAhead(asked);
    } else {
        // With no threads to be had, compileAhead compiles everything before returning, so the
        // work is already done when it comes back.
        const tv::test::NoThreads none;
        ahead.compileAhead(asked);
        QVERIFY(ahead.compiledAheadDone());
    }
    // The searches below take what the threads made.
    QVERIFY(tv::test::waitFor([&] { return ahead.compiledAheadDone(); }));
    for (const Case& c : cases) {
        RegEx atUse;
        for (RegEx* re : {&ahead, &atUse}) {
            setOptions(*re, c.flags);
            re->SearchPattern = c.pattern;
        }
        // A single span covering the whole text, which may still change how the held cases search
        // compared with no restriction.
        const std::vector<RegEx::StartSpan> spans{{0, c.text.size()}};
        if (c.held) {
            ahead.restrictStarts(&spans);
            atUse.restrictStarts(&spans);
        }
        for (size_t at = 0; at <= c.text.size(); ++at) {
            // A byte of the form 10xxxxxx continues a UTF-8 character, so offsets that fall inside
            // a character are skipped; the end of the text is still tried.
            if (at < c.text.size() && (static_cast<unsigned char>(c.text[at]) & 0xC0) == 0x80)
                continue;
            const auto a = ahead.Search(c.text, at);
            const auto b = atUse.Search(c.text, at);
            QVERIFY2(a.has_value() == b.has_value(), c.pattern);
            if (a)
                QVERIFY2(a->startB() == b->startB() && a->endB() == b->endB(), c.pattern);
        }
        // The restriction is lifted before replaceAll so that both engines replace over the whole
        // text.
        ahead.restrictStarts(nullptr);
        atUse.restrictStarts(nullptr);
        QCOMPARE(ahead.replaceAll(c.text, "<$0>").text, atUse.replaceAll(c.text, "<$0>").text);
    }
    ahead.SearchPattern = "(";
    ahead.Options = {};
    // The bad pattern asked for earlier fails only now, at its first use, with the same
    // RegExException as any other.
    QVERIFY_THROWS_EXCEPTION(tv::RegExException, ahead.compile());
}

// An engine ends while its threads still compile, and a later request
// replaces an earlier one; what was compiled at use stays.
void TestRegEx::compiledAheadEndsWithItsEngine()
{
    std::vector<RegEx::Ahead> many;
    // Two thousand patterns keep the compiling threads busy, so the engine is destroyed while work
    // is still going on.
    for (int i = 0; i < 2000; ++i)
        many.push_back({"(?:語" + std::to_string(i) + "|[あ-ん]{2,}?x)+y", {}, i % 3 == 0, true});
    for (int round = 0; round < 3; ++round) {
        // A new engine each round, destroyed at the end of the round, so ending while threads are
        // still working is tried three times.
        RegEx re;
        re.SearchPattern = "の";
        QVERIFY(re.Search("設定の", 0).has_value());
        re.compileAhead(many);
        // This shorter request replaces the longer one above; the third request below replaces it
        // in turn.
        re.compileAhead(std::vector<RegEx::Ahead>(many.begin(), many.begin() + 10));
        re.SearchPattern = many[5].pattern;
        // The pattern searched for is one of those just requested, and it must still match at byte
        // 0.
        QCOMPARE(re.Search("語5語5y", 0)->startB(), size_t(0));
        re.compileAhead(many);
        // Two patterns were searched in this round, and both are still counted after the new
        // request.
        QCOMPARE(int(re.compiledCount()), 2);
    }
}

int main(int argc, char** argv)
{
    // Runs before the application and the tests are set up, so it holds for every test; this call
    // is why the file has its own main.
    tv::test::startWithoutStackCache(argv);
    QCoreApplication app(argc, argv);
    TestRegEx test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_regex.moc"
