#include "proofing/core/RuleFactors.h"

#include "platform/core/Text.h"
#include "proofing/core/FilterFold.h"
#include "proofing/core/PatternReader.h"
#include "proofing/core/RegEx.h"

#include <algorithm>
#include <cstdint>

namespace tv {

namespace {

struct Factor {
    std::string text;
    bool folded = false;
    bool operator<(const Factor& o) const { return folded != o.folded ? folded < o.folded : text < o.text; }
    bool operator==(const Factor& o) const { return folded == o.folded && text == o.text; }
};

using FactorSet = std::vector<Factor>;

// A set is the better the longer its shortest factor, then the fewer it has.
bool better(const FactorSet& a, const FactorSet& b)
{
    auto shortest = [](const FactorSet& s) {
        size_t m = SIZE_MAX;
        for (const Factor& f : s)
            m = std::min(m, f.text.size());
        return m;
    };
    const size_t sa = shortest(a), sb = shortest(b);
    if (sa != sb)
        return sa > sb;
    return a.size() < b.size();
}

constexpr size_t kMaxFactors = 32;
// Classes of more characters than this are not spelt out.
constexpr uint32_t kMaxClass = 8;
constexpr int kMaxDepth = 100;

struct GiveUp {};

using Kind = PatternItem::Kind;

// Whether the next item repeats, or marks, what came before: after an item
// that takes no repeat, or after a repeat, the analyses give up on it.
bool quantifierNext(PatternReader& r)
{
    const PatternItem& next = r.peek();
    switch (next.kind) {
    case Kind::Repeat:
    case Kind::Lazy:
    case Kind::Possessive:
    case Kind::Stray: return true;
    case Kind::Literal: return !next.escaped && next.cp == '{';
    default: return false;
    }
}

// An item that matches no text and takes no repeat.
void noRepeat(PatternReader& r)
{
    if (quantifierNext(r))
        throw GiveUp{};
}

// The repeat after an item, if one follows, with its lazy or possessive mark
// taken too. A counted repeat whose reading differs between versions of the
// engine (blanks, no minimum, long bounds) and a repeat of a repeat give up.
struct RepeatForm {
    bool present = false;
    size_t min = 1;
    size_t max = 1;
    bool unbounded = false;
};

RepeatForm readRepeat(PatternReader& r)
{
    RepeatForm f;
    if (r.peek().kind != Kind::Repeat)
        return f;
    const PatternItem repeat = r.next();
    if (!repeat.plainBraces)
        throw GiveUp{};
    f.present = true;
    f.min = repeat.min;
    f.max = repeat.max;
    f.unbounded = repeat.unbounded;
    if (r.peek().kind == Kind::Lazy || r.peek().kind == Kind::Possessive)
        r.next();
    noRepeat(r);
    return f;
}

// Option letters as the analyses follow them: `caseless` after them. Extended
// mode reads the pattern otherwise, and is not followed.
bool caselessAfter(std::string_view letters, bool caseless)
{
    for (char c : letters)
        if (std::string_view("imsnUJ-^").find(c) == std::string_view::npos)
            throw GiveUp{};
    return optionAfter(letters, 'i', caseless);
}

// A group the analyses follow: a capture, a plain or named group, a
// look-around (true) or options for the group (false); recursion,
// conditions, callouts and the rest give up, as does nesting too deep.
bool lookAround(const PatternItem& open, int depth)
{
    if (depth > kMaxDepth)
        throw GiveUp{};
    switch (open.group) {
    case PatternItem::Group::Capture:
    case PatternItem::Group::Plain: return false;
    case PatternItem::Group::Look: return true;
    case PatternItem::Group::Named:
        if (!open.closed)
            throw GiveUp{};
        for (char c : open.text)
            if (!isAsciiLetterOrDigit(c) && c != '_')
                throw GiveUp{};
        return false;
    case PatternItem::Group::Options: caselessAfter(open.text, false); return false;
    default: throw GiveUp{};
    }
}

// A member of a class the analyses do not follow: \Q..\E, \E, a POSIX name.
void requireFollowedMember(std::string_view p, const ClassMember& m)
{
    if (m.kind == ClassMember::Kind::Quoted || m.kind == ClassMember::Kind::Posix
        || (m.kind == ClassMember::Kind::Escape && m.letter == 'E'))
        throw GiveUp{};
    if (m.kind == ClassMember::Kind::Char && !m.escaped && m.cp == '[' && m.to < p.size()
        && (p[m.to] == ':' || p[m.to] == '.' || p[m.to] == '='))
        throw GiveUp{};
}

// What an escape that is no single character is to the analyses; the forms
// they do not follow give up.
enum class EscapeMeaning { Nothing, OneChar, LineBreak, Grapheme, Assertion, MovesMatch, BackReference };

EscapeMeaning meaningOf(const PatternItem& item)
{
    switch (item.letter) {
    case 'E': return EscapeMeaning::Nothing;
    case 'd':
    case 'D':
    case 'w':
    case 'W':
    case 's':
    case 'S':
    case 'h':
    case 'H':
    case 'v':
    case 'V': return EscapeMeaning::OneChar;
    case 'R': return EscapeMeaning::LineBreak;
    case 'X': return EscapeMeaning::Grapheme;
    case 'N':
        if (item.braceAfter)
            throw GiveUp{};
        return EscapeMeaning::OneChar;
    case 'p':
    case 'P':
        if (item.braceAfter ? !item.closed : item.to == item.from + 2)
            throw GiveUp{};
        return EscapeMeaning::OneChar;
    case 'b':
    case 'B':
    case 'A':
    case 'z':
    case 'Z': return EscapeMeaning::Assertion;
    case 'G':
    case 'K': return EscapeMeaning::MovesMatch;
    default:
        if (item.letter >= '1' && item.letter <= '9' && item.to == item.from + 2)
            return EscapeMeaning::BackReference;
        throw GiveUp{};
    }
}

// The number of characters of a \Q..\E run; an empty one gives up.
size_t quotedChars(std::string_view text)
{
    size_t chars = 0;
    for (size_t j = 0; j < text.size(); ++chars)
        nextCodePoint(text, j);
    if (chars == 0)
        throw GiveUp{};
    return chars;
}

// What a part of a pattern (a branch or a group) tells about its matches.
struct Outcome {
    // Every match of the part contains a factor of `set`.
    std::optional<FactorSet> set;
    // The part matches exactly one of these texts and nothing else (under
    // the folding each says).
    std::optional<std::vector<Factor>> exact;
};

class Analyser {
public:
    explicit Analyser(std::string_view pattern) : p_(pattern), r_(pattern) {}

