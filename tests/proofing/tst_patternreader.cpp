// The one reader of pattern syntax: the items it cuts a pattern into, each
// with the bytes it spans, for escapes, \Q..\E, classes and their members,
// groups and what opens them, repeats with their bounds and marks, option
// settings and extended mode.

#include <QTest>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "proofing/core/PatternReader.h"

using namespace tv;

namespace {

// Renders a class item's members as words: a character as itself, an escape as "esc" (with "=hex"
// for its code point, or "=!" when that is no valid code point), and a POSIX class or \Q..\E as a
// word; for example "[^\\c]]" comes out as "[^esc=1d]".
std::string members(std::string_view p, const PatternItem& item)
{
    // The class is read again from the item's start, so members are checked against the same bytes
    // the pattern reader spanned.
    ClassReader reader(p, item.from);
    std::string out = reader.negated() ? "[^" : "[";
    for (ClassMember m; reader.next(m);) {
        // Puts a space before every member but the first: out is "[" (size 1) or "[^" (size 2 with
        // '^' second) until the first member is added.
        if (out.size() > 2 || (out.size() == 2 && out[1] != '^'))
            out += ' ';
        switch (m.kind) {
        case ClassMember::Kind::Char: appendCodePoint(out, m.cp); break;
        case ClassMember::Kind::Escape:
            out += "esc";
            // Only escapes that stand for one character carry a value; "\\d" or "\\pL" in a class
            // stay a bare "esc".
            if (m.character)
                out += m.valid ? "=" + QByteArray::number(m.cp, 16).toStdString() : "=!";
            break;
        case ClassMember::Kind::Posix: out += "posix"; break;
        case ClassMember::Kind::Quoted: out += "quote"; break;
        }
    }
    // "…" marks a class the reader left unclosed, as "[ab\\" gives "[a b…".
    return out + (item.closed ? "]" : "…");
}

// The items of a pattern, one word each, after checking that they span the
// pattern byte for byte.
std::string items(std::string_view p)
{
    using Kind = PatternItem::Kind;
    using Group = PatternItem::Group;
    PatternReader reader(p);
    std::string out;
    size_t at = 0;
    for (PatternItem it = reader.next();; it = reader.next()) {
        // Each item must start where the one before ended, never run backwards, and span at least
        // one byte unless it is End; otherwise the offset where the break was found comes back in
        // place of the words, so the row shows it.
        if (it.from != at || it.to < it.from || (it.kind != Kind::End && it.to == it.from))
            return "items apart at " + std::to_string(at);
        // This advances for End too, so the check after the loop sees where End stands.
        at = it.to;
        if (it.kind == Kind::End)
            break;
        if (!out.empty())
            out += ' ';
        // The bytes the item spans; escapes are shown by their spelling from here, not by a value.
        const std::string_view source = p.substr(it.from, it.to - it.from);
        switch (it.kind) {
        case Kind::Literal:
            if (it.valid)
                appendCodePoint(out, it.cp == ' ' ? 0x2420 : it.cp); // a space as SYMBOL FOR SPACE
            else
                out += "!";
            break;
        case Kind::Quoted: out += "Q(" + std::string(it.text) + ")"; break;
        case Kind::Escape:
            // "{" after the closing parenthesis shows braceAfter; "\\N{2}" gives "esc(\\N){"
            // followed by the repeat "{2,2}".
            out += "esc(" + std::string(source) + (it.braceAfter ? "){" : ")");
            if (it.character)
                out += it.valid ? "=" + QByteArray::number(it.cp, 16).toStdString() : "=!";
            break;
        case Kind::Any: out += "any"; break;
        case Kind::Class: out += members(p, it); break;
        case Kind::Anchor: out += "anchor"; break;
        case Kind::Alternative: out += "|"; break;
        case Kind::Open: {
            // Indexed by the Group value, so this list must keep the order of the enumerators.
            static const char* const names[]
                = {"(", "(plain", "(named", "(look", "(nonatomic", "(options", "(if", "(verb", "(unknown"};
            out += names[static_cast<int>(it.group)];
            // Only named and option groups carry text, so "(?<n>b)" gives "(named:n" and "(?i:a)"
            // gives "(options:i".
            if (it.group == Group::Named || it.group == Group::Options)
                out += ":" + std::string(it.text);
            break;
        }
        case Kind::Close: out += ")"; break;
        case Kind::Repeat:
            // An unbounded repeat leaves max empty, so "a*" gives "{0,}"; "~" follows when
            // plainBraces is false, as the row "long bound" expects for "a{1000000}".
            out += "{" + std::to_string(it.min) + "," + (it.unbounded ? "" : std::to_string(it.max)) + "}";
            out += it.plainBraces ? "" : "~";
            break;
        case Kind::Lazy: out += "lazy"; break;
        case Kind::Possessive: out += "possessive"; break;
        case Kind::Stray: out += "stray"; break;
        case Kind::Comment: out += "comment"; break;
        case Kind::Options: out += "set:" + std::string(it.text); break;
        case Kind::Reference: out += "ref"; break;
        case Kind::Callout: out += "callout"; break;
        case Kind::Verb: out += "verb"; break;
        case Kind::Space: out += "space"; break;
        case Kind::End: break;
        }
    }
    // Items that stop short of the pattern's last byte report where they stopped.
    return at == p.size() ? out : "ends at " + std::to_string(at);
}

// The openings of a look-behind, short and by name.
constexpr std::string_view lookBehindOpenings[] = {"(?<=", "(?<!", "(?<*", "(*plb:", "(*nlb:", "(*naplb:",
    "(*positive_lookbehind:", "(*negative_lookbehind:", "(*non_atomic_positive_lookbehind:"};

// The look-behinds that PCRE2 itself reads in a pattern: the items, each
// called out before when every item is, whose text opens one. -1 when the
// pattern does not compile.
int lookBehindsPcre2Reads(std::string_view p)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_AUTO_CALLOUT puts a callout before each item PCRE2 reads, so enumerating callouts
    // walks the items as PCRE2 itself cut them; PCRE2_UTF reads the bytes as UTF-8.
    pcre2_code* code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), PCRE2_UTF | PCRE2_AUTO_CALLOUT, &error, &offset, nullptr);
    // -1 tells callers the pattern does not compile; the pieced test skips those patterns.
    if (!code)
        return -1;
    struct Seen {
        std::string_view pattern;
        // A set keeps each position once, since every copy of a repeated group reports the same
        // pattern position.
        std::set<size_t> at; // a repeated group is called out once a copy
    } seen{p, {}};
    pcre2_callout_enumerate(
        code,
        [](pcre2_callout_enumerate_block* block, void* data) {
            auto* s = static_cast<Seen*>(data);
            // The item's own text, from its position over next_item_length bytes, is matched
            // against each opening.
            const std::string_view item = s->pattern.substr(block->pattern_position, block->next_item_length);
            for (std::string_view opening : lookBehindOpenings)
                if (item.starts_with(opening))
                    s->at.insert(block->pattern_position);
            return 0;
        },
        &seen);
    pcre2_code_free(code);
    // The count is of distinct positions, not of callouts.
    return static_cast<int>(seen.at.size());
}

