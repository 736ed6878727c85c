#include "proofing/core/RuleFilter.h"

#include "platform/core/Parallel.h"

#include "platform/core/Text.h"
#include "proofing/core/FilterFold.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <unordered_map>

namespace tv {

namespace {

// About how much of a text is read between two calls of `between`.
constexpr size_t kScanPiece = size_t(1) << 20;
// Texts from this size up are counted on several threads at once.
constexpr size_t kParallelScanBytes = size_t(256) << 10;
constexpr size_t kScanThreads = 4;
// Texts from this size up are read in lanes side by side, so that even a
// small file's reads overlap their waits on the table; a lane is at least
// kLaneToWarmUp times as long as the text each reads first to warm up.
constexpr size_t kSideBySideBytes = size_t(2) << 10;
constexpr size_t kLaneToWarmUp = 8;
// Rule lists from this size up are read on several threads at once.
constexpr size_t kParallelRules = 256;
// How many changes of a text make a block, brought past in one step, and
// how many blocks make a run of blocks, brought past in one step too.
constexpr size_t kChangesInBlock = 64;
constexpr size_t kBlocksInRun = 16;
constexpr size_t kChangesInRun = kChangesInBlock * kBlocksInRun;

inline bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The start of the character `margin` bytes or a little more before `at`.
size_t charStartBefore(std::string_view text, size_t at, size_t margin)
{
    at = at > margin ? at - margin : 0;
    while (at > 0 && continuation(static_cast<unsigned char>(text[at])))
        --at;
    return at;
}

} // namespace

// ---------------------------------------------------------------------------
// RuleFilter

namespace {

// The folded factor that a factor id below zero stands for: folded factors
// are told from exact ones by their bits inverted.
size_t foldedIndex(int32_t id)
{
    const int32_t index = ~id;
    return static_cast<size_t>(index);
}

// A match that holds a factor holds its first characters too, so a factor is
// counted by those alone: rarely less telling, and what is read around each
// edit reaches back only as far as the longest of them.
constexpr size_t kFactorHeadChars = 8;

std::string factorHead(const std::string& factor)
{
    size_t end = 0;
    for (size_t chars = 0; end < factor.size() && chars < kFactorHeadChars; ++chars)
        nextCodePoint(factor, end);
    return factor.substr(0, end);
}

// A folded factor gives start spans through its spellings in the text: every
// text that filterFold makes the first characters of the factor, as long as
// they are few and the characters enough not to be found everywhere.
constexpr size_t kMostSpellings = 32;
constexpr size_t kFewestSpelledChars = 3;

// The spellings of the longest start of a folded factor that has at most
// kMostSpellings of them; nothing when that start is shorter than
// kFewestSpelledChars characters.
std::vector<std::string> spelledHead(const std::string& folded)
{
    std::vector<std::string> out{std::string()};
    size_t chars = 0;
    for (size_t at = 0; at < folded.size() && chars < kFactorHeadChars; ++chars) {
        const std::vector<uint32_t> ways = spellingsOf(nextCodePoint(folded, at));
        if (out.size() * ways.size() > kMostSpellings)
            break;
        std::vector<std::string> longer;
        for (const std::string& start : out)
            for (uint32_t cp : ways)
                longer.push_back(start + Chr(cp));
        out.swap(longer);
    }
    if (chars < kFewestSpelledChars)
        return {};
    return out;
}

} // namespace

RuleFilter::RuleFilter(const std::vector<PassRule>& rules)
{
    std::unordered_map<std::string, int32_t> exactIds, foldedIds;
    exactIds.reserve(rules.size() * 4);
    std::vector<std::string> exact, folded;
    std::vector<std::vector<int32_t>> factorsOfRule(rules.size());
    ruleSpanFactors_.resize(rules.size());
    ruleMaxBytes_.assign(rules.size(), 0);
    // Many rules are read on a few threads at once, each taking every
    // parts-th rule.
    std::vector<RuleFactors> factors(rules.size());
    const size_t parts = rules.size() < kParallelRules ? 1 : kScanThreads;
    runInParts(parts, [&](size_t first) {
        for (size_t r = first; r < rules.size(); r += parts)
            factors[r] = ruleFactors(rules[r]);
    });
    for (size_t r = 0; r < rules.size(); ++r) {
        const RuleFactors& f = factors[r];
        ruleMaxBytes_[r] = f.maxBytes;
        std::vector<int32_t>& ids = factorsOfRule[r];
        auto add = [&ids](int32_t id) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        };
        for (const std::string& s : f.exact) {
            const std::string head = factorHead(s);
            auto [it, added] = exactIds.try_emplace(head, static_cast<int32_t>(exact.size()));
            if (added)
                exact.push_back(head);
            add(it->second);
        }
        for (const std::string& s : f.folded) {
            const std::string head = factorHead(s);
            auto [it, added] = foldedIds.try_emplace(head, static_cast<int32_t>(folded.size()));
            if (added)
                folded.push_back(head);
            add(~it->second);
        }
        // Start spans come from exact factors only: a folded one stands in
        // for its spellings.
        if (ruleMaxBytes_[r] == 0)
            continue;
        std::vector<int32_t>& spanIds = ruleSpanFactors_[r];
        for (int32_t id : ids) {
            if (id >= 0) {
                spanIds.push_back(id);
                continue;
            }
            const std::vector<std::string> spellings = spelledHead(folded[foldedIndex(id)]);
            if (spellings.empty()) {
                spanIds.clear();
                ruleMaxBytes_[r] = 0;
                break;
            }
            for (const std::string& spelling : spellings) {
                auto [it, added] = exactIds.try_emplace(spelling, static_cast<int32_t>(exact.size()));
                if (added)
                    exact.push_back(spelling);
                if (std::find(spanIds.begin(), spanIds.end(), it->second) == spanIds.end())
                    spanIds.push_back(it->second);
            }
        }
    }
    // One list for all rules: the pass asks about every rule of every text.
    factorsFrom_.reserve(rules.size() + 1);
    factorsFrom_.push_back(0);
    for (const std::vector<int32_t>& ids : factorsOfRule) {
        factorIds_.insert(factorIds_.end(), ids.begin(), ids.end());
        factorsFrom_.push_back(static_cast<uint32_t>(factorIds_.size()));
    }
    // Each factor's rules, for the rules to ask the counts again when the
    // factor's count changes.
    rulesFrom_.assign(exact.size() + folded.size() + 1, 0);
    auto idOf = [&](int32_t f) { return f >= 0 ? static_cast<size_t>(f) : exact.size() + foldedIndex(f); };
    for (int32_t f : factorIds_)
        ++rulesFrom_[idOf(f) + 1];
    for (size_t k = 1; k < rulesFrom_.size(); ++k)
        rulesFrom_[k] += rulesFrom_[k - 1];
    rulesOf_.resize(factorIds_.size());
    {
        std::vector<uint32_t> next(rulesFrom_.begin(), rulesFrom_.end() - 1);
        for (size_t r = 0; r < rules.size(); ++r)
            for (uint32_t k = factorsFrom_[r]; k < factorsFrom_[r + 1]; ++k)
                rulesOf_[next[idOf(factorIds_[k])]++] = static_cast<uint32_t>(r);
    }
    exact_.counter = std::make_unique<LiteralCounter>(exact);
    exact_.counts.assign(exact.size(), 0);
    folded_.counter = std::make_unique<LiteralCounter>(folded);
    folded_.counts.assign(folded.size(), 0);
    // No text yet: only the rules without factors may match.
    mayMatch_.resize(rules.size());
    for (size_t r = 0; r < rules.size(); ++r)
        mayMatch_[r] = occurs(r, exact_.counts, folded_.counts);
    exact_.margin = exact_.counter->longest();
    // Folding keeps characters one for one, and a character of the text has
    // at most four bytes whatever its folded form has.
    for (const std::string& f : folded)
        folded_.margin = std::max(folded_.margin, 4 * static_cast<size_t>(Len(f)));
    // Places are kept of the factors of rules whose matches have a known
    // longest length: only those get start spans.
    tracked_.assign(exact.size(), 0);
    places_.resize(exact.size());
    isTouched_.assign(exact.size(), 0);
    for (const std::vector<int32_t>& spanIds : ruleSpanFactors_)
        for (int32_t f : spanIds) {
            tracked_[static_cast<size_t>(f)] = 1;
            tracking_ = true;
        }
}