    std::optional<FactorSet> pattern(bool caseless)
    {
        try {
            Outcome o = alternation(caseless, 0);
            if (r_.peek().kind != Kind::End)
                return std::nullopt; // a ")" too many
            return o.set;
        } catch (const GiveUp&) {
            return std::nullopt;
        }
    }

    // A plain search text: every character literal.
    std::optional<FactorSet> plain(bool caseless)
    {
        Branch b(caseless);
        size_t i = 0;
        while (i < p_.size())
            b.literal(nextCodePoint(p_, i), false);
        return b.finish().set;
    }

private:
    // Whether a folded text holds a letter the folding changes.
    static bool hasLetters(std::string_view text)
    {
        for (size_t i = 0; i < text.size();)
            if (filterFoldClass(nextCodePoint(text, i)) == FoldClass::Folded)
                return true;
        return false;
    }

    // One branch of a pattern, read item by item. The literal text just read
    // is the run: a few alternative texts (a class or a group of literals
    // multiplies them), each of which the match holds there.
    class Branch {
    public:
        explicit Branch(bool caseless) : caseless_(caseless) {}

        // A literal character; `repeated` when a repeat follows whose minimum
        // is at least 1 and whose maximum is more than 1.
        void literal(uint32_t cp, bool repeated)
        {
            bool letter = false;
            if (caseless_) {
                switch (filterFoldClass(cp)) {
                case FoldClass::CaseFree: break;
                case FoldClass::Folded:
                    cp = foldLetter(cp);
                    letter = true;
                    break;
                case FoldClass::Unknown: unknown(); return;
                }
            }
            std::string c;
            appendCodePoint(c, cp);
            append({c}, letter);
            if (repeated) {
                // Only the last repetition is next to what follows.
                exact_ = false;
                flush();
                append({c}, letter);
            }
        }
        // One of a few texts, already folded as this branch folds.
        void oneOf(const std::vector<std::string>& texts, bool letters)
        {
            if (texts.empty() || texts.size() > kMaxFactors) {
                unknown();
                return;
            }
            append(texts, letters);
        }
        // Something that matches text the analysis does not follow, or an
        // optional part: the factor so far ends here.
        void unknown()
        {
            exact_ = false;
            flush();
        }
        // A group that must match, with what it tells.
        void group(const Outcome& o, bool once)
        {
            if (once && o.exact && o.exact->size() <= kMaxFactors
                && std::all_of(
                    o.exact->begin(), o.exact->end(), [&](const Factor& f) { return f.folded == caseless_; })) {
                std::vector<std::string> texts;
                bool letters = false;
                for (const Factor& f : *o.exact) {
                    texts.push_back(f.text);
                    letters = letters || (caseless_ && hasLetters(f.text));
                }
                append(texts, letters);
                return;
            }
            unknown();
            if (o.set)
                candidates_.push_back(*o.set);
        }
        void setCaseless(bool caseless)
        {
            if (caseless != caseless_)
                flush();
            caseless_ = caseless;
        }
        bool caseless() const { return caseless_; }