// Counts matches that may overlap, by searching again one byte past each hit;
// occurrences("(?<=(?<=", "(?<=") is 2.
int occurrences(std::string_view text, std::string_view what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

// Each private slot runs as a test; a slot with a matching _data slot runs once per row it adds.
class TestPatternReader : public QObject {
    Q_OBJECT

private slots:
    void items_data();
    void items();
    void callsGroup_data();
    void callsGroup();
    void lookBehinds_data();
    void lookBehinds();
    void lookBehindsOfPatternsPieced();
};

void TestPatternReader::items_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // Repeats, their marks, and what is no repeat.
    QTest::newRow("lazy") << "a*?b"
                          << "a {0,} lazy b";
    QTest::newRow("possessive, counted") << "a{2,3}+"
                                         << "a {2,3} possessive";
    QTest::newRow("optional, at least") << "a?b{2,}"
                                        << "a {0,1} b {2,}";
    QTest::newRow("brace that is no repeat") << "a{x}"
                                             << "a { x }";
    // After "a**" the second star has nothing to repeat, while "{3}" after "{2}" is still read as
    // a repeat.
    QTest::newRow("repeat of a repeat") << "a**a{2}{3}"
                                        << "a {0,} stray a {2,2} {3,3}";
    // A quantifier at the start or just after "|" is stray.
    QTest::newRow("nothing to repeat") << "*a|?b"
                                       << "stray a | stray b";
    QTest::newRow("long bound") << "a{1000000}"
                                << "a {1000000,1000000}~";
    QTest::newRow("repeated group") << "(a)?"
                                    << "( a ) {0,1}";
    // Escapes.
    QTest::newRow("characters") << "\\x{3042}\\x41\\t\\."
                                << "あ A \t .";
    QTest::newRow("no character") << "\\x{zz}\\x{110000}\\x{D800}"
                                  << "! ! !";
    // A quantifier after the assertion \b is stray, while after \d it repeats.
    QTest::newRow("classes and assertions") << "\\d+\\b?\\N{2}"
                                            << "esc(\\d) {1,} esc(\\b) stray esc(\\N){ {2,2}";
    QTest::newRow("properties") << "\\pL\\p{Han}\\p"
                                << "esc(\\pL) esc(\\p{Han}){ esc(\\p)";
    QTest::newRow("references") << "\\1\\8\\g{1}\\k<n>"
                                << "esc(\\1) esc(\\8) esc(\\g{1}){ esc(\\k<n>)";
    // \c takes the next character upper-cased with bit 0x40 flipped: '?' 0x3F gives 0x7F, 'j'
    // through 'J' 0x4A gives 0x0A; a backslash at the very end is an escape of its own.
    QTest::newRow("control and end") << "\\c?\\cj\\"
                                     << "esc(\\c?)=7f esc(\\cj)=a esc(\\)";
    // Digits: a back reference to a group opened before, else up to three
    // octal digits; \0 always octal.
    QTest::newRow("octal or reference") << "\\12(a)\\1\\0123\\18"
                                        << "esc(\\12)=a ( a ) esc(\\1) esc(\\012)=a 3 esc(\\1)=1 8";
    // With twelve groups open "\\12" is a reference, while "\\13" is past them and reads as octal
    // 013 = 0xb.
    QTest::newRow("reference after its groups")
        << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\12\\13"
        << "( a ) ( b ) ( c ) ( d ) ( e ) ( f ) ( g ) ( h ) ( i ) ( j ) ( k ) ( l ) esc(\\12) esc(\\13)=b";
    QTest::newRow("braced characters") << "\\o{12}\\N{U+3042}\\o{9}\\N{2}"
                                       << "esc(\\o{12}){=a esc(\\N{U+3042}){=3042 esc(\\o{9}){=! esc(\\N){ {2,2}";
    QTest::newRow("quoted") << "\\Qa*?\\E+?"
                            << "Q(a*?) {1,} lazy";
    // An empty \Q\E yields an item but leaves nothing to repeat, so "?" is stray; the lone "\\E"
    // after it is an escape.
    QTest::newRow("empty quote leaves nothing to repeat") << "\\Q\\E?\\E"
                                                          << "Q() stray esc(\\E)";
    QTest::newRow("unclosed quote") << "\\Qa("
                                    << "Q(a()";
    // Classes.
    QTest::newRow("class members") << "[]a-c\\d[:alpha:]\\Q]\\E\\-]x"
                                   << "[] a - c esc posix quote -] x";
    QTest::newRow("negated, control escape") << "[^\\c]]"
                                             << "[^esc=1d]";
    // In a class \b is backspace 8 and \8 is the character '8' (0x38); "\\x0a1" is the escape for
    // 0xa followed by a literal 1.
    QTest::newRow("characters in a class") << "[\\n\\012\\x{a}\\x0a1\\8\\b\\pL\\p{Han}\\d]"
                                           << "[esc=a esc=a esc=a esc=a 1 esc=38 esc=8 esc esc esc]";
    // Without a closing ":]" the "[", ":" and "a" are plain members.
    QTest::newRow("not a POSIX name") << "[[:a]"
                                      << "[[ : a]";
    QTest::newRow("unclosed class") << "[ab\\"
                                    << "[a b…";
    // Groups and options.
    QTest::newRow("groups") << "(?:a)(?<n>b)(?=c)(?<!d)"
                            << "(plain a ) (named:n b ) (look c ) (look d )";
    QTest::newRow("options") << "(?i:a)(?-i)(?^)"
                             << "(options:i a ) set:-i set:^";
    QTest::newRow("other forms") << "(?#x)(*UCP)(?R)(?C1)(*pla:a)(?*b)"
                                 << "comment verb ref callout (verb a ) (nonatomic b )";
    QTest::newRow("conditions") << "(?(1)a)(?(?=b)c)"
                                << "(if a ) (if (look b ) c )";
    QTest::newRow("unknown") << "(?~a)"
                             << "(unknown ~ a )";
    // In extended mode whitespace and the "#" comment to the line's end are space items, and a
    // quantifier after them still repeats "a".
    QTest::newRow("extended mode") << "(?x)a # c\n ?"
                                   << "set:x a space space space {0,1}";
    // An option set inside a group ends with that group, so after ")" the space is a literal again
    // and "?" repeats it.
    QTest::newRow("extended mode ends with its group") << "((?x)a )b ?"
                                                       << "( set:x a space ) b ␠ {0,1}";
    QTest::newRow("anchors") << "^a$"
                             << "anchor a anchor";
}

