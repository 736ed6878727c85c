#pragma once
// The one reader of PCRE2 pattern syntax outside the engine. It cuts a pattern
// into items as PCRE2 reads it (escapes, \Q..\E, character classes, groups
// and what opens them, repeats and their lazy or possessive marks, option
// settings, extended mode's white space and comments), each with the bytes
// it spans; every byte of the pattern belongs to one item. Whoever walks the
// items decides what it follows: the rule filter's factor analysis and its
// longest-match reading give up on much, the rewrite that drops lazy markers
// copies every item but those markers, the rewrite that makes a pattern's
// line ends the text's changes only the items that spell a line end, the
// count of look-behinds counts the groups that open one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tv {

struct PatternItem {
    enum class Kind : uint8_t {
        End,         // nothing left
        Literal,     // one character, written as itself or as an escape
        Quoted,      // \Q..\E: `text`, the characters between
        Escape,      // any other escape: \d, \b, \1, \p{..}, \g{..}, \E...
        Any,         // .
        Class,       // [..]: its members read by ClassReader
        Anchor,      // ^ or $
        Alternative, // |
        Open,        // what opens a group: `group`
        Close,       // )
        Repeat,      // *, +, ? or a counted repeat after an item
        Lazy,        // the ? that makes the repeat before lazy
        Possessive,  // the + that makes the repeat before possessive
        Stray,       // *, + or ? after no item
        Comment,     // (?#..)
        Options,     // (?letters): `text`, for the rest of the group
        Reference,   // (?R), (?1), (?&name), (?P=name), (?P>name)
        Callout,     // (?C..)
        Verb,        // (*VERB..) and leading settings (*UTF)
        Space,       // extended mode's white space and # comments
    };
    // What an Open item opens.
    enum class Group : uint8_t {
        Capture,       // (
        Plain,         // (?: (?| (?>
        Named,         // (?<name> (?'name' (?P<name>: `text` the name
        Look,          // (?= (?! (?<= (?<!
        NonAtomicLook, // (?* (?<*
        Options,       // (?letters: : `text` the letters
        Condition,     // (?( and its condition when that is no assertion
        NamedVerb,     // (*pla: (*atomic: ...
        Unknown,       // a (? form this reader does not know; PCRE2 judges it
    };

    Kind kind = Kind::End;
    Group group = Group::Capture;
    size_t from = 0, to = 0; // the bytes of the pattern it spans
    uint32_t cp = 0;         // Literal: the character
    char letter = 0;         // an escape's letter; 0 for a "\" that ends the pattern
    bool escaped = false;    // Literal: written as an escape
    bool closed = true;      // whatever its form opens (a brace, a name, a class) is closed
    bool valid = true;       // Literal \x, a character escape: its value is a character
    bool character = false;  // Escape: spells the one character `cp` (\cX, \o{..}, \N{U+..}, octal digits)
    bool braceAfter = false; // Escape: "{" follows the letter
    bool plainBraces = true; // Repeat: no blanks, a minimum, at most five digits to a bound
    size_t min = 0, max = 0; // Repeat: its bounds (max ignored when unbounded)
    bool unbounded = false;
    std::string_view text;
};

// The members of a character class, one at a time.
struct ClassMember {
    enum class Kind : uint8_t {
        Char,   // a character, written as itself or as an escape of a non-letter
        Escape, // an escape of a letter or digit: \d, \n, \x41, \cX...
        Posix,  // [:name:], [.x.], [=x=]
        Quoted, // \Q..\E
    };
    Kind kind = Kind::Char;
    size_t from = 0, to = 0;
    uint32_t cp = 0; // Char; an Escape that spells a character
    char letter = 0; // Escape, Quoted: the escape's letter
    bool escaped = false;
    bool character = false; // Escape: spells the one character `cp` (\n, \x41, \012, \cJ...)
    bool valid = true;      // such an Escape: its value is a character
};

class ClassReader {
public:
    // `at` is the class's "[".
    ClassReader(std::string_view pattern, size_t at);
    bool negated() const { return negated_; }
    // The next member, or false at the class's end.
    bool next(ClassMember& member);
    // Past the class: after its "]", or the pattern's end when it has none.
    size_t end();
    bool closed();

private:
    std::string_view p_;
    size_t i_;
    bool negated_ = false;
    bool first_ = true;
    bool done_ = false;
    bool closed_ = false;
};

class PatternReader {
public:
    explicit PatternReader(std::string_view pattern);

    PatternItem next();
    // The item next() gives next, without taking it.
    const PatternItem& peek();
    std::string_view pattern() const { return p_; }

private:
    PatternItem read();
    PatternItem escape();
    PatternItem group();
    PatternItem item(PatternItem::Kind kind, size_t to);

    // What came before, for a "?" or "{" to be read by.
    enum class After : uint8_t { Nothing, Item, Repeat };

    std::string_view p_;
    size_t i_ = 0;
    After after_ = After::Nothing;
    // Extended mode in each open group.
    std::vector<bool> extended_{false};
    // Groups that capture opened so far: digits after a backslash are a back
    // reference to one of them, or else an octal character.
    size_t captures_ = 0;
    bool peeked_ = false;
    PatternItem next_;
};

// The one character an item stands for, as PCRE2 reads it: a Literal or a
// character escape; nothing for any other item or a value that is no
// character.
inline std::optional<uint32_t> characterOf(const PatternItem& item)
{
    const bool spelled
        = item.kind == PatternItem::Kind::Literal || (item.kind == PatternItem::Kind::Escape && item.character);
    if (!spelled || !item.valid || (item.letter == 'x' && !item.closed))
        return std::nullopt;
    return item.cp;
}

// Whether a pattern calls a group as a subroutine or recurses into itself:
// (?R), (?1), (?-1), (?&name), (?P>name), \g<name>, \g'1'. Back references
// ((?P=name), \1, \g{1}) are no calls.
bool callsGroup(std::string_view pattern);

// How many look-behinds a pattern holds, never fewer than PCRE2 reads: a
// nested one reaches back over the sum of those on its way. One escaped,
// quoted, in a class or in a comment is no look-behind; from a form this
// reader does not know on, every spelling of one counts, wherever it stands,
// and that form too.
uint32_t lookBehindsIn(std::string_view pattern);

// Whether the option of letter `option` is on after option letters such as
// "i", "-x", "^i", when it was `before`.
bool optionAfter(std::string_view letters, char option, bool before);

// Whether a character is an ASCII letter or digit: an escape of one has a
// meaning of its own, an escape of anything else is the character.
inline bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

} // namespace tv