        Outcome finish()
        {
            Outcome o;
            if (exact_ && candidates_.empty() && !runEmpty()) {
                o.exact = std::vector<Factor>{};
                for (const std::string& r : run_)
                    o.exact->push_back({r, caseless_});
            }
            flush();
            for (const FactorSet& s : candidates_)
                if (!o.set || better(s, *o.set))
                    o.set = s;
            return o;
        }

    private:
        bool runEmpty() const { return run_.size() == 1 && run_.front().empty(); }

        void append(const std::vector<std::string>& texts, bool letters)
        {
            if (run_.size() * texts.size() > kMaxFactors) {
                // Too many texts: the run so far ends, a new one begins.
                exact_ = false;
                flush();
            }
            std::vector<std::string> next;
            next.reserve(run_.size() * texts.size());
            for (const std::string& r : run_)
                for (const std::string& t : texts)
                    next.push_back(r + t);
            run_ = std::move(next);
            runHasLetters_ = runHasLetters_ || letters;
        }

        void flush()
        {
            if (!runEmpty()) {
                FactorSet set;
                for (const std::string& r : run_)
                    set.push_back({r, caseless_ && runHasLetters_});
                std::sort(set.begin(), set.end());
                set.erase(std::unique(set.begin(), set.end()), set.end());
                candidates_.push_back(std::move(set));
            }
            run_.assign(1, std::string());
            runHasLetters_ = false;
        }

        bool caseless_;
        std::vector<std::string> run_{std::string()};
        bool runHasLetters_ = false;
        bool exact_ = true;
        std::vector<FactorSet> candidates_;
    };

    struct Repeat {
        bool present = false;
        unsigned min = 1;
        bool moreThanOne = false;
    };

    // A repeat after an item, with its lazy or possessive mark.
    Repeat repeat()
    {
        const RepeatForm f = readRepeat(r_);
        Repeat r;
        r.present = f.present;
        r.min = static_cast<unsigned>(f.min);
        r.moreThanOne = f.present && (f.unbounded || f.max > 1);
        return r;
    }