RuleFilter::~RuleFilter() = default;

size_t RuleFilter::filteredRules() const
{
    size_t filtered = 0;
    for (size_t r = 0; r + 1 < factorsFrom_.size(); ++r)
        filtered += factorsFrom_[r + 1] > factorsFrom_[r];
    return filtered;
}

namespace {

// Counts the literals of a piece read on from `state`, which it leaves as the
// piece ends: a long piece in lanes side by side, each lane's automaton first
// brought to where the piece before it leaves it by reading `margin` bytes.
// With `wanted`, the occurrences of the literals it marks go to the lanes'
// own lists in `found`, at `base` plus their offset in the piece.
void countInLanes(const LiteralCounter& counter, std::string_view piece, size_t margin, int32_t& state,
    std::vector<int64_t>& counts, const std::vector<uint8_t>* wanted = nullptr, size_t base = 0,
    std::span<std::vector<LiteralCounter::Occurrence>> found = {})
{
    const size_t lanes = piece.size() < std::max(kSideBySideBytes, LiteralCounter::kSideBySide * kLaneToWarmUp * margin)
        ? 1
        : LiteralCounter::kSideBySide;
    std::vector<LiteralCounter::Lane> read(lanes);
    size_t from = 0;
    for (size_t k = 0; k < lanes; ++k) {
        size_t to = k + 1 == lanes ? piece.size() : std::max(from, piece.size() / lanes * (k + 1));
        while (to < piece.size() && continuation(static_cast<unsigned char>(piece[to])))
            ++to;
        const size_t warmFrom = charStartBefore(piece, from, margin);
        read[k].piece = piece.substr(from, to - from);
        read[k].state = k == 0 ? state : counter.advance(piece.substr(warmFrom, from - warmFrom), 0);
        read[k].base = base + from;
        read[k].found = wanted ? &found[k] : nullptr;
        from = to;
    }
    counter.countSideBySide(read, counts, 1, wanted);
    state = read.back().state;
}

} // namespace

