/*
 * Splits a PCRE2 pattern into items the way PCRE2 reads them, so callers can judge a pattern
 * without compiling it. PatternReader hands out one item per call, with a one-item lookahead.
 * Three pieces of state carry across calls. after_ is what the previous item leaves to repeat, so
 * "*", "+", "?" and "{" become repeats, lazy or possessive marks, or strays. extended_ is a stack
 * of extended-mode flags, pushed at each group opening and popped at each close. captures_ counts
 * capturing groups opened so far, which decides whether a digit escape is a back reference.
 * ClassReader walks a bracket class member by member and gives read() its end. callsGroup and
 * lookBehindsIn are scans built on the reader.
 */
#include "proofing/core/PatternReader.h"

// pcre2.h needs the code unit width defined before it is included; 8 selects the byte-wide
// library, whose positions match the byte offsets used throughout.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/core/Text.h"

#include <algorithm>

namespace tv {

namespace {

// From 10.43 on, a counted repeat may hold blanks and leave out its minimum.
constexpr bool relaxedBraces = PCRE2_MAJOR > 10 || (PCRE2_MAJOR == 10 && PCRE2_MINOR >= 43);

using Kind = PatternItem::Kind;
using Group = PatternItem::Group;

// The bytes of the character at i as its first byte tells them, cut short
// at the pattern's end; a stray byte alone.
size_t utf8Length(std::string_view p, size_t i)
{
    const auto b = static_cast<unsigned char>(p[i]);
    // A lead byte from 0xE0 to 0xEF gives 3. A continuation byte (0x80 to 0xBF) gives 1, so a
    // broken sequence still advances. At the end of "ab" followed by 0xE2, the result is min(3, 1)
    // = 1.
    size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::min(n, p.size() - i);
}

uint32_t codePointAt(std::string_view p, size_t i)
{
    return nextCodePoint(p, i);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isLetter(char c)
{
    return isLower(c) || (c >= 'A' && c <= 'Z');
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    // OR-ing with 0x20 folds ASCII capitals onto lower case, so 'C' (0x43) becomes 'c' and gives
    // 12, just as 'c' does.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

bool isCharacterValue(uint32_t cp)
{
    // Surrogate code points are excluded because they are not character values in UTF-8.
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// A character written as a backslash and a letter or digit, as PCRE2 reads
// it: where it ends, and its value (`valid` false when that is none).
struct SpelledCharacter {
    size_t to = 0;
    uint32_t cp = 0;
    bool valid = true;
};

// The digits after i up to a "}", in base 8 or 16.
SpelledCharacter bracedValue(std::string_view p, size_t i, int base)
{
    SpelledCharacter s;
    const size_t close = p.find('}', i + 1);
    // With no "}" the escape runs to the pattern's end and is invalid. "{}" is invalid too,
    // because it has no digits.
    s.to = close == std::string_view::npos ? p.size() : close + 1;
    const std::string_view digits = p.substr(i + 1, (close == std::string_view::npos ? p.size() : close) - (i + 1));
    s.valid = close != std::string_view::npos && !digits.empty();
    for (char d : digits) {
        const int v = base == 16 ? hexDigit(d) : isOctal(d) ? d - '0' : -1;
        // Checked before multiplying: if cp is still at most 0x10FFFF / base, then cp * base +
        // digit stays within 0x10FFFF, so no digit can overflow. For base 16 the limit is 0x10FFF.
        if (v < 0 || s.cp > 0x10FFFF / static_cast<uint32_t>(base)) {
            s.valid = false;
            break;
        }
        s.cp = s.cp * static_cast<uint32_t>(base) + static_cast<uint32_t>(v);
    }
    s.valid = s.valid && isCharacterValue(s.cp);
    return s;
}

// The character that the escape at `at` (a backslash, then a letter or digit)
// spells, or nothing when it spells none: a class, an assertion, a back
// reference... Outside a class, digits name a back reference when their
// number is below 10, begins with 8 or 9, or is at most the groups that
// capture opened before (`captures`); else up to three octal digits are a
// character. Inside a class, \8 and \9 are those digits and \b a backspace.
std::optional<SpelledCharacter> spelledCharacter(std::string_view p, size_t at, bool inClass, size_t captures)
{
    const size_t n = p.size();
    const char e = p[at + 1];
    SpelledCharacter s;
    s.to = at + 2;
    // Each single-letter character escape ends two bytes after the backslash.
    switch (e) {
    case 't': s.cp = '\t'; return s;
    case 'n': s.cp = '\n'; return s;
    case 'r': s.cp = '\r'; return s;
    case 'f': s.cp = '\f'; return s;
    case 'a': s.cp = 0x07; return s;
    case 'e': s.cp = 0x1B; return s;
    case 'b':
        // Outside a class, \b is the word-boundary assertion, which is no character.
        if (!inClass)
            return std::nullopt;
        s.cp = 0x08;
        return s;
    case 'x':
        if (s.to < n && p[s.to] == '{')
            return bracedValue(p, s.to, 16);
        // Without braces, at most two hex digits are read. "\x4" gives 4. "\xg" reads no digit and
        // gives 0, ending right after the x.
        for (; s.to < n && s.to < at + 4 && hexDigit(p[s.to]) >= 0; ++s.to)
            s.cp = s.cp * 16 + static_cast<uint32_t>(hexDigit(p[s.to]));
        return s;
    case 'o':
        if (s.to < n && p[s.to] == '{')
            return bracedValue(p, s.to, 8);
        // \o is only a character in its braced form, so a bare \o is kept as a character that is
        // not valid.
        s.valid = false;
        return s;
    case 'N':
        // Only "\N{U+" spells a character. bracedValue reads from one past the index it is given,
        // so passing the "+" makes the digits start after "U+".
        if (p.substr(s.to, 3) != "{U+")
            return std::nullopt;
        // The digits follow "U+".
        return bracedValue(p, s.to + 2, 16);
    case 'c': {
        if (s.to >= n) {
            s.valid = false;
            return s;
        }
        // \cX takes only printable ASCII. A lower-case letter is raised, then bit 6 is flipped:
        // "\cA" gives 0x41 ^ 0x40 = 0x01, and "\c?" gives 0x3F ^ 0x40 = 0x7F. A non-ASCII byte
        // consumes its whole character and is invalid.
        const auto x = static_cast<unsigned char>(p[s.to]);
        s.to += utf8Length(p, s.to);
        s.valid = x >= 32 && x <= 126;
        s.cp = static_cast<uint32_t>((x >= 'a' && x <= 'z' ? x - 32 : x) ^ 0x40);
        return s;
    }
    default: break;
    }
    if (!isDigit(e))
        return std::nullopt;
    // An example with two captures before: "\2" (below 10) and "\81" (starts with 8) return
    // nothing. "\12" exceeds the captures, so it falls through and is read as octal 012 = 10.
    // Inside a class, or after "\0", the digits always go to the octal reading.
    if (e != '0' && !inClass) {
        size_t j = at + 1, number = 0;
        for (; j < n && isDigit(p[j]); ++j)
            number = std::min<size_t>(number * 10 + static_cast<size_t>(p[j] - '0'), 100000);
        // A number too large to name a group is read as octal.
        if (number < 10 || e >= '8' || (number <= captures && number <= 65535))
            return std::nullopt;
    }
    // Reached with 8 or 9 only inside a class, where the digit stands for itself and the escape is
    // two bytes long.
    if (e >= '8') {
        s.cp = static_cast<uint32_t>(e);
        return s;
    }
    // Octal reading starts at the first digit and takes at most three digits. "\0123" gives 012 =
    // 10 and leaves "3" to be read as a literal.
    s.to = at + 1;
    for (int digits = 0; digits < 3 && s.to < n && isOctal(p[s.to]); ++digits, ++s.to)
        s.cp = s.cp * 8 + static_cast<uint32_t>(p[s.to] - '0');
    return s;
}

// Length of the white space that extended mode skips at i, 0 when none.
size_t extendedSpaceAt(std::string_view p, size_t i)
{
    // ASCII white space takes one byte. The multi-byte sequences in the table below are matched
    // whole, and their byte length is returned.
    switch (p[i]) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r': return 1;
    default: break;
    }
    static constexpr std::string_view wide[]
        = {"\xC2\x85", "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    for (std::string_view w : wide)
        if (p.substr(i, w.size()) == w)
            return w.size();
    return 0;
}

// A counted repeat "{n}", "{n,}", "{n,m}" at i read into `item`: its length,
// 0 when the brace is a literal.
size_t bracesAt(std::string_view p, size_t i, PatternItem& item)
{
    // Blanks inside the braces are skipped only when the library version allows them. Numbers are
    // capped at 2^30 so that long digit runs cannot overflow.
    size_t j = i + 1;
    bool blanks = false;
    auto skipBlanks = [&] {
        if (relaxedBraces)
            while (j < p.size() && (p[j] == ' ' || p[j] == '\t'))
                ++j, blanks = true;
    };
    auto number = [&](size_t& digits) {
        size_t value = 0;
        for (; j < p.size() && isDigit(p[j]); ++j, ++digits)
            value = std::min<size_t>(value * 10 + static_cast<size_t>(p[j] - '0'), size_t(1) << 30);
        return value;
    };
    skipBlanks();
    size_t minDigits = 0, maxDigits = 0;
    // With no comma, the repeat is exact: "{3}" gives min = max = 3. "{2,5}" gives 2 and 5. "{3,}"
    // is unbounded.
    item.min = number(minDigits);
    item.max = item.min;
    skipBlanks();
    bool comma = false;
    if (j < p.size() && p[j] == ',') {
        comma = true;
        ++j;
        skipBlanks();
        item.max = number(maxDigits);
        skipBlanks();
    }
    if (j >= p.size() || p[j] != '}')
        return 0;
    // A brace with no minimum is literal. The exception is the relaxed "{,m}" form: with the newer
    // library "{,4}" gives min 0 and max 4. "{}" and "{,}" stay literal either way.
    if (minDigits == 0 && !(relaxedBraces && comma && maxDigits > 0))
        return 0;
    item.unbounded = comma && maxDigits == 0;
    // Records whether the repeat is written without blanks and with both numbers under six digits.
    item.plainBraces = !blanks && minDigits < 6 && maxDigits < 6;
    return j + 1 - i;
}

// End of a POSIX class name "[:name:]" starting at i ("[" at i), or 0.
size_t posixClassEnd(std::string_view p, size_t i)
{
    // The terminator is ':', '.' or '='. A "]", or a "[" followed by the terminator, found before
    // the terminator-and-"]" pair means no POSIX name. For "[:alpha:]" at 0, the pair is found at
    // 7, so the result is 9.
    const char terminator = p[i + 1];
    for (size_t j = i + 2; j + 1 < p.size(); ++j) {
        // A backslash before "]" or "\" hides that character from the end test.
        if (p[j] == '\\' && (p[j + 1] == ']' || p[j + 1] == '\\'))
            ++j;
        else if ((p[j] == '[' && p[j + 1] == terminator) || p[j] == ']')
            return 0;
        else if (p[j] == terminator && p[j + 1] == ']')
            return j + 2;
    }
    return 0;
}

// Past the next c from i on, or the pattern's end.
size_t skipTo(std::string_view p, size_t i, char c)
{
    size_t j = p.find(c, i);
    return j == std::string_view::npos ? p.size() : j + 1;
}

// Every spelling of a look-behind's opening in a text, whatever stands
// around it.
uint32_t lookBehindSpellings(std::string_view text)
{
    // The raw text is searched, so spellings inside quotes, classes or comments count too. Each
    // search resumes one byte after the last hit.
    static constexpr std::string_view spellings[] = {"(?<=", "(?<!", "(?<*", "(*plb:", "(*nlb:", "(*naplb:",
        "(*positive_lookbehind:", "(*negative_lookbehind:", "(*non_atomic_positive_lookbehind:"};
    uint32_t count = 0;
    for (std::string_view spelling : spellings)
        for (size_t at = text.find(spelling); at != std::string_view::npos; at = text.find(spelling, at + 1))
            ++count;
    return count;
}

// The names of assertions and groups written "(*name:": whether one is a
// look-behind, or nothing for a name this reader does not know.
std::optional<bool> namedLookBehind(std::string_view name)
{
    // The name is what stands between "(*" and ":".
    static constexpr std::string_view behind[]
        = {"plb", "nlb", "naplb", "positive_lookbehind", "negative_lookbehind", "non_atomic_positive_lookbehind"};
    static constexpr std::string_view others[] = {"pla", "nla", "napla", "positive_lookahead", "negative_lookahead",
        "non_atomic_positive_lookahead", "atomic", "sr", "asr", "script_run", "atomic_script_run"};
    if (std::ranges::find(behind, name) != std::end(behind))
        return true;
    if (std::ranges::find(others, name) != std::end(others))
        return false;
    return std::nullopt;
}

} // namespace

// The last mention of the option wins. A "-" turns every later letter off, and "^" resets the
// option to off. For the option x: "x" gives true, "-x" gives false even when it was on, "^i"
// gives false, and "^x" gives true.
bool optionAfter(std::string_view letters, char option, bool before)
{
    bool on = true;
    for (char c : letters) {
        if (c == '-')
            on = false;
        else if (c == '^')
            before = false;
        else if (c == option)
            before = on;
    }
    return before;
}

// Reading starts one past the "["; a leading "^" negates the class and is not a member.
ClassReader::ClassReader(std::string_view pattern, size_t at) : p_(pattern), i_(at + 1)
{
    if (i_ < p_.size() && p_[i_] == '^') {
        negated_ = true;
        ++i_;
    }
}

bool ClassReader::next(ClassMember& m)
{
    if (done_)
        return false;
    const size_t n = p_.size();
    // Running out of pattern, or meeting a lone trailing backslash, ends the class with closed_
    // left false.
    if (i_ >= n || (p_[i_] == '\\' && i_ + 1 >= n)) {
        i_ = n;
        done_ = true;
        return false;
    }
    const char c = p_[i_];
    // A "]" in the first member position is a literal member, so in "[]a]" the class ends only at
    // the second "]".
    if (c == ']' && !first_) {
        ++i_;
        done_ = closed_ = true;
        return false;
    }
    first_ = false;
    m = ClassMember{};
    m.from = i_;
    if (c == '\\') {
        const char e = p_[i_ + 1];
        m.letter = e;
        // \Q...\E is one member, reaching past "\E", or to the pattern's end when there is none.
        if (e == 'Q') {
            const size_t q = p_.find("\\E", i_ + 2);
            m.kind = ClassMember::Kind::Quoted;
            i_ = q == std::string_view::npos ? n : q + 2;
        } else if (isAsciiLetterOrDigit(e)) {
            m.kind = ClassMember::Kind::Escape;
            // Inside a class, digits never name a back reference, so the capture count does not
            // matter and 0 is passed.
            if (const std::optional<SpelledCharacter> s = spelledCharacter(p_, i_, true, 0)) {
                m.character = true;
                m.cp = s->cp;
                m.valid = s->valid;
                i_ = s->to;
            } else if ((e == 'p' || e == 'P') && i_ + 2 < n) {
                // A property, by a letter or in braces.
                i_ = p_[i_ + 2] == '{' ? skipTo(p_, i_ + 3, '}') : i_ + 2 + utf8Length(p_, i_ + 2);
            } else {
                // Other letter escapes, such as \d or \w, are two bytes long.
                i_ += 2;
            }
        } else {
            // A backslash before anything else makes that character a literal member, which may be
            // several bytes long.
            m.escaped = true;
            m.cp = codePointAt(p_, i_ + 1);
            i_ += 1 + utf8Length(p_, i_ + 1);
        }
    } else if (size_t e = c == '[' && i_ + 1 < n && (p_[i_ + 1] == ':' || p_[i_ + 1] == '.' || p_[i_ + 1] == '=')
            ? posixClassEnd(p_, i_)
            : 0) {
        m.kind = ClassMember::Kind::Posix;
        i_ = e;
    } else {
        m.cp = codePointAt(p_, i_);
        i_ += utf8Length(p_, i_);
    }
    m.to = i_;
    return true;
}

// Reads the remaining members and returns the position past the closing "]", or the pattern's end.
// closed() calls this first, so it answers however far next() has gone.
size_t ClassReader::end()
{
    ClassMember m;
    while (next(m)) {}
    return i_;
}

bool ClassReader::closed()
{
    end();
    return closed_;
}

PatternReader::PatternReader(std::string_view pattern) : p_(pattern)
{
}

PatternItem PatternReader::next()
{
    // A peeked item is handed out before anything more is read, so peek() followed by next()
    // yields the same item once.
    if (peeked_) {
        peeked_ = false;
        return next_;
    }
    return read();
}

const PatternItem& PatternReader::peek()
{
    if (!peeked_) {
        next_ = read();
        peeked_ = true;
    }
    return next_;
}

PatternItem PatternReader::item(Kind kind, size_t to)
{
    // Every item starts where reading stands and moves reading to `to`.
    PatternItem it;
    it.kind = kind;
    it.from = i_;
    it.to = to;
    i_ = to;
    return it;
}

PatternItem PatternReader::read()
{
    const size_t n = p_.size();
    if (i_ >= n)
        return item(Kind::End, n);
    const char c = p_[i_];
    // In extended mode, white space and "#" comments become Space items. A comment takes its line
    // break with it, and a CR LF pair counts as one break. Space items leave after_ alone, so in
    // "a #c" followed by a newline and "*", the "*" still repeats a.
    if (extended_.back()) {
        if (size_t w = extendedSpaceAt(p_, i_))
            return item(Kind::Space, i_ + w);
        if (c == '#') {
            size_t j = i_ + 1;
            while (j < n && p_[j] != '\r' && p_[j] != '\n')
                ++j;
            if (j < n && p_[j] == '\r' && j + 1 < n && p_[j + 1] == '\n')
                ++j;
            return item(Kind::Space, std::min(n, j + 1));
        }
    }
    switch (c) {
    case '\\': return escape();
    case '(': return group();
    case '[': {
        ClassReader members(p_, i_);
        const size_t end = members.end();
        PatternItem it = item(Kind::Class, end);
        it.closed = members.closed();
        after_ = After::Item;
        return it;
    }
    case ')':
        // The outermost flag is never popped, so a stray ")" cannot empty the stack.
        if (extended_.size() > 1)
            extended_.pop_back();
        after_ = After::Item;
        return item(Kind::Close, i_ + 1);
    // After "|" or an anchor there is nothing to repeat, so a quantifier that follows is Stray.
    case '|': after_ = After::Nothing; return item(Kind::Alternative, i_ + 1);
    case '^':
    case '$': after_ = After::Nothing; return item(Kind::Anchor, i_ + 1);
    case '.': after_ = After::Item; return item(Kind::Any, i_ + 1);
    case '*':
    case '+':
    case '?': {
        const After before = after_;
        after_ = After::Nothing;
        if (before == After::Item) {
            PatternItem it = item(Kind::Repeat, i_ + 1);
            it.min = c == '+' ? 1 : 0;
            it.max = 1;
            it.unbounded = c != '?';
            after_ = After::Repeat;
            return it;
        }
        if (before == After::Repeat && c == '?')
            return item(Kind::Lazy, i_ + 1);
        if (before == After::Repeat && c == '+')
            return item(Kind::Possessive, i_ + 1);
        return item(Kind::Stray, i_ + 1);
    }
    case '{': {
        PatternItem braces;
        // A brace can repeat only an item or a repeat, and only when bracesAt accepts it;
        // otherwise it drops through to become a Literal.
        if (size_t length = after_ != After::Nothing ? bracesAt(p_, i_, braces) : 0) {
            braces.kind = Kind::Repeat;
            braces.from = i_;
            braces.to = i_ += length;
            after_ = After::Repeat;
            return braces;
        }
        break;
    }
    default: break;
    }
    // Everything else, including "]", "}" and a literal "{", is one UTF-8 character.
    PatternItem it = item(Kind::Literal, i_ + utf8Length(p_, i_));
    it.cp = codePointAt(p_, it.from);
    after_ = After::Item;
    return it;
}

PatternItem PatternReader::escape()
{
    const size_t n = p_.size();
    const size_t at = i_;
    // A trailing backslash alone is an Escape reaching the pattern's end.
    if (at + 1 >= n) {
        after_ = After::Item;
        return item(Kind::Escape, n);
    }
    const char e = p_[at + 1];
    const bool braceAfter = at + 2 < n && p_[at + 2] == '{';
    auto finish = [&](Kind kind, size_t to, After after) {
        PatternItem it = item(kind, to);
        it.letter = e;
        it.escaped = true;
        it.braceAfter = braceAfter;
        after_ = after;
        return it;
    };
    // The text is what stands between \Q and \E. An empty quote leaves after_ unchanged, so in
    // "a\Q\E+" the "+" still repeats a. Without \E the quote runs to the end, with closed false.
    if (e == 'Q') {
        const size_t q = p_.find("\\E", at + 2);
        const size_t literalEnd = q == std::string_view::npos ? n : q;
        PatternItem it
            = finish(Kind::Quoted, q == std::string_view::npos ? n : q + 2, literalEnd > at + 2 ? After::Item : after_);
        it.text = p_.substr(at + 2, literalEnd - (at + 2));
        it.closed = q != std::string_view::npos;
        return it;
    }
    // A lone \E has no effect, so it does not change what can be repeated.
    if (e == 'E')
        return finish(Kind::Escape, at + 2, after_);
    // A character spelled by a letter or digit that is not read as a Literal
    // below: \cX, \o{..}, \N{U+..}, octal digits.
    auto spelled = [&](const SpelledCharacter& c) {
        PatternItem it = finish(Kind::Escape, c.to, After::Item);
        it.character = true;
        it.cp = c.cp;
        it.valid = c.valid;
        return it;
    };
    // The capture count so far decides between a back reference and octal. Back references return
    // nothing here and are handled below. For a braced form, the text is the brace's content, for
    // example "101" for "\o{101}".
    if (e == 'c' || e == 'o' || isDigit(e) || (e == 'N' && p_.substr(at + 2, 3) == "{U+")) {
        if (const std::optional<SpelledCharacter> c = spelledCharacter(p_, at, false, captures_)) {
            PatternItem it = spelled(*c);
            if (braceAfter) {
                const size_t close = p_.find('}', at + 3);
                it.closed = close != std::string_view::npos;
                it.text = p_.substr(at + 3, (it.closed ? close : n) - (at + 3));
            }
            return it;
        }
    }
    // The braced forms run past their "}". Only \x{...} becomes a Literal, and its value is
    // checked like bracedValue's: "\x{41}" gives 0x41, while "\x{}" and "\x{110000}" are invalid.
    if (braceAfter && std::string_view("xoNpPgk").find(e) != std::string_view::npos
        && (e != 'N' || p_.substr(at + 3, 2) == "U+")) {
        // "\N{" begins a code point only as "\N{U+"; before anything else
        // the brace is a repeat of "\N".
        const size_t close = p_.find('}', at + 3);
        PatternItem it = finish(e == 'x' ? Kind::Literal : Kind::Escape, skipTo(p_, at + 3, '}'), After::Item);
        it.closed = close != std::string_view::npos;
        it.text = p_.substr(at + 3, (it.closed ? close : n) - (at + 3));
        if (e == 'x') {
            it.valid = it.closed && !it.text.empty();
            for (char d : it.text) {
                const int v = hexDigit(d);
                if (v < 0 || it.cp > 0x10FFFF / 16) {
                    it.valid = false;
                    break;
                }
                it.cp = it.cp * 16 + static_cast<uint32_t>(v);
            }
            it.valid = it.valid && it.cp <= 0x10FFFF && !(it.cp >= 0xD800 && it.cp <= 0xDFFF);
        }
        return it;
    }
    // \g<name> and \k'name' run to their closing delimiter.
    if ((e == 'g' || e == 'k') && at + 2 < n && (p_[at + 2] == '<' || p_[at + 2] == '\''))
        return finish(Kind::Escape, skipTo(p_, at + 3, p_[at + 2] == '<' ? '>' : '\''), After::Item);
    // A backslash before a character that is not an ASCII letter or digit makes that character a
    // Literal, whatever its byte length.
    if (!isAsciiLetterOrDigit(e)) {
        PatternItem it = finish(Kind::Literal, at + 1 + utf8Length(p_, at + 1), After::Item);
        it.cp = codePointAt(p_, at + 1);
        return it;
    }
    // A letter or digit: what follows it that belongs to it, and the
    // character it stands for when it stands for one.
    size_t to = at + 2;
    Kind kind = Kind::Escape;
    uint32_t cp = 0;
    switch (e) {
    case 't': kind = Kind::Literal, cp = '\t'; break;
    case 'n': kind = Kind::Literal, cp = '\n'; break;
    case 'r': kind = Kind::Literal, cp = '\r'; break;
    case 'f': kind = Kind::Literal, cp = '\f'; break;
    case 'a': kind = Kind::Literal, cp = 0x07; break;
    case 'e': kind = Kind::Literal, cp = 0x1B; break;
    case 'x':
        kind = Kind::Literal;
        for (; to < n && to < at + 4 && hexDigit(p_[to]) >= 0; ++to)
            cp = cp * 16 + static_cast<uint32_t>(hexDigit(p_[to]));
        break;
    case 'p':
    case 'P':
        if (to < n && isAsciiLetterOrDigit(p_[to]))
            ++to;
        break;
    default:
        // Digits reaching here are a back reference, whose whole run of digits is its number.
        while (isDigit(e) && to < n && isDigit(p_[to]))
            ++to;
        break;
    }
    // \b, \B, \A, \Z, \z, \G and \K leave nothing to repeat, so "\b*" reads the "*" as Stray.
    const bool assertion = std::string_view("bBAZzGK").find(e) != std::string_view::npos;
    PatternItem it = finish(kind, to, assertion ? After::Nothing : After::Item);
    it.cp = cp;
    return it;
}

PatternItem PatternReader::group()
{
    const size_t n = p_.size();
    const size_t at = i_;
    const bool extended = extended_.back();
    // The pushed flag is the mode inside the group; the matching ")" in read() pops it.
    auto open = [&](Group group, size_t to, bool extendedInside) {
        extended_.push_back(extendedInside);
        PatternItem it = item(Kind::Open, to);
        it.group = group;
        after_ = After::Nothing;
        return it;
    };
    auto other = [&](Kind kind, size_t to, After after) {
        after_ = after;
        return item(kind, to);
    };
    // A name of lower-case letters or "_" followed by ":" opens a group, as in "(*pla:". Anything
    // else, such as "(*UTF)", is a Verb item running past ")" and pushes nothing.
    if (at + 1 < n && p_[at + 1] == '*') {
        size_t j = at + 2;
        while (j < n && (isLower(p_[j]) || p_[j] == '_'))
            ++j;
        // An assertion or group written by name: (*pla:...), (*atomic:...);
        // else a verb or a leading setting, whose argument may hold anything
        // but ")".
        if (j > at + 2 && j < n && p_[j] == ':')
            return open(Group::NamedVerb, j + 1, extended);
        return other(Kind::Verb, skipTo(p_, at + 2, ')'), After::Nothing);
    }
    // Each plain "(" opens a capture, and the count it raises is what escape() compares digit
    // escapes against.
    if (at + 1 >= n || p_[at + 1] != '?') {
        ++captures_;
        return open(Group::Capture, at + 1, extended);
    }
    // "(?" forms.
    const size_t j = at + 2;
    const char k = j < n ? p_[j] : '\0';
    auto named = [&](size_t nameAt, char close) {
        ++captures_;
        const size_t end = p_.find(close, nameAt);
        PatternItem it = open(Group::Named, skipTo(p_, nameAt, close), extended);
        it.closed = end != std::string_view::npos;
        it.text = p_.substr(nameAt, (it.closed ? end : n) - nameAt);
        return it;
    };
    if (k == '#') {
        // A comment leaves the item before it quantifiable.
        PatternItem it = other(Kind::Comment, skipTo(p_, j, ')'), after_);
        it.closed = p_.find(')', j) != std::string_view::npos;
        return it;
    }
    // "(?P=name)" and "(?P>name)" are whole items. "(?P<name>" opens a named capture.
    if (k == 'P' && j + 1 < n && (p_[j + 1] == '=' || p_[j + 1] == '>'))
        return other(Kind::Reference, skipTo(p_, j, ')'), After::Item);
    if (k == 'P' && j + 1 < n && p_[j + 1] == '<')
        return named(j + 2, '>');
    // Recursions and subroutine calls such as "(?R)", "(?&n)", "(?1)", "(?+1)" and "(?-1)" are
    // whole items that can be repeated.
    if (k == 'R' || k == '&' || isDigit(k) || ((k == '+' || k == '-') && j + 1 < n && isDigit(p_[j + 1])))
        return other(Kind::Reference, skipTo(p_, j, ')'), After::Item);
    // A callout's string argument ends at its closing delimiter, where a doubled delimiter stands
    // for itself; in "(?C'it''s')" the quote after "s" ends it. Then the item runs past the next
    // ")".
    if (k == 'C') {
        size_t m = j + 1;
        if (m < n && !isDigit(p_[m]) && p_[m] != ')') {
            const char opener = p_[m];
            const char close = opener == '{' ? '}' : opener;
            ++m;
            while (m < n) {
                if (p_[m] == close) {
                    if (m + 1 < n && p_[m + 1] == close) {
                        m += 2;
                        continue;
                    }
                    ++m;
                    break;
                }
                ++m;
            }
        }
        return other(Kind::Callout, skipTo(p_, m, ')'), After::Nothing);
    }
    // A condition such as "(?(1)" is taken into the Open item. When the condition is an assertion,
    // the Open ends at the inner "(", so the next read sees the assertion as a group.
    if (k == '(') {
        // A condition that is an assertion is read as a group of its own.
        const bool assertion = j + 1 < n && (p_[j + 1] == '?' || p_[j + 1] == '*');
        return open(Group::Condition, assertion ? j : skipTo(p_, j + 1, ')'), extended);
    }
    // Look-behind openings are tested before "(?<" is taken as a group name.
    if (k == '<' && j + 1 < n && (p_[j + 1] == '=' || p_[j + 1] == '!' || p_[j + 1] == '*'))
        return open(p_[j + 1] == '*' ? Group::NonAtomicLook : Group::Look, j + 2, extended);
    if (k == '<' || k == '\'')
        return named(j + 1, k == '<' ? '>' : '\'');
    // Non-capturing, branch-reset and atomic groups are all plain groups here.
    if (k == ':' || k == '|' || k == '>')
        return open(Group::Plain, j + 1, extended);
    if (k == '=' || k == '!')
        return open(Group::Look, j + 1, extended);
    if (k == '*')
        return open(Group::NonAtomicLook, j + 1, extended);
    // Option letters, as a setting "(?x)" or a group "(?x:...)".
    size_t m = j;
    while (m < n && (isLetter(p_[m]) || p_[m] == '-' || p_[m] == '^'))
        ++m;
    const std::string_view letters = p_.substr(j, m - j);
    if (m < n && p_[m] == ')') {
        extended_.back() = optionAfter(letters, 'x', extended);
        PatternItem it = other(Kind::Options, m + 1, After::Nothing);
        it.text = letters;
        return it;
    }
    if (m < n && p_[m] == ':') {
        PatternItem it = open(Group::Options, m + 1, optionAfter(letters, 'x', extended));
        it.text = letters;
        return it;
    }
    // Not a form this reader knows; PCRE2 will judge it.
    return open(Group::Unknown, j, extended);
}

// True for any Reference except "(?P=", which names a back reference, and for \g followed by "<"
// or "'". Text inside quotes, classes or comments does not count, because the reader does not
// split it into those items.
bool callsGroup(std::string_view pattern)
{
    PatternReader reader(pattern);
    for (PatternItem it = reader.next(); it.kind != PatternItem::Kind::End; it = reader.next()) {
        const std::string_view spelled = pattern.substr(it.from, it.to - it.from);
        if (it.kind == PatternItem::Kind::Reference && !spelled.starts_with("(?P="))
            return true;
        if (it.kind == PatternItem::Kind::Escape && it.letter == 'g' && spelled.size() > 2
            && (spelled[2] == '<' || spelled[2] == '\''))
            return true;
    }
    return false;
}

// Counts Open items that are look-behinds. A Look or NonAtomicLook group is one when it begins
// with "(?<". A NamedVerb's name is what remains after dropping "(*" and ":".
uint32_t lookBehindsIn(std::string_view pattern)
{
    PatternReader reader(pattern);
    uint32_t count = 0;
    for (PatternItem it = reader.next(); it.kind != Kind::End; it = reader.next()) {
        if (it.kind != Kind::Open)
            continue;
        const std::string_view spelled = pattern.substr(it.from, it.to - it.from);
        std::optional<bool> behind = false;
        if (it.group == Group::Look || it.group == Group::NonAtomicLook)
            behind = spelled.starts_with("(?<");
        else if (it.group == Group::NamedVerb)
            behind = namedLookBehind(spelled.substr(2, spelled.size() - 3));
        else if (it.group == Group::Unknown)
            behind = std::nullopt;
        // PCRE2 may read what follows a form unknown here otherwise than this
        // reader does.
        if (!behind)
            return count + 1 + lookBehindSpellings(pattern.substr(it.to));
        if (*behind)
            ++count;
    }
    return count;
}

} // namespace tv
