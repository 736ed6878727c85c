#include "proofing/core/LiteralCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tv {

// An Aho-Corasick automaton over the bytes that occur in
// the literals (every other byte is one class). Its transitions are worked
// out when first taken, the trie's own edges among them, so that building it
// costs the size of the literals and one clearing of the table, not states
// times classes.

struct LiteralCounter::Automaton {
    std::array<uint16_t, 256> byteClass{};
    size_t classes = 1;
    size_t states = 1;
    // state * classes + class: the next state plus one; 0 not known yet.
    int32_t* next = nullptr;
    // The trie: the children of state s are childState[childFrom[s]] up to
    // childState[childFrom[s + 1]], by class.
    std::vector<uint32_t> childFrom;
    std::vector<uint16_t> childClass;
    std::vector<int32_t> childState;
    std::vector<int32_t> fail;
    std::vector<int32_t> literal;  // the literal ending at the state, or -1
    std::vector<int32_t> dictLink; // nearest shorter suffix state ending a literal, or -1
    std::vector<uint8_t> reports;  // the state or a suffix ends a literal

    Automaton() = default;
    Automaton(const Automaton&) = delete;
    Automaton& operator=(const Automaton&) = delete;
    ~Automaton() { std::free(next); }
    void allocate()
    {
        const size_t bytes = states * classes * sizeof(int32_t);
        auto* table = static_cast<int32_t*>(std::malloc(bytes));
        if (!table)
            throw std::bad_alloc();
        // Zeroed here, on one thread, rather than left to the system's zero
        // pages: the first write to such a page from one of the threads that
        // count at once costs far more than writing it now.
        std::memset(table, 0, bytes);
        next = table;
    }

    // The trie's child of s by class c, or -1.
    int32_t child(int32_t s, size_t c) const
    {
        const auto from = childClass.begin() + childFrom[static_cast<size_t>(s)];
        const auto to = childClass.begin() + childFrom[static_cast<size_t>(s) + 1];
        const auto at = std::lower_bound(from, to, c);
        return at != to && *at == c ? childState[static_cast<size_t>(at - childClass.begin())] : -1;
    }

    // Threads that count pieces of one text at once fill the table as they
    // go; every thread would write the same value to a slot.
    int32_t known(int32_t s, size_t c) const
    {
        return std::atomic_ref<int32_t>(next[static_cast<size_t>(s) * classes + c]).load(std::memory_order_relaxed);
    }
    // The state after reading a byte of class c in state s.
    int32_t follow(int32_t s, size_t c)
    {
        const int32_t value = known(s, c);
        return value ? value - 1 : step(s, c);
    }
    int32_t step(int32_t s, size_t c)
    {
        std::atomic_ref<int32_t> slot(next[static_cast<size_t>(s) * classes + c]);
        int32_t value = slot.load(std::memory_order_relaxed);
        if (value == 0) {
            int32_t t = child(s, c);
            if (t < 0)
                t = s == 0 ? 0 : step(fail[static_cast<size_t>(s)], c);
            value = t + 1;
            slot.store(value, std::memory_order_relaxed);
        }
        return value - 1;
    }
};