void RuleFilter::count(std::string_view text, Counted& counted, const std::function<void()>& between) const
{
    // A long text is counted in parts on threads of their own while the
    // caller goes on with `between`, and each thread reads its part in lanes
    // side by side. Each part counts the occurrences that end in it, its
    // automaton first brought to where the text before it leaves it by
    // reading as much of that text as a factor can reach back.
    const size_t n = text.size();
    const size_t threads = n < kParallelScanBytes ? 1 : kScanThreads;
    std::vector<size_t> bounds{0};
    for (size_t k = 1; k < threads; ++k) {
        size_t at = n / threads * k;
        while (at < n && continuation(static_cast<unsigned char>(text[at])))
            ++at;
        bounds.push_back(at);
    }
    bounds.push_back(n);
    counted.textSize_ = n;
    // Only what never changes after construction is read here: the filter
    // may go on with another text meanwhile.
    counted.exact_.assign(exact_.counter->size(), 0);
    counted.folded_.assign(folded_.counter->size(), 0);
    // A list of places per lane, in text order.
    counted.found_.resize(threads * LiteralCounter::kSideBySide);
    for (std::vector<LiteralCounter::Occurrence>& found : counted.found_)
        found.clear();
    // The first thread counts into `counted`; the others into their own
    // counts, added up afterwards.
    struct Part {
        std::vector<int64_t> exact, folded;
    };
    std::vector<Part> later(threads - 1);
    auto countPart = [&](size_t t) {
        Part* own = t > 0 ? &later[t - 1] : nullptr;
        if (own) {
            own->exact.assign(counted.exact_.size(), 0);
            own->folded.assign(counted.folded_.size(), 0);
        }
        std::vector<int64_t>& exactCounts = own ? own->exact : counted.exact_;
        std::vector<int64_t>& foldedCounts = own ? own->folded : counted.folded_;
        const size_t from = bounds[t];
        const std::string_view piece = text.substr(from, bounds[t + 1] - from);
        const size_t exactFrom = charStartBefore(text, from, exact_.margin);
        int32_t state = exact_.counter->advance(text.substr(exactFrom, from - exactFrom), 0);
        countInLanes(*exact_.counter, piece, exact_.margin, state, exactCounts, tracking_ ? &tracked_ : nullptr, from,
            std::span(counted.found_).subspan(t * LiteralCounter::kSideBySide, LiteralCounter::kSideBySide));
        if (folded_.counter->size() == 0)
            return;
        const size_t foldedFrom = charStartBefore(text, from, folded_.margin);
        state = folded_.counter->advance(filterFold(text.substr(foldedFrom, from - foldedFrom)), 0);
        // Folded a piece at a time: a copy of the whole part would be as
        // large as the part.
        for (size_t at = 0; at < piece.size();) {
            size_t end = std::min(piece.size(), at + kScanPiece);
            while (end < piece.size() && continuation(static_cast<unsigned char>(piece[end])))
                ++end;
            countInLanes(*folded_.counter, filterFold(piece.substr(at, end - at)), folded_.margin, state, foldedCounts);
            at = end;
        }
    };
    // A single part is counted here, the quickest way for a small text.
    runInParts(threads, countPart, threads > 1 ? between : std::function<void()>());
    for (const Part& part : later) {
        for (size_t f = 0; f < counted.exact_.size(); ++f)
            counted.exact_[f] += part.exact[f];
        for (size_t f = 0; f < counted.folded_.size(); ++f)
            counted.folded_[f] += part.folded[f];
    }
    const size_t rules = factorsFrom_.size() - 1;
    counted.mayMatch_.resize(rules);
    for (size_t r = 0; r < rules; ++r)
        counted.mayMatch_[r] = occurs(r, counted.exact_, counted.folded_);
}

