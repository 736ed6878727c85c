#pragma once
// The pass's literal counter: one automaton over a set of byte strings that
// counts, in one reading of a text, how often each occurs, and where those
// asked for occur. The rule filter counts its factors with it, over whole
// texts read in lanes side by side and around each edit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Counts every occurrence (overlapping ones too) of a set of byte strings.
class LiteralCounter {
public:
    explicit LiteralCounter(const std::vector<std::string>& literals);
    ~LiteralCounter();
    LiteralCounter(const LiteralCounter&) = delete;
    LiteralCounter& operator=(const LiteralCounter&) = delete;

    // The literals whose counts calls have changed, each listed once.
    class Changed {
    public:
        void note(int32_t literal)
        {
            const auto l = static_cast<size_t>(literal);
            if (l >= marked_.size())
                marked_.resize(l + 1, 0);
            if (!marked_[l]) {
                marked_[l] = 1;
                list_.push_back(literal);
            }
        }
        const std::vector<int32_t>& list() const { return list_; }
        void clear()
        {
            for (int32_t l : list_)
                marked_[static_cast<size_t>(l)] = 0;
            list_.clear();
        }

    private:
        std::vector<int32_t> list_;
        std::vector<uint8_t> marked_;
    };

    // Adds `sign` to counts[i] for every occurrence of literal i in text.
    void count(std::string_view text, std::vector<int64_t>& counts, int64_t sign) const;
    // The same for a text handed over in pieces: `state` starts at 0 and
    // carries what the last piece ended with. The literals counted are noted
    // in `changed` when it is given.
    void count(std::string_view piece, std::vector<int64_t>& counts, int64_t sign, int32_t& state,
        Changed* changed = nullptr) const;

    // An occurrence of a literal: its index and where it begins.
    struct Occurrence {
        int32_t literal = 0;
        size_t start = 0;
    };
    // Counts like count() and, for the literals marked in `wanted`, also
    // appends each occurrence to `found`, at `base` plus its offset in the
    // piece (pieces handed over one after another: base grows with them).
    void count(std::string_view piece, std::vector<int64_t>& counts, int64_t sign, int32_t& state,
        const std::vector<uint8_t>& wanted, size_t base, std::vector<Occurrence>& found,
        Changed* changed = nullptr) const;
    // Counts like count() over several pieces, each lane starting in its
    // `state`, which it leaves as it ends, and putting the occurrences of the
    // literals marked in `wanted` (when given) in its own `found`, at `base`
    // plus their offset. kSideBySide lanes are read side by side, so that
    // their look-ups overlap; fewer are read one after another.
    struct Lane {
        std::string_view piece;
        int32_t state = 0;
        size_t base = 0;
        std::vector<Occurrence>* found = nullptr;
    };
    static constexpr size_t kSideBySide = 8;
    void countSideBySide(
        std::span<Lane> lanes, std::vector<int64_t>& counts, int64_t sign, const std::vector<uint8_t>* wanted) const;
    // Reads the same tail after two texts that left the automaton in the
    // states `was` and `now`, subtracting the occurrences read from `was` and
    // adding those from `now` (and appending those of the literals marked in
    // `wanted` to `found`, at `base` plus their offset), until the two states
    // meet: from there on both read alike. Returns how many bytes were read
    // before they met, or npos when they have not met by the tail's end.
    size_t countWhileApart(std::string_view tail, int32_t& was, int32_t& now, std::vector<int64_t>& counts,
        const std::vector<uint8_t>* wanted, size_t base, std::vector<Occurrence>* found,
        Changed* changed = nullptr) const;
    // Runs the automaton over a piece without counting: the state it ends in.
    int32_t advance(std::string_view piece, int32_t state) const;
    size_t length(size_t literal) const { return lengths_[literal]; }
    size_t size() const { return size_; }
    size_t longest() const { return longest_; }

private:
    struct Automaton;
    std::unique_ptr<Automaton> automaton_;
    size_t size_ = 0;
    size_t longest_ = 0;
    std::vector<size_t> lengths_;
};

} // namespace tv