    void repeatedLiteral(Branch& b, uint32_t cp)
    {
        const Repeat r = repeat();
        if (r.present && r.min == 0)
            b.unknown();
        else
            b.literal(cp, r.present && r.moreThanOne);
    }

    void repeatedUnknown(Branch& b)
    {
        b.unknown();
        repeat();
    }

    // A class, its members read. For a short list of literal characters, the
    // texts it stands for (folded as the branch folds), and whether a letter
    // was folded; otherwise nothing.
    std::optional<std::vector<std::string>> characterClass(const PatternItem& item, bool caseless, bool& letters) const
    {
        if (!item.closed)
            throw GiveUp{};
        ClassReader reader(p_, item.from);
        std::vector<ClassMember> members;
        for (ClassMember m; reader.next(m);)
            members.push_back(m);
        bool simple = !reader.negated();
        std::vector<uint32_t> chars;
        for (size_t k = 0; k < members.size();) {
            const ClassMember& m = members[k];
            requireFollowedMember(p_, m);
            if (m.kind != ClassMember::Kind::Char) {
                simple = false;
                ++k;
                continue;
            }
            const uint32_t cp = m.cp;
            const bool range = k + 2 < members.size() && members[k + 1].kind == ClassMember::Kind::Char
                && !members[k + 1].escaped && members[k + 1].cp == '-';
            if (!range) {
                chars.push_back(cp);
                ++k;
                continue;
            }
            // A range; its end may be an escape, which ends the list.
            const ClassMember& end = members[k + 2];
            if (end.kind == ClassMember::Kind::Posix)
                throw GiveUp{};
            if (end.kind != ClassMember::Kind::Char || end.escaped) {
                simple = false;
                k += 2;
                continue;
            }
            k += 3;
            if (end.cp < cp || end.cp - cp >= kMaxClass) {
                simple = false;
                continue;
            }
            for (uint32_t c = cp; c <= end.cp; ++c)
                chars.push_back(c);
        }
        if (!simple || chars.empty())
            return std::nullopt;
        std::vector<std::string> texts;
        letters = false;
        for (uint32_t cp : chars) {
            if (caseless) {
                const FoldClass f = filterFoldClass(cp);
                if (f == FoldClass::Unknown)
                    return std::nullopt;
                if (f == FoldClass::Folded) {
                    cp = foldLetter(cp);
                    letters = true;
                }
            }
            std::string t;
            appendCodePoint(t, cp);
            texts.push_back(std::move(t));
        }
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        if (texts.size() > kMaxClass)
            return std::nullopt;
        return texts;
    }

    // An escape that is no single character.
    void escape(Branch& b, const PatternItem& item)
    {
        switch (meaningOf(item)) {
        case EscapeMeaning::Nothing: return;
        case EscapeMeaning::Assertion:
        case EscapeMeaning::MovesMatch:
            b.unknown();
            noRepeat(r_);
            return;
        default: repeatedUnknown(b); return;
        }
    }

    void group(Branch& b, const PatternItem& open, int depth)
    {
        const bool look = lookAround(open, depth);
        bool caseless = b.caseless();
        if (open.group == PatternItem::Group::Options)
            caseless = caselessAfter(open.text, caseless);
        const Outcome inner = alternation(caseless, depth + 1);
        if (r_.next().kind != Kind::Close)
            throw GiveUp{};
        if (look) {
            b.unknown();
            noRepeat(r_);
            return;
        }
        const Repeat r = repeat();
        if (r.present && r.min == 0)
            b.unknown();
        else
            b.group(inner, !r.present || !r.moreThanOne);
        if (r.present && r.moreThanOne)
            b.unknown();
    }