void TestPatternReader::items()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    // The member slot items() hides the namespace-scope function, hence the "::" qualification.
    QCOMPARE(QString::fromStdString(::items(pattern.toStdString())), expected);
}

// The patterns that call a group run on the interpreter; every spelling of a
// call counts, and what only looks like one does not.
void TestPatternReader::callsGroup_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("calls");

    QTest::newRow("the whole pattern") << "|(?R)" << true;
    QTest::newRow("the whole pattern by number") << "|(?0)" << true;
    QTest::newRow("a group by number") << "(a)(?1)" << true;
    QTest::newRow("a group counted back") << "(a)(?-1)" << true;
    QTest::newRow("a group counted on") << "(?+1)(a)" << true;
    QTest::newRow("a group by name") << "(?<n>a)(?&n)" << true;
    QTest::newRow("a group by name, Python form") << "(?P<n>a)(?P>n)" << true;
    QTest::newRow("\\g with angle brackets") << "(a)\\g<1>" << true;
    QTest::newRow("\\g with quotes") << "(?<n>a)\\g'n'" << true;
    QTest::newRow("inside a group") << "x(?:a|(?R))" << true;
    // References to a group, by name or number or with braces, match text again and do not call
    // it.
    QTest::newRow("a back reference by name") << "(?P<n>a)(?P=n)" << false;
    QTest::newRow("a back reference by number") << "(a)\\1" << false;
    QTest::newRow("\\g with braces") << "(a)\\g{1}" << false;
    QTest::newRow("\\k with angle brackets") << "(?<n>a)\\k<n>" << false;
    QTest::newRow("an option setting") << "(?-i)a" << false;
    QTest::newRow("in a class") << "[(?R)]" << false;
    QTest::newRow("quoted") << "\\Q(?R)\\E" << false;
    QTest::newRow("escaped") << "\\(?R\\)" << false;
    // (?(R) tests whether recursion is under way; it is a condition, not a call.
    QTest::newRow("a condition on recursion") << "(?(R)a|b)" << false;
}