void RuleFilter::take(Counted& counted)
{
    textSize_ = counted.textSize_;
    changes_.clear();
    blocks_.clear();
    runs_.clear();
    // The counts trade places: the old ones are storage for the next count.
    exact_.counts.swap(counted.exact_);
    folded_.counts.swap(counted.folded_);
    mayMatch_.swap(counted.mayMatch_);
    if (!tracking_)
        return;
    // The places the last text left are cleared: of thousands of factors, a
    // small text has few.
    for (int32_t f : touched_) {
        Places& places = places_[static_cast<size_t>(f)];
        places.starts.clear();
        places.changesSeen = 0;
        places.foundIn.clear();
        isTouched_[static_cast<size_t>(f)] = 0;
    }
    touched_.clear();
    // Each tracked factor's places, in text order: parts in text order keep
    // them in order. A long list goes as soon as it is taken; a short one is
    // kept for the next count.
    for (std::vector<LiteralCounter::Occurrence>& found : counted.found_) {
        for (const LiteralCounter::Occurrence& o : found) {
            const auto f = static_cast<size_t>(o.literal);
            if (!isTouched_[f]) {
                touch(f);
                places_[f].starts.reserve(static_cast<size_t>(exact_.counts[f]));
            }
            places_[f].starts.push_back(o.start);
        }
        if (found.capacity() * sizeof(LiteralCounter::Occurrence) > kScanPiece)
            std::vector<LiteralCounter::Occurrence>().swap(found);
        else
            found.clear();
    }
}

void RuleFilter::scan(std::string_view text, const std::function<void()>& between)
{
    count(text, scanned_, between);
    take(scanned_);
}

bool RuleFilter::occurs(size_t r, const std::vector<int64_t>& exact, const std::vector<int64_t>& folded) const
{
    const std::span<const int32_t> factors(
        factorIds_.data() + factorsFrom_[r], factorIds_.data() + factorsFrom_[r + 1]);
    if (factors.empty())
        return true;
    for (int32_t f : factors)
        if (f >= 0 ? exact[static_cast<size_t>(f)] > 0 : folded[foldedIndex(f)] > 0)
            return true;
    return false;
}