LiteralCounter::LiteralCounter(const std::vector<std::string>& literals)
    : automaton_(std::make_unique<Automaton>()), size_(literals.size())
{
    Automaton& a = *automaton_;
    // Classes in the bytes' order, so that children in the literals' byte
    // order are in class order too.
    std::array<bool, 256> used{};
    for (const std::string& l : literals) {
        longest_ = std::max(longest_, l.size());
        lengths_.push_back(l.size());
        for (char c : l)
            used[static_cast<unsigned char>(c)] = true;
    }
    for (size_t b = 0; b < 256; ++b)
        if (used[b])
            a.byteClass[b] = static_cast<uint16_t>(a.classes++);
    // The trie from the literals in byte order: each literal's states go on
    // from what it shares with the one before it, so that the states are
    // numbered depth first and every state's children come in class order.
    std::vector<int32_t> order(literals.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    std::stable_sort(order.begin(), order.end(),
        [&](int32_t x, int32_t y) { return literals[static_cast<size_t>(x)] < literals[static_cast<size_t>(y)]; });
    std::vector<int32_t> parent{-1};
    std::vector<uint16_t> inClass{0};
    a.literal.assign(1, -1);
    std::vector<int32_t> path{0}; // the states along the literal before
    const std::string* before = nullptr;
    for (const int32_t id : order) {
        const std::string& l = literals[static_cast<size_t>(id)];
        size_t shared = 0;
        if (before)
            while (shared < l.size() && shared < before->size() && l[shared] == (*before)[shared])
                ++shared;
        path.resize(shared + 1);
        for (size_t j = shared; j < l.size(); ++j) {
            const auto t = static_cast<int32_t>(a.states++);
            parent.push_back(path.back());
            inClass.push_back(a.byteClass[static_cast<unsigned char>(l[j])]);
            a.literal.push_back(-1);
            path.push_back(t);
        }
        // Of equal literals the last counts.
        if (!l.empty())
            a.literal[static_cast<size_t>(path.back())] = id;
        before = &l;
    }
    // Numbered depth first, each state's children are the states after it
    // whose parent it is, in class order.
    a.childFrom.assign(a.states + 1, 0);
    for (size_t t = 1; t < a.states; ++t)
        ++a.childFrom[static_cast<size_t>(parent[t]) + 1];
    for (size_t s = 0; s < a.states; ++s)
        a.childFrom[s + 1] += a.childFrom[s];
    a.childClass.resize(a.states - 1);
    a.childState.resize(a.states - 1);
    {
        std::vector<uint32_t> fill(a.childFrom.begin(), a.childFrom.end() - 1);
        for (size_t t = 1; t < a.states; ++t) {
            const uint32_t at = fill[static_cast<size_t>(parent[t])]++;
            a.childClass[at] = inClass[t];
            a.childState[at] = static_cast<int32_t>(t);
        }
    }
    a.allocate();
    // Failure links breadth first, along the trie's edges only.
    a.fail.assign(a.states, 0);
    a.dictLink.assign(a.states, -1);
    a.reports.assign(a.states, 0);
    std::vector<int32_t> queue;
    queue.reserve(a.states);
    for (uint32_t j = a.childFrom[0]; j < a.childFrom[1]; ++j)
        queue.push_back(a.childState[j]);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t s = queue[head];
        const auto su = static_cast<size_t>(s);
        const auto f = static_cast<size_t>(a.fail[su]);
        a.dictLink[su] = a.literal[f] >= 0 ? static_cast<int32_t>(f) : a.dictLink[f];
        a.reports[su] = a.literal[su] >= 0 || a.dictLink[su] >= 0;
        for (uint32_t j = a.childFrom[su]; j < a.childFrom[su + 1]; ++j) {
            const int32_t t = a.childState[j];
            if (s != 0) {
                // The longest proper suffix that is a trie state: along the
                // failure links, taking no transition of the table.
                int32_t g = a.fail[su];
                int32_t to = a.child(g, a.childClass[j]);
                while (to < 0 && g != 0) {
                    g = a.fail[static_cast<size_t>(g)];
                    to = a.child(g, a.childClass[j]);
                }
                a.fail[static_cast<size_t>(t)] = std::max(to, 0);
            }
            queue.push_back(t);
        }
    }
}

LiteralCounter::~LiteralCounter() = default;

void LiteralCounter::count(std::string_view text, std::vector<int64_t>& counts, int64_t sign) const
{
    int32_t state = 0;
    count(text, counts, sign, state);
}

namespace {

// Calls hit(literal) for every literal that ends where state s stands.
template <typename Automaton, typename Hit> inline void literalsEndingAt(const Automaton& a, int32_t s, Hit&& hit)
{
    if (!a.reports[static_cast<size_t>(s)])
        return;
    for (int32_t r = a.literal[static_cast<size_t>(s)] >= 0 ? s : a.dictLink[static_cast<size_t>(s)]; r >= 0;
         r = a.dictLink[static_cast<size_t>(r)])
        hit(a.literal[static_cast<size_t>(r)]);
}

// Runs the automaton over a piece, calling hit(literal, offset of the byte it
// ends at) for every occurrence.
template <typename Automaton, typename Hit>
int32_t runAutomaton(Automaton& a, std::string_view text, int32_t s, Hit&& hit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        s = a.follow(s, a.byteClass[p[i]]);
        literalsEndingAt(a, s, [&](int32_t literal) { hit(literal, i); });
    }
    return s;
}

} // namespace