void TestPatternReader::callsGroup()
{
    QFETCH(QString, pattern);
    QFETCH(bool, calls);
    // Qualified with tv:: because the slot of the same name hides it.
    QCOMPARE(tv::callsGroup(pattern.toStdString()), calls);
}

// A look-behind counts where PCRE2 reads one, and never fewer: one nested in
// another reaches back over both.
void TestPatternReader::lookBehinds_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("count");

    QTest::newRow("none") << "abc" << 0;
    QTest::newRow("positive") << "(?<=a)b" << 1;
    QTest::newRow("negative") << "(?<!a)b" << 1;
    QTest::newRow("non-atomic") << "(?<*a)b" << 1;
    // The inner look-behind is a second one, giving 2.
    QTest::newRow("nested") << "(?<=(?<!wxyz)abcd)e" << 2;
    QTest::newRow("nested, non-atomic") << "(?<=(?<*wxyz)abcd)e" << 2;
    QTest::newRow("Japanese") << "(?<=「)[^」]+(?=」)" << 1;
    QTest::newRow("look-aheads") << "(?=a)(?!b)(?*c)" << 0;
    QTest::newRow("by name") << "(*plb:a)(*nlb:b)(*naplb:c)" << 3;
    QTest::newRow("by long name")
        << "(*positive_lookbehind:a)(*negative_lookbehind:b)(*non_atomic_positive_lookbehind:c)" << 3;
    QTest::newRow("look-aheads by name") << "(*pla:a)(*nla:b)(*napla:c)(*positive_lookahead:d)(*negative_lookahead:e)"
                                            "(*non_atomic_positive_lookahead:f)"
                                         << 0;
    QTest::newRow("other groups by name") << "(*atomic:a)(*sr:b)(*asr:c)(*script_run:d)(*atomic_script_run:e)" << 0;
    QTest::newRow("named groups") << "(?<n>a)(?'m'b)(?P<o>c)" << 0;
    QTest::newRow("a condition") << "(?(?<=a)b|c)" << 1;
    QTest::newRow("a condition by name") << "(?(*nlb:a)b|c)" << 1;
    // (?(<n>) is a condition on a named group, not a look-behind.
    QTest::newRow("a condition on a group's name") << "(?<n>c)(?(<n>)a|b)" << 0;
    QTest::newRow("options before") << "(?i)(?<=a)" << 1;
    QTest::newRow("repeated") << "x(?<=a)+" << 1;
    QTest::newRow("escaped parenthesis") << "\\(?<=a\\)" << 0;
    QTest::newRow("escaped, beside one") << "(?<=a)\\(?<!b\\)" << 1;
    QTest::newRow("after an escaped backslash") << "\\\\(?<=a)" << 1;
    // "\\c(" is one escape, so the "(?<=" that seems to follow it is no opening.
    QTest::newRow("a control character of the parenthesis") << "\\c(?<=a\\)" << 0;
    QTest::newRow("quoted") << "\\Q(?<=a)\\E(?<!b)" << 1;
    QTest::newRow("quoted to the end") << "x\\Q(?<=a)" << 0;
    QTest::newRow("quoting inside one") << "(?<=\\Qa)\\E)x" << 1;
    QTest::newRow("in a class") << "[(?<=a)](?<=b)" << 1;
    // A "]" first in a class is a member, so the look-behind's text lies inside the class.
    QTest::newRow("in a class that begins with ]") << "[](?<=a)]x" << 0;
    QTest::newRow("in a class after an escaped ]") << "[\\](?<=a)]x" << 0;
    QTest::newRow("in a comment") << "(?#(?<=a)b" << 0;
    QTest::newRow("in extended mode's comment") << "(?x)#(?<=a)\nb" << 0;
    QTest::newRow("extended mode ends with its group") << "(?x:a)#(?<=b)" << 1;
    QTest::newRow("a verb's name") << "(*MARK:(?<=a)b" << 0;
    QTest::newRow("a callout's text") << "(?C'(?<=a)')b" << 0;
    // From a form unknown here on, every spelling counts, and the form too.
    QTest::newRow("a group unknown here") << "(?~a)\\Q(?<=b\\E" << 2;
    // "(?<!a)", the unknown "(*xyz:", the quoted "(?<=" and "(?<!c)" count one each, giving 4.
    QTest::newRow("a name unknown here") << "(?<!a)(*xyz:\\Q(?<=b\\E(?<!c))" << 4;
}