bool RuleFilter::mayMatch(size_t index) const
{
    return mayMatch_[index] != 0;
}

void RuleFilter::update(std::string_view text, const TextEdits& edits, const std::function<void()>& between)
{
    if (edits.empty())
        return;
    // Each side is counted again around the edits as far as its own longest
    // factor reaches.
    if (exact_.counter->size() > 0)
        updateSide(text, edits, false, between);
    if (folded_.counter->size() > 0)
        updateSide(text, edits, true, between);
    textSize_ = text.size();
    if (tracking_ && changes_.size() % kChangesInBlock == 0) {
        composeBlock(blocks_, changes_, kChangesInBlock, text);
        if (blocks_.size() % kBlocksInRun == 0)
            composeBlock(runs_, blocks_, kBlocksInRun, text);
    }
    reviewRules(changedExact_.list(), 0);
    reviewRules(changedFolded_.list(), exact_.counts.size());
    changedExact_.clear();
    changedFolded_.clear();
}

void RuleFilter::reviewRules(const std::vector<int32_t>& factors, size_t firstId)
{
    for (int32_t f : factors) {
        const size_t id = firstId + static_cast<size_t>(f);
        for (uint32_t k = rulesFrom_[id]; k < rulesFrom_[id + 1]; ++k)
            mayMatch_[rulesOf_[k]] = occurs(rulesOf_[k], exact_.counts, folded_.counts);
    }
}

void RuleFilter::updateSide(
    std::string_view text, const TextEdits& edits, bool folded, const std::function<void()>& between)
{
    Side& side = folded ? folded_ : exact_;
    const LiteralCounter& counter = *side.counter;
    const size_t margin = side.margin;
    const size_t n = text.size();
    auto ahead = [&](size_t at) {
        at = std::min(n, at + margin);
        while (at < n && continuation(static_cast<unsigned char>(text[at])))
            ++at;
        return at;
    };
    std::string foldedPiece;
    auto form = [&](std::string_view piece) -> std::string_view {
        if (!folded)
            return piece;
        foldedPiece = filterFold(piece);
        return foldedPiece;
    };
    Change* change = nullptr;
    if (tracking_ && !folded) {
        changes_.emplace_back();
        change = &changes_.back();
    }
    std::vector<LiteralCounter::Occurrence>* found = change ? &change->found : nullptr;
    const std::vector<uint8_t>* wanted = change ? &tracked_ : nullptr;
    LiteralCounter::Changed* changed = folded ? &changedFolded_ : &changedExact_;
    const auto& spans = edits.spans;
    // The old text of a group of edits, from its first edit to the end of its last.
    std::string removed;
    size_t done = 0;
    size_t k = 0;
    // How much longer the text before the piece has grown.
    std::ptrdiff_t grown = 0;
    while (k < spans.size()) {
        // Edits closer than two margins are one group: what one reads
        // around it reaches into the other.
        size_t last = k;
        while (last + 1 < spans.size() && spans[last + 1].start < spans[last].end + 2 * margin + 8)
            ++last;
        const size_t from = charStartBefore(text, spans[k].start, margin);
        const size_t groupStart = spans[k].start;
        const size_t groupEnd = spans[last].end;
        // Up to the first edit the old and the new text are one: read once,
        // to the state both are in there.
        int32_t now = 0;
        const std::string_view before = text.substr(from, groupStart - from);
        if (found)
            counter.count(before, side.counts, 0, now, *wanted, from, *found);
        else
            now = counter.advance(form(before), 0);
        int32_t was = now;
        removed.clear();
        for (size_t j = k; j <= last; ++j) {
            removed += edits.removedOf(spans[j]);
            if (j < last)
                removed.append(text, spans[j].end, spans[j + 1].start - spans[j].end);
        }
        counter.count(form(removed), side.counts, -1, was, changed);
        const std::string_view inserted = text.substr(groupStart, groupEnd - groupStart);
        if (found)
            counter.count(inserted, side.counts, 1, now, *wanted, groupStart, *found, changed);
        else
            counter.count(form(inserted), side.counts, 1, now, changed);
        // After the last edit both read the same text, and differ only until
        // their states meet, within a factor's length.
        size_t to = groupEnd;
        while (to < n) {
            const size_t windowEnd = ahead(to);
            const size_t read = counter.countWhileApart(
                form(text.substr(to, windowEnd - to)), was, now, side.counts, wanted, to, found, changed);
            if (read != std::string_view::npos) {
                // Folded text is not read in the text's own bytes: the
                // window's end stands for where they met.
                to = folded ? windowEnd : to + read;
                break;
            }
            to = windowEnd;
        }
        if (change) {
            const size_t oldLength = (groupStart - from) + removed.size() + (to - groupEnd);
            const auto oldFrom = static_cast<size_t>(static_cast<std::ptrdiff_t>(from) - grown);
            change->pieces.push_back({oldFrom, oldFrom + oldLength, from, to});
            grown = static_cast<std::ptrdiff_t>(to) - static_cast<std::ptrdiff_t>(oldFrom + oldLength);
        }
        k = last + 1;
        done += (to - from) + removed.size();
        if (done >= kScanPiece && k < spans.size() && between) {
            done = 0;
            between();
        }
    }
    if (!change)
        return;
    std::stable_sort(change->found.begin(), change->found.end(),
        [](const LiteralCounter::Occurrence& a, const LiteralCounter::Occurrence& b) { return a.literal < b.literal; });
    const auto index = static_cast<uint32_t>(changes_.size() - 1);
    for (size_t j = 0; j < change->found.size(); ++j)
        if (j == 0 || change->found[j].literal != change->found[j - 1].literal) {
            const auto f = static_cast<size_t>(change->found[j].literal);
            touch(f);
            places_[f].foundIn.push_back(index);
        }
}