    Outcome branch(bool& caseless, int depth)
    {
        Branch b(caseless);
        for (;;) {
            const Kind next = r_.peek().kind;
            if (next == Kind::End || next == Kind::Alternative || next == Kind::Close)
                break;
            const PatternItem item = r_.next();
            switch (item.kind) {
            case Kind::Literal:
                if (item.escaped ? item.letter == 'x' && !(item.closed && item.valid) : item.cp == '{')
                    throw GiveUp{};
                repeatedLiteral(b, item.cp);
                break;
            case Kind::Quoted: {
                quotedChars(item.text);
                std::vector<uint32_t> chars;
                for (size_t j = 0; j < item.text.size();)
                    chars.push_back(nextCodePoint(item.text, j));
                for (size_t k = 0; k + 1 < chars.size(); ++k)
                    b.literal(chars[k], false);
                repeatedLiteral(b, chars.back());
                break;
            }
            case Kind::Escape: escape(b, item); break;
            case Kind::Open: group(b, item, depth); break;
            case Kind::Class: {
                bool letters = false;
                const auto texts = characterClass(item, b.caseless(), letters);
                const Repeat r = repeat();
                if (texts && (!r.present || (r.min >= 1 && !r.moreThanOne)))
                    b.oneOf(*texts, letters);
                else
                    b.unknown();
                break;
            }
            case Kind::Any: repeatedUnknown(b); break;
            case Kind::Anchor:
                b.unknown();
                noRepeat(r_);
                break;
            case Kind::Comment:
                if (depth > kMaxDepth || !item.closed)
                    throw GiveUp{};
                break;
            case Kind::Options:
                if (depth > kMaxDepth)
                    throw GiveUp{};
                b.setCaseless(caselessAfter(item.text, b.caseless()));
                break;
            default: throw GiveUp{};
            }
        }
        caseless = b.caseless();
        return b.finish();
    }

    Outcome alternation(bool caseless, int depth)
    {
        Outcome all;
        all.set = FactorSet{};
        all.exact = std::vector<Factor>{};
        for (;;) {
            Outcome o = branch(caseless, depth);
            if (all.set) {
                if (o.set)
                    all.set->insert(all.set->end(), o.set->begin(), o.set->end());
                else
                    all.set.reset();
            }
            if (all.exact) {
                if (o.exact)
                    all.exact->insert(all.exact->end(), o.exact->begin(), o.exact->end());
                else
                    all.exact.reset();
            }
            if (r_.peek().kind != Kind::Alternative)
                break;
            r_.next();
        }
        if (all.set) {
            std::sort(all.set->begin(), all.set->end());
            all.set->erase(std::unique(all.set->begin(), all.set->end()), all.set->end());
            if (all.set->empty() || all.set->size() > kMaxFactors)
                all.set.reset();
        }
        if (all.exact && (all.exact->empty() || all.exact->size() > kMaxFactors))
            all.exact.reset();
        return all;
    }

    std::string_view p_;
    PatternReader r_;
};

// The most characters a match of a pattern can span, read as the engine
// reads the pattern; anything it does not follow gives up.
class LengthReader {
public:
    explicit LengthReader(std::string_view pattern) : r_(pattern) {}

    std::optional<size_t> read()
    {
        try {
            const size_t n = alternation(0);
            if (r_.peek().kind != Kind::End || n >= kUnbounded)
                return std::nullopt;
            return n;
        } catch (const GiveUp&) {
            return std::nullopt;
        }
    }

private:
    static constexpr size_t kUnbounded = size_t(1) << 30;

    static size_t plus(size_t a, size_t b) { return std::min(kUnbounded, a + b); }
    static size_t times(size_t a, size_t b) { return a == 0 || b == 0 ? 0 : a >= kUnbounded / b ? kUnbounded : a * b; }

    // The repeat after an item: its most repetitions (1 without one).
    size_t repeatMax()
    {
        const RepeatForm f = readRepeat(r_);
        return f.unbounded ? kUnbounded : f.max;
    }

    // The characters an escape that is no single character matches; 0 for
    // an assertion.
    size_t escape(const PatternItem& item)
    {
        switch (meaningOf(item)) {
        case EscapeMeaning::OneChar: return 1;
        case EscapeMeaning::LineBreak: return 2; // CR LF
        case EscapeMeaning::Assertion: noRepeat(r_); return 0;
        default:
            // \G and \K move what a match is; back references, \X, and \E
            // out of place are not followed.
            throw GiveUp{};
        }
    }