void TestPatternReader::lookBehinds()
{
    QFETCH(QString, pattern);
    QFETCH(int, count);
    const std::string p = pattern.toStdString();
    QCOMPARE(int(tv::lookBehindsIn(p)), count);
    // The count may exceed PCRE2's but never fall below it; an uncompiled pattern's -1 always
    // passes.
    QVERIFY(count >= lookBehindsPcre2Reads(p));
}

// Patterns pieced together from look-behinds in all their forms and what
// only looks like one, nested in each other: never fewer counted than PCRE2
// reads; never more than every spelling; as many as the count by search
// that came before where that count was right.
void TestPatternReader::lookBehindsOfPatternsPieced()
{
    const std::vector<std::string> pieces = {"a", "「", "\\\\", "\\(?<=a\\)", "\\Q(?<!\\E", "[(?<=]", "(?#(?<!)",
        "(?x:#(?<=\n)", "(*MARK:(?<!)", "(?C'(?<=)')", "(?=k)", "(*napla:l)", "(?:m)", "(?<=b)", "(?<!c)", "(?<*d)",
        "(*plb:e)", "(*nlb:f)", "(*naplb:g)", "(*positive_lookbehind:h)", "(*negative_lookbehind:i)",
        "(*non_atomic_positive_lookbehind:j)"};
    // Every pair of pieces is joined, and the second of each pair is also wrapped in each of six
    // openings and followed by every piece: 22·22 + 22·22·6·22 = 64372 patterns.
    std::vector<std::string> patterns;
    for (const std::string& first : pieces)
        for (const std::string& second : pieces) {
            patterns.push_back(first + second);
            for (const char* opening : {"(?<=", "(?<!", "(?<*", "(*plb:", "(?:", "(?="})
                for (const std::string& third : pieces)
                    patterns.push_back(first + opening + second + ")" + third);
        }
    int compiled = 0;
    for (const std::string& p : patterns) {
        const int read = lookBehindsPcre2Reads(p);
        // Patterns PCRE2 rejects give no count to compare with.
        if (read < 0)
            continue;
        ++compiled;
        const int counted = int(tv::lookBehindsIn(p));
        int spelled = 0;
        for (std::string_view opening : lookBehindOpenings)
            spelled += occurrences(p, opening);
        // Before the count read the pattern's items it searched every
        // spelling, wherever it stood, but missed "(?<*".
        const int searched = spelled - occurrences(p, "(?<*");
        QVERIFY2(counted >= read, p.c_str());
        QVERIFY2(counted <= spelled, p.c_str());
        // Exact agreement is asked only where that old search matched PCRE2's count.
        if (read == searched)
            QVERIFY2(counted == searched, p.c_str());
    }
    // More than half must compile, so the checks above are not run over almost nothing.
    QVERIFY(compiled > int(patterns.size()) / 2);
}

// The test needs no application object, since it uses no GUI or event loop.
QTEST_APPLESS_MAIN(TestPatternReader)
#include "tst_patternreader.moc"