void RuleFilter::touch(size_t literal)
{
    if (!isTouched_[literal]) {
        isTouched_[literal] = 1;
        touched_.push_back(static_cast<int32_t>(literal));
    }
}

// Moves a factor's places, in order, past a change: those wholly inside a
// piece counted again go (the piece's new occurrences stand for them), those
// that reach out of it keep their place from the piece's end, and the others
// move by what the text before them grew. Each place is looked up among the
// pieces where they are many, and the places between two pieces are moved
// together where the places are many.
void RuleFilter::movePlaces(std::vector<size_t>& starts, const std::vector<Change::Piece>& pieces, size_t length)
{
    using Piece = Change::Piece;
    const size_t n = starts.size();
    size_t kept = 0;
    auto within = [&](size_t p, const Piece& piece) {
        if (p + length > piece.oldTo)
            starts[kept++] = p + piece.newTo - piece.oldTo;
    };
    if (pieces.size() > 4 * n) {
        auto k = pieces.begin();
        for (size_t r = 0; r < n; ++r) {
            const size_t p = starts[r];
            k = std::upper_bound(k, pieces.end(), p, [](size_t at, const Piece& piece) { return at < piece.oldTo; });
            if (k != pieces.end() && p >= k->oldFrom)
                within(p, *k);
            else
                starts[kept++] = k == pieces.begin() ? p : p + k[-1].newTo - k[-1].oldTo;
        }
        starts.resize(kept);
        return;
    }
    // The first place from `from` on that is not before `at`: looked for in
    // steps that double, as it is most often near.
    auto firstFrom = [&](size_t from, size_t at) {
        if (from == n || starts[from] >= at)
            return from;
        size_t step = 1;
        while (from + step < n && starts[from + step] < at) {
            from += step;
            step *= 2;
        }
        const auto begin = starts.begin();
        const auto end = begin + static_cast<std::ptrdiff_t>(std::min(n, from + step));
        return static_cast<size_t>(std::lower_bound(begin + static_cast<std::ptrdiff_t>(from + 1), end, at) - begin);
    };
    size_t r = 0;
    size_t grown = 0; // modulo 2^64, as the places' moves add up
    for (const Piece& piece : pieces) {
        if (r == n)
            break;
        const size_t before = firstFrom(r, piece.oldFrom);
        // Places that neither move nor close up on gone ones stay as they are.
        if (grown == 0 && kept == r)
            kept = r = before;
        for (; r < before; ++r)
            starts[kept++] = starts[r] + grown;
        for (; r < n && starts[r] < piece.oldTo; ++r)
            within(starts[r], piece);
        grown = piece.newTo - piece.oldTo;
    }
    if (grown == 0 && kept == r)
        return;
    for (; r < n; ++r)
        starts[kept++] = starts[r] + grown;
    starts.resize(kept);
}

