#include "proofing/core/RuleFactors.h"

#include "platform/core/Text.h"
#include "proofing/core/FilterFold.h"

#include <algorithm>
#include <cctype>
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

inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool isAsciiLetterOrDigit(char c)
{
    return isAsciiDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// A repeat written after an item, as the engine reads it, with its lazy or
// possessive mark; `i` moves past it. A brace that is not a repeat (its
// reading differs between versions of the engine) and a repeat of a repeat
// give up.
struct RepeatForm {
    bool present = false;
    size_t min = 1;
    size_t max = 1;
    bool unbounded = false;
};

RepeatForm readRepeat(std::string_view p, size_t& i)
{
    auto at = [&](size_t k) { return k < p.size() ? p[k] : '\0'; };
    RepeatForm r;
    const char c = at(i);
    if (c == '*' || c == '+' || c == '?') {
        ++i;
        r.present = true;
        r.min = c == '+' ? 1 : 0;
        r.unbounded = c != '?';
    } else if (c == '{') {
        size_t j = i + 1, digits = 0;
        size_t min = 0;
        while (j < p.size() && isAsciiDigit(p[j]) && digits < 6)
            min = min * 10 + static_cast<size_t>(p[j++] - '0'), ++digits;
        if (digits == 0 || digits >= 6)
            throw GiveUp{};
        size_t max = min;
        if (j < p.size() && p[j] == ',') {
            ++j;
            size_t maxDigits = 0;
            max = 0;
            while (j < p.size() && isAsciiDigit(p[j]) && maxDigits < 6)
                max = max * 10 + static_cast<size_t>(p[j++] - '0'), ++maxDigits;
            if (maxDigits >= 6)
                throw GiveUp{};
            r.unbounded = maxDigits == 0;
        }
        if (at(j) != '}')
            throw GiveUp{};
        i = j + 1;
        r.present = true;
        r.min = min;
        r.max = max;
    } else {
        return r;
    }
    if (at(i) == '?' || at(i) == '+')
        ++i;
    if (at(i) == '*' || at(i) == '+' || at(i) == '?' || at(i) == '{')
        throw GiveUp{};
    return r;
}

// What "(?" opens, read from just after it: a comment (skipped whole), a
// group (its name read), a look-around, or option letters (left to read).
enum class GroupOpening { Comment, Group, Look, Options };

GroupOpening readGroupOpening(std::string_view p, size_t& i)
{
    auto at = [&](size_t k) { return i + k < p.size() ? p[i + k] : '\0'; };
    const char k = at(0);
    if (k == '#') {
        const size_t close = p.find(')', i);
        if (close == std::string_view::npos)
            throw GiveUp{};
        i = close + 1;
        return GroupOpening::Comment;
    }
    if (k == ':' || k == '|' || k == '>') {
        ++i;
        return GroupOpening::Group;
    }
    if (k == '=' || k == '!') {
        ++i;
        return GroupOpening::Look;
    }
    if (k == '<' && (at(1) == '=' || at(1) == '!')) {
        i += 2;
        return GroupOpening::Look;
    }
    if (k == '<' || k == '\'' || (k == 'P' && at(1) == '<')) {
        const size_t nameAt = i + (k == 'P' ? 2 : 1);
        const size_t end = p.find(k == '\'' ? '\'' : '>', nameAt);
        if (end == std::string_view::npos)
            throw GiveUp{};
        for (size_t j = nameAt; j < end; ++j)
            if (!isAsciiLetterOrDigit(p[j]) && p[j] != '_')
                throw GiveUp{};
        i = end + 1;
        return GroupOpening::Group;
    }
    return GroupOpening::Options;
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
    explicit Analyser(std::string_view pattern) : p_(pattern) {}

    std::optional<FactorSet> pattern(bool caseless)
    {
        try {
            Outcome o = alternation(caseless, 0);
            if (i_ != p_.size())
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

    bool atEnd() const { return i_ >= p_.size(); }
    char peek(size_t k = 0) const { return i_ + k < p_.size() ? p_[i_ + k] : '\0'; }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAsciiAlnum(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

    // A repeat after an item, with its lazy or possessive mark.
    Repeat repeat()
    {
        const RepeatForm f = readRepeat(p_, i_);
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

    // "[" at i_, read whole. For a short list of literal characters, the
    // texts it stands for (folded as the branch folds), and whether a letter
    // was folded; otherwise nothing.
    std::optional<std::vector<std::string>> characterClass(bool caseless, bool& letters)
    {
        size_t j = i_ + 1;
        bool simple = true;
        std::vector<uint32_t> chars;
        if (j < p_.size() && p_[j] == '^') {
            simple = false;
            ++j;
        }
        bool first = true;
        for (;;) {
            if (j >= p_.size())
                throw GiveUp{};
            const char c = p_[j];
            if (c == ']' && !first)
                break;
            first = false;
            if (c == '[' && j + 1 < p_.size() && (p_[j + 1] == ':' || p_[j + 1] == '.' || p_[j + 1] == '='))
                throw GiveUp{};
            uint32_t cp = 0;
            bool literal = true;
            if (c == '\\') {
                if (j + 1 >= p_.size() || p_[j + 1] == 'Q' || p_[j + 1] == 'E')
                    throw GiveUp{};
                ++j;
                literal = !isAsciiAlnum(p_[j]);
                cp = nextCodePoint(p_, j);
            } else {
                cp = nextCodePoint(p_, j);
            }
            if (!literal) {
                simple = false;
                continue;
            }
            if (j + 1 < p_.size() && p_[j] == '-' && p_[j + 1] != ']') {
                // A range; its end may be an escape, which ends the list.
                ++j;
                if (p_[j] == '\\') {
                    simple = false;
                    continue;
                }
                const uint32_t last = nextCodePoint(p_, j);
                if (last < cp || last - cp >= kMaxClass) {
                    simple = false;
                    continue;
                }
                for (uint32_t k = cp; k <= last; ++k)
                    chars.push_back(k);
                continue;
            }
            chars.push_back(cp);
        }
        i_ = j + 1;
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

    uint32_t hexValue(size_t from, size_t to) const
    {
        uint32_t v = 0;
        for (size_t k = from; k < to; ++k) {
            const char c = p_[k];
            uint32_t d;
            if (isDigit(c))
                d = static_cast<uint32_t>(c - '0');
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                d = static_cast<uint32_t>((c | 0x20) - 'a' + 10);
            else
                throw GiveUp{};
            v = v * 16 + d;
            if (v > 0x10FFFF)
                throw GiveUp{};
        }
        return v;
    }

    // "\" at i_.
    void escape(Branch& b)
    {
        if (i_ + 1 >= p_.size())
            throw GiveUp{};
        const char e = p_[i_ + 1];
        if (!isAsciiAlnum(e)) {
            size_t j = i_ + 1;
            const uint32_t cp = nextCodePoint(p_, j);
            i_ = j;
            repeatedLiteral(b, cp);
            return;
        }
        i_ += 2;
        switch (e) {
        case 't': repeatedLiteral(b, '\t'); return;
        case 'n': repeatedLiteral(b, '\n'); return;
        case 'r': repeatedLiteral(b, '\r'); return;
        case 'f': repeatedLiteral(b, '\f'); return;
        case 'a': repeatedLiteral(b, 0x07); return;
        case 'e': repeatedLiteral(b, 0x1B); return;
        case 'x': {
            uint32_t cp;
            if (peek() == '{') {
                const size_t close = p_.find('}', i_);
                if (close == std::string_view::npos || close == i_ + 1)
                    throw GiveUp{};
                cp = hexValue(i_ + 1, close);
                i_ = close + 1;
            } else {
                size_t j = i_;
                while (j < p_.size() && j < i_ + 2 && std::isxdigit(static_cast<unsigned char>(p_[j])))
                    ++j;
                cp = hexValue(i_, j);
                i_ = j;
            }
            if (cp >= 0xD800 && cp <= 0xDFFF)
                throw GiveUp{};
            repeatedLiteral(b, cp);
            return;
        }
        case 'Q': {
            const size_t close = p_.find("\\E", i_);
            const size_t end = close == std::string_view::npos ? p_.size() : close;
            std::vector<uint32_t> chars;
            for (size_t j = i_; j < end;)
                chars.push_back(nextCodePoint(p_, j));
            i_ = close == std::string_view::npos ? p_.size() : close + 2;
            if (chars.empty())
                throw GiveUp{};
            for (size_t k = 0; k + 1 < chars.size(); ++k)
                b.literal(chars[k], false);
            repeatedLiteral(b, chars.back());
            return;
        }
        case 'E': return;
        case 'd':
        case 'D':
        case 'w':
        case 'W':
        case 's':
        case 'S':
        case 'h':
        case 'H':
        case 'v':
        case 'V':
        case 'R':
        case 'X': repeatedUnknown(b); return;
        case 'N':
            if (peek() == '{')
                throw GiveUp{};
            repeatedUnknown(b);
            return;
        case 'p':
        case 'P':
            if (peek() == '{') {
                const size_t close = p_.find('}', i_);
                if (close == std::string_view::npos)
                    throw GiveUp{};
                i_ = close + 1;
            } else if (i_ < p_.size() && isAsciiAlnum(peek())) {
                ++i_;
            } else {
                throw GiveUp{};
            }
            repeatedUnknown(b);
            return;
        case 'b':
        case 'B':
        case 'A':
        case 'z':
        case 'Z':
        case 'G':
        case 'K':
            b.unknown();
            if (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')
                throw GiveUp{};
            return;
        default:
            if (e >= '1' && e <= '9' && !isDigit(peek())) {
                repeatedUnknown(b); // a back reference
                return;
            }
            throw GiveUp{};
        }
    }

    // "(" at i_.
    void group(Branch& b, int depth)
    {
        if (depth > kMaxDepth)
            throw GiveUp{};
        ++i_;
        enum { Capture, Look } kind = Capture;
        bool caseless = b.caseless();
        if (peek() == '*') {
            throw GiveUp{};
        } else if (peek() == '?') {
            ++i_;
            const GroupOpening opening = readGroupOpening(p_, i_);
            if (opening == GroupOpening::Comment)
                return;
            if (opening == GroupOpening::Look) {
                kind = Look;
            } else if (opening == GroupOpening::Options) {
                // Option letters, for the rest of this group or for a group
                // of their own.
                bool on = true;
                bool setCaseless = caseless;
                for (;;) {
                    const char c = peek();
                    if (c == 'i') {
                        setCaseless = on;
                    } else if (c == '-') {
                        on = false;
                    } else if (c == '^') {
                        setCaseless = false;
                    } else if (c == 'm' || c == 's' || c == 'n' || c == 'U' || c == 'J') {
                    } else if (c == ')') {
                        ++i_;
                        b.setCaseless(setCaseless);
                        return;
                    } else if (c == ':') {
                        ++i_;
                        caseless = setCaseless;
                        break;
                    } else {
                        throw GiveUp{}; // extended mode, recursion, conditions, callouts...
                    }
                    ++i_;
                }
            }
        }
        const Outcome inner = alternation(caseless, depth + 1);
        if (peek() != ')')
            throw GiveUp{};
        ++i_;
        if (kind == Look) {
            b.unknown();
            if (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')
                throw GiveUp{};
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
        while (!atEnd()) {
            const char c = peek();
            if (c == '|' || c == ')')
                break;
            switch (c) {
            case '\\': escape(b); break;
            case '(': group(b, depth); break;
            case '[': {
                bool letters = false;
                const auto texts = characterClass(b.caseless(), letters);
                const Repeat r = repeat();
                if (texts && (!r.present || (r.min >= 1 && !r.moreThanOne)))
                    b.oneOf(*texts, letters);
                else
                    b.unknown();
                break;
            }
            case '.':
                ++i_;
                repeatedUnknown(b);
                break;
            case '^':
            case '$':
                ++i_;
                b.unknown();
                if (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')
                    throw GiveUp{};
                break;
            case '*':
            case '+':
            case '?':
            case '{': throw GiveUp{};
            default: {
                size_t j = i_;
                const uint32_t cp = nextCodePoint(p_, j);
                i_ = j;
                repeatedLiteral(b, cp);
                break;
            }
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
            if (peek() != '|')
                break;
            ++i_;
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
    size_t i_ = 0;
};

// The most characters a match of a pattern can span, read as the engine
// reads the pattern; anything it does not follow gives up.
class LengthReader {
public:
    explicit LengthReader(std::string_view pattern) : p_(pattern) {}

    std::optional<size_t> read()
    {
        try {
            const size_t n = alternation(0);
            if (i_ != p_.size() || n >= kUnbounded)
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

    bool atEnd() const { return i_ >= p_.size(); }
    char peek(size_t k = 0) const { return i_ + k < p_.size() ? p_[i_ + k] : '\0'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAsciiAlnum(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
    bool quantifierNext() const { return peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{'; }

    // The repeat after an item: its most repetitions (1 without one).
    size_t repeatMax()
    {
        const RepeatForm f = readRepeat(p_, i_);
        return f.unbounded ? kUnbounded : f.max;
    }

    // An item that matches no text and takes no repeat.
    size_t assertion()
    {
        if (quantifierNext())
            throw GiveUp{};
        return 0;
    }

    size_t escape()
    {
        if (i_ + 1 >= p_.size())
            throw GiveUp{};
        const char e = p_[i_ + 1];
        if (!isAsciiAlnum(e)) {
            size_t j = i_ + 1;
            nextCodePoint(p_, j);
            i_ = j;
            return 1;
        }
        i_ += 2;
        switch (e) {
        case 't':
        case 'n':
        case 'r':
        case 'f':
        case 'a':
        case 'e':
        case 'd':
        case 'D':
        case 'w':
        case 'W':
        case 's':
        case 'S':
        case 'h':
        case 'H':
        case 'v':
        case 'V': return 1;
        case 'R': return 2; // CR LF
        case 'x':
            if (peek() == '{') {
                const size_t close = p_.find('}', i_);
                if (close == std::string_view::npos)
                    throw GiveUp{};
                i_ = close + 1;
            } else {
                for (int k = 0; k < 2 && std::isxdigit(static_cast<unsigned char>(peek())); ++k)
                    ++i_;
            }
            return 1;
        case 'N':
            if (peek() == '{')
                throw GiveUp{};
            return 1;
        case 'p':
        case 'P':
            if (peek() == '{') {
                const size_t close = p_.find('}', i_);
                if (close == std::string_view::npos)
                    throw GiveUp{};
                i_ = close + 1;
            } else if (isAsciiAlnum(peek())) {
                ++i_;
            } else {
                throw GiveUp{};
            }
            return 1;
        case 'Q': {
            const size_t close = p_.find("\\E", i_);
            const size_t end = close == std::string_view::npos ? p_.size() : close;
            size_t chars = 0;
            for (size_t j = i_; j < end; ++chars)
                nextCodePoint(p_, j);
            i_ = close == std::string_view::npos ? p_.size() : close + 2;
            if (chars == 0)
                throw GiveUp{};
            // A repeat that follows takes the last character alone.
            return plus(chars - 1, times(1, repeatMax()));
        }
        case 'b':
        case 'B':
        case 'A':
        case 'z':
        case 'Z': return assertion();
        default:
            // \G and \K move what a match is, back references, octal codes,
            // and everything else.
            throw GiveUp{};
        }
    }

    size_t characterClass()
    {
        size_t j = i_ + 1;
        if (j < p_.size() && p_[j] == '^')
            ++j;
        bool first = true;
        for (;;) {
            if (j >= p_.size())
                throw GiveUp{};
            const char c = p_[j];
            if (c == ']' && !first)
                break;
            first = false;
            if (c == '[' && j + 1 < p_.size() && (p_[j + 1] == ':' || p_[j + 1] == '.' || p_[j + 1] == '='))
                throw GiveUp{};
            if (c == '\\') {
                if (j + 1 >= p_.size() || p_[j + 1] == 'Q' || p_[j + 1] == 'E')
                    throw GiveUp{};
                ++j;
            }
            nextCodePoint(p_, j);
        }
        i_ = j + 1;
        return 1;
    }

    size_t group(int depth)
    {
        if (depth > kMaxDepth)
            throw GiveUp{};
        ++i_;
        bool look = false;
        if (peek() == '*') {
            throw GiveUp{};
        } else if (peek() == '?') {
            ++i_;
            const GroupOpening opening = readGroupOpening(p_, i_);
            if (opening == GroupOpening::Comment)
                return assertion();
            if (opening == GroupOpening::Look) {
                look = true;
            } else if (opening == GroupOpening::Options) {
                for (;;) {
                    const char c = peek();
                    if (c == ')') {
                        ++i_;
                        return assertion();
                    }
                    if (c == ':') {
                        ++i_;
                        break;
                    }
                    // Extended mode reads the pattern otherwise; recursion,
                    // conditions and callouts are not followed.
                    if (c != 'i' && c != 'm' && c != 's' && c != 'n' && c != 'U' && c != 'J' && c != '-' && c != '^')
                        throw GiveUp{};
                    ++i_;
                }
            }
        }
        const size_t inner = alternation(depth + 1);
        if (peek() != ')')
            throw GiveUp{};
        ++i_;
        if (look)
            return assertion();
        return times(inner, repeatMax());
    }

    size_t branch(int depth)
    {
        size_t total = 0;
        while (!atEnd() && peek() != '|' && peek() != ')') {
            const char c = peek();
            size_t item = 0;
            switch (c) {
            case '\\':
                // An escape reads its own repeat where it has to.
                if (peek(1) == 'Q') {
                    total = plus(total, escape());
                    continue;
                }
                item = escape();
                if (item == 0)
                    continue;
                break;
            case '(': total = plus(total, group(depth)); continue;
            case '[': item = characterClass(); break;
            case '.':
                ++i_;
                item = 1;
                break;
            case '^':
            case '$':
                ++i_;
                assertion();
                continue;
            case '*':
            case '+':
            case '?':
            case '{': throw GiveUp{};
            default: {
                size_t j = i_;
                nextCodePoint(p_, j);
                i_ = j;
                item = 1;
                break;
            }
            }
            total = plus(total, times(item, repeatMax()));
        }
        return total;
    }

    size_t alternation(int depth)
    {
        size_t most = 0;
        for (;;) {
            most = std::max(most, branch(depth));
            if (peek() != '|')
                break;
            ++i_;
        }
        return most;
    }

    std::string_view p_;
    size_t i_ = 0;
};

} // namespace

std::optional<size_t> maxMatchChars(std::string_view pattern)
{
    if (!isValidUtf8(pattern))
        return std::nullopt;
    return LengthReader(pattern).read();
}

RuleFactors ruleFactors(const PassRule& rule)
{
    RuleFactors out;
    if (!isValidUtf8(rule.search) || rule.search.empty())
        return out;
    Analyser analyser(rule.search);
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
    }
    return out;
}

} // namespace tv