    size_t characterClass(const PatternItem& item) const
    {
        if (!item.closed)
            throw GiveUp{};
        ClassReader reader(r_.pattern(), item.from);
        for (ClassMember m; reader.next(m);)
            requireFollowedMember(r_.pattern(), m);
        return 1;
    }

    size_t group(const PatternItem& open, int depth)
    {
        const bool look = lookAround(open, depth);
        const size_t inner = alternation(depth + 1);
        if (r_.next().kind != Kind::Close)
            throw GiveUp{};
        if (look) {
            noRepeat(r_);
            return 0;
        }
        return times(inner, repeatMax());
    }

    size_t branch(int depth)
    {
        size_t total = 0;
        for (;;) {
            const Kind next = r_.peek().kind;
            if (next == Kind::End || next == Kind::Alternative || next == Kind::Close)
                break;
            const PatternItem item = r_.next();
            size_t chars = 1;
            switch (item.kind) {
            case Kind::Literal:
                if (item.escaped ? item.letter == 'x' && !item.closed : item.cp == '{')
                    throw GiveUp{};
                break;
            case Kind::Quoted:
                // A repeat that follows takes the last character alone.
                total = plus(total, plus(quotedChars(item.text) - 1, times(1, repeatMax())));
                continue;
            case Kind::Escape:
                chars = escape(item);
                if (chars == 0)
                    continue;
                break;
            case Kind::Open: total = plus(total, group(item, depth)); continue;
            case Kind::Class: chars = characterClass(item); break;
            case Kind::Any: break;
            case Kind::Anchor: noRepeat(r_); continue;
            case Kind::Comment:
                if (depth > kMaxDepth || !item.closed)
                    throw GiveUp{};
                noRepeat(r_);
                continue;
            case Kind::Options:
                if (depth > kMaxDepth)
                    throw GiveUp{};
                caselessAfter(item.text, false);
                noRepeat(r_);
                continue;
            default: throw GiveUp{};
            }
            total = plus(total, times(chars, repeatMax()));
        }
        return total;
    }

    size_t alternation(int depth)
    {
        size_t most = 0;
        for (;;) {
            most = std::max(most, branch(depth));
            if (r_.peek().kind != Kind::Alternative)
                break;
            r_.next();
        }
        return most;
    }

    PatternReader r_;
};

} // namespace

std::optional<size_t> maxMatchChars(std::string_view pattern)
{
    if (!isValidUtf8(pattern))
        return std::nullopt;
    const std::string compiled = withTextLineEnds(pattern);
    return LengthReader(compiled).read();
}

RuleFactors ruleFactors(const PassRule& rule)
{
    RuleFactors out;
    if (!isValidUtf8(rule.search) || rule.search.empty())
        return out;
    // A pattern is read as the engine compiles it.
    const std::string search = rule.regex ? withTextLineEnds(rule.search) : rule.search;
    Analyser analyser(search);
    const bool caseless = !rule.caseSensitive;
    std::optional<FactorSet> set = rule.regex ? analyser.pattern(caseless) : analyser.plain(caseless);
    if (!set)
        return out;
    for (Factor& f : *set) {
        if (f.text.empty())
            return RuleFactors{};
        (f.folded ? out.folded : out.exact).push_back(std::move(f.text));
    }
    if (rule.regex) {
        // A character is at most four bytes.
        if (const std::optional<size_t> chars = maxMatchChars(rule.search); chars && *chars > 0)
            out.maxBytes = 4 * *chars;
    } else {
        // A plain match is the search text's bytes, or ignoring case as many
        // characters, each of which may fold from a longer one.
        out.maxBytes = rule.caseSensitive ? rule.search.size() : 4 * static_cast<size_t>(Len(rule.search));
    }
    return out;
}

} // namespace tv