std::vector<RuleFilter::Change::Piece> RuleFilter::composed(
    const std::vector<Change::Piece>& first, const std::vector<Change::Piece>& then)
{
    // The pieces of both, in the text between the two changes (first's new
    // forms, then's old ones), are joined where they meet or overlap; each
    // joined piece's ends are taken back through `first` and on through
    // `then`, by the shift of the text around them there.
    std::vector<Change::Piece> out;
    out.reserve(first.size() + then.size());
    size_t i = 0, j = 0;
    size_t shiftFirst = 0, shiftThen = 0; // new minus old, modulo 2^64
    while (i < first.size() || j < then.size()) {
        const bool fromFirst = j == then.size() || (i < first.size() && first[i].newFrom <= then[j].oldFrom);
        const size_t from = fromFirst ? first[i].newFrom : then[j].oldFrom;
        Change::Piece piece{from - shiftFirst, 0, from + shiftThen, 0};
        size_t to = from;
        for (;;) {
            if (i < first.size() && first[i].newFrom <= to) {
                to = std::max(to, first[i].newTo);
                shiftFirst = first[i].newTo - first[i].oldTo;
                ++i;
            } else if (j < then.size() && then[j].oldFrom <= to) {
                to = std::max(to, then[j].oldTo);
                shiftThen = then[j].newTo - then[j].oldTo;
                ++j;
            } else {
                break;
            }
        }
        piece.oldTo = to - shiftFirst;
        piece.newTo = to + shiftThen;
        out.push_back(piece);
    }
    return out;
}

void RuleFilter::composeBlock(
    std::vector<Change>& blocks, const std::vector<Change>& changes, size_t count, std::string_view text)
{
    // Composed two by two, so that each piece is passed over a few times
    // only.
    std::vector<std::vector<Change::Piece>> level;
    level.reserve(count);
    for (size_t c = changes.size() - count; c < changes.size(); ++c)
        level.push_back(changes[c].pieces);
    while (level.size() > 1) {
        std::vector<std::vector<Change::Piece>> next;
        next.reserve((level.size() + 1) / 2);
        for (size_t k = 0; k < level.size(); k += 2)
            next.push_back(k + 1 < level.size() ? composed(level[k], level[k + 1]) : std::move(level[k]));
        level.swap(next);
    }
    Change& block = blocks.emplace_back();
    block.pieces = std::move(level.front());
    for (const Change::Piece& piece : block.pieces) {
        int32_t state = 0;
        exact_.counter->count(text.substr(piece.newFrom, piece.newTo - piece.newFrom), exact_.counts, 0, state,
            tracked_, piece.newFrom, block.found);
    }
    std::stable_sort(block.found.begin(), block.found.end(),
        [](const LiteralCounter::Occurrence& a, const LiteralCounter::Occurrence& b) { return a.literal < b.literal; });
}