int32_t LiteralCounter::advance(std::string_view piece, int32_t state) const
{
    if (size_ == 0)
        return state;
    return runAutomaton(*automaton_, piece, state, [](int32_t, size_t) {});
}

void LiteralCounter::count(
    std::string_view text, std::vector<int64_t>& counts, int64_t sign, int32_t& state, Changed* changed) const
{
    if (size_ == 0)
        return;
    if (sign == 0)
        changed = nullptr;
    state = runAutomaton(*automaton_, text, state, [&](int32_t literal, size_t) {
        counts[static_cast<size_t>(literal)] += sign;
        if (changed)
            changed->note(literal);
    });
}

void LiteralCounter::count(std::string_view text, std::vector<int64_t>& counts, int64_t sign, int32_t& state,
    const std::vector<uint8_t>& wanted, size_t base, std::vector<Occurrence>& found, Changed* changed) const
{
    if (size_ == 0)
        return;
    if (sign == 0)
        changed = nullptr;
    state = runAutomaton(*automaton_, text, state, [&](int32_t literal, size_t end) {
        const auto l = static_cast<size_t>(literal);
        counts[l] += sign;
        if (changed)
            changed->note(literal);
        // An occurrence that began in an earlier piece starts before `base`.
        if (wanted[l])
            found.push_back({literal, base + end + 1 - lengths_[l]});
    });
}

void LiteralCounter::countSideBySide(
    std::span<Lane> lanes, std::vector<int64_t>& counts, int64_t sign, const std::vector<uint8_t>* wanted) const
{
    if (size_ == 0)
        return;
    Automaton& a = *automaton_;
    auto hit = [&](Lane& lane, int32_t literal, size_t end) {
        const auto l = static_cast<size_t>(literal);
        counts[l] += sign;
        if (wanted && (*wanted)[l])
            lane.found->push_back({literal, lane.base + end + 1 - lengths_[l]});
    };
    size_t common = 0;
    if (lanes.size() == kSideBySide) {
        // The table is large and each step waits for the one before: lanes
        // read side by side keep several look-ups under way at once.
        common = lanes[0].piece.size();
        for (const Lane& lane : lanes)
            common = std::min(common, lane.piece.size());
        const unsigned char* p[kSideBySide];
        int32_t s[kSideBySide];
        for (size_t j = 0; j < kSideBySide; ++j) {
            p[j] = reinterpret_cast<const unsigned char*>(lanes[j].piece.data());
            s[j] = lanes[j].state;
        }
        for (size_t i = 0; i < common; ++i) {
            for (size_t j = 0; j < kSideBySide; ++j)
                s[j] = a.follow(s[j], a.byteClass[p[j][i]]);
            for (size_t j = 0; j < kSideBySide; ++j)
                literalsEndingAt(a, s[j], [&](int32_t literal) { hit(lanes[j], literal, i); });
        }
        for (size_t j = 0; j < kSideBySide; ++j)
            lanes[j].state = s[j];
    }
    for (Lane& lane : lanes)
        lane.state = runAutomaton(a, lane.piece.substr(common), lane.state,
            [&](int32_t literal, size_t end) { hit(lane, literal, common + end); });
}

size_t LiteralCounter::countWhileApart(std::string_view tail, int32_t& was, int32_t& now, std::vector<int64_t>& counts,
    const std::vector<uint8_t>* wanted, size_t base, std::vector<Occurrence>* found, Changed* changed) const
{
    if (size_ == 0)
        return 0;
    Automaton& a = *automaton_;
    const auto* p = reinterpret_cast<const unsigned char*>(tail.data());
    for (size_t i = 0; i < tail.size(); ++i) {
        if (was == now)
            return i;
        const size_t c = a.byteClass[p[i]];
        was = a.follow(was, c);
        now = a.follow(now, c);
        if (was == now)
            return i;
        literalsEndingAt(a, was, [&](int32_t literal) {
            --counts[static_cast<size_t>(literal)];
            if (changed)
                changed->note(literal);
        });
        literalsEndingAt(a, now, [&](int32_t literal) {
            const auto l = static_cast<size_t>(literal);
            ++counts[l];
            if (changed)
                changed->note(literal);
            if (found && (*wanted)[l])
                found->push_back({literal, base + i + 1 - lengths_[l]});
        });
    }
    // An empty tail between states that already agree.
    return was == now ? 0 : std::string_view::npos;
}

} // namespace tv