void RuleFilter::bringUpToDate(int32_t literal)
{
    touch(static_cast<size_t>(literal));
    Places& places = places_[static_cast<size_t>(literal)];
    const size_t length = exact_.counter->length(static_cast<size_t>(literal));
    // The next change, from changesSeen on, that found the factor anew.
    auto nextFound = std::lower_bound(places.foundIn.begin(), places.foundIn.end(), places.changesSeen);
    while (places.changesSeen < changes_.size()) {
        // Without places, a change that found nothing of the factor leaves
        // it as it is.
        if (places.starts.empty()) {
            if (nextFound == places.foundIn.end()) {
                places.changesSeen = changes_.size();
                break;
            }
            places.changesSeen = *nextFound;
        }
        // A whole run of blocks, or a whole block, ahead is passed in one
        // step; otherwise one change.
        const size_t seen = places.changesSeen;
        const bool wholeRun = seen % kChangesInRun == 0 && seen / kChangesInRun < runs_.size();
        const bool wholeBlock = wholeRun || (seen % kChangesInBlock == 0 && seen / kChangesInBlock < blocks_.size());
        const Change& change = wholeRun ? runs_[seen / kChangesInRun]
            : wholeBlock                ? blocks_[seen / kChangesInBlock]
                                        : changes_[seen];
        auto added = change.found.end();
        auto addedEnd = added;
        if (wholeBlock || (nextFound != places.foundIn.end() && *nextFound == places.changesSeen)) {
            added = std::lower_bound(change.found.begin(), change.found.end(), literal,
                [](const LiteralCounter::Occurrence& o, int32_t l) { return o.literal < l; });
            addedEnd = std::find_if(
                added, change.found.end(), [&](const LiteralCounter::Occurrence& o) { return o.literal != literal; });
        }
        places.changesSeen += wholeRun ? kChangesInRun : wholeBlock ? kChangesInBlock : 1;
        nextFound = std::lower_bound(nextFound, places.foundIn.end(), places.changesSeen);
        movePlaces(places.starts, change.pieces, length);
        if (added == addedEnd)
            continue;
        // The new occurrences lie wholly inside new pieces: none of them is a
        // place moved there.
        movedPlaces_.clear();
        movedPlaces_.reserve(places.starts.size() + static_cast<size_t>(addedEnd - added));
        auto moved = places.starts.begin();
        for (; added != addedEnd; ++added) {
            for (; moved != places.starts.end() && *moved < added->start; ++moved)
                movedPlaces_.push_back(*moved);
            movedPlaces_.push_back(added->start);
        }
        movedPlaces_.insert(movedPlaces_.end(), moved, places.starts.end());
        places.starts.swap(movedPlaces_);
    }
}

bool RuleFilter::mayHaveStartSpans(size_t index) const
{
    return tracking_ && !ruleSpanFactors_[index].empty();
}

const std::vector<RegEx::StartSpan>* RuleFilter::startSpans(size_t index)
{
    if (!mayHaveStartSpans(index))
        return nullptr;
    const size_t maxBytes = ruleMaxBytes_[index];
    // A pcre2 call costs about what scanning this many bytes does: spans
    // closer than that are searched as one.
    constexpr size_t kCallBytes = 1024;
    spans_.clear();
    std::vector<RegEx::StartSpan> one;
    for (int32_t f : ruleSpanFactors_[index]) {
        bringUpToDate(f);
        const size_t length = exact_.counter->length(static_cast<size_t>(f));
        // A match holding the factor at p begins at p at the latest, and no
        // earlier than its longest length before the factor's end.
        const size_t before = maxBytes > length ? maxBytes - length : 0;
        one.clear();
        for (size_t p : places_[static_cast<size_t>(f)].starts) {
            const size_t first = p > before ? p - before : 0;
            if (!one.empty() && first <= one.back().last + kCallBytes)
                one.back().last = p;
            else
                one.push_back({first, p});
        }
        if (spans_.empty()) {
            spans_.swap(one);
            continue;
        }
        // Several factors: their spans merged in text order.
        std::vector<RegEx::StartSpan> merged;
        merged.reserve(spans_.size() + one.size());
        std::merge(spans_.begin(), spans_.end(), one.begin(), one.end(), std::back_inserter(merged),
            [](const RegEx::StartSpan& a, const RegEx::StartSpan& b) { return a.first < b.first; });
        spans_.clear();
        for (const RegEx::StartSpan& s : merged) {
            if (!spans_.empty() && s.first <= spans_.back().last + kCallBytes)
                spans_.back().last = std::max(spans_.back().last, s.last);
            else
                spans_.push_back(s);
        }
    }
    // Spans so many that the calls cost more than one search of the text.
    if (spans_.size() > textSize_ / (4 * kCallBytes) + 16)
        return nullptr;
    return &spans_;
}

} // namespace tv
