#pragma once
// Which rules of a pass can match the text at all. Each rule gets, from its
// pattern or its plain search text, a few literal factors of which every match
// must contain one; one scan of the text counts how often each factor occurs.
// A rule whose factors all count zero cannot match and its search is skipped.
// A rule that changes the text updates the counts from what it replaced, so
// they stay exact for the text as the earlier rules have left it.
//
// A pattern the analysis does not fully understand gets no factors: such a
// rule always runs. Caseless factors are compared after the folding of
// FilterFold.h; a caseless letter outside it breaks the factor there.

#include "proofing/core/FilterFold.h"
#include "proofing/core/LiteralCounter.h"
#include "proofing/core/PassRules.h"
#include "proofing/core/RegEx.h"
#include "proofing/core/RuleFactors.h"
#include "proofing/core/TextEdits.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

class RuleFilter {
public:
    explicit RuleFilter(const std::vector<PassRule>& rules);
    ~RuleFilter();

    // A text's factors counted apart from the filter, for take().
    class Counted {
        friend class RuleFilter;
        size_t textSize_ = 0;
        std::vector<int64_t> exact_, folded_;
        // Per rule: whether one of its factors occurs.
        std::vector<uint8_t> mayMatch_;
        // Per part of the text, in text order: where tracked factors occur.
        std::vector<std::vector<LiteralCounter::Occurrence>> found_;
    };
    // Counts the factors in `text` into `counted`, reusing its storage. Reads
    // nothing of the filter that changes after its construction, so it may
    // run on another thread while the filter goes on with another text. A
    // long text is read in parts on other threads, with `between` called
    // again and again until they are done.
    void count(std::string_view text, Counted& counted, const std::function<void()>& between = {}) const;
    // From now on the filter stands for the text that `counted` was counted
    // from; `counted` keeps storage for a later count.
    void take(Counted& counted);
    // Counts the factors in a new text and takes them in.
    void scan(std::string_view text, const std::function<void()>& between = {});
    // False only when rule `index` provably cannot match the text.
    bool mayMatch(size_t index) const;
    // The text has changed as `edits` say; `text` is the text now. Many
    // edits are taken in pieces, with `between` called after each.
    void update(std::string_view text, const TextEdits& edits, const std::function<void()>& between = {});

    // Rules that have factors.
    size_t filteredRules() const;

    // Where a match of rule `index` may begin in the text as it is now: near
    // each occurrence of its factors, as close as the pattern's longest match
    // allows. Nothing when that is not known for the rule, or the spans are
    // so many that a search held to them would cost more than a plain one.
    // Good until the next call.
    const std::vector<RegEx::StartSpan>* startSpans(size_t index);
    // Whether startSpans can give spans for rule `index` at all.
    bool mayHaveStartSpans(size_t index) const;

private:
    struct Side {
        std::unique_ptr<LiteralCounter> counter;
        std::vector<int64_t> counts;
        // How far from an edit, in bytes of the text, an occurrence of one
        // of the side's factors may begin or end.
        size_t margin = 0;
    };
    void updateSide(std::string_view text, const TextEdits& edits, bool folded, const std::function<void()>& between);
    // Whether one of rule r's factors occurs, by the counts given.
    bool occurs(size_t r, const std::vector<int64_t>& exact, const std::vector<int64_t>& folded) const;
    // Rules asked about once per rule and text: each rule's answer is kept,
    // and taken again from the counts for the rules of a factor whose count
    // has changed.
    std::vector<uint8_t> mayMatch_;
    // The rules of each factor: those of exact factor f from rulesFrom_[f],
    // those of folded factor f from rulesFrom_[exact factors + f].
    std::vector<uint32_t> rulesFrom_;
    std::vector<uint32_t> rulesOf_;
    void reviewRules(const std::vector<int32_t>& factors, size_t firstId);
    LiteralCounter::Changed changedExact_, changedFolded_;

    // The factors of rule r, as indexes into exact_ (>= 0) or folded_ (~i):
    // factorIds_[factorsFrom_[r]] up to factorIds_[factorsFrom_[r + 1]].
    std::vector<int32_t> factorIds_;
    std::vector<uint32_t> factorsFrom_;
    std::vector<size_t> ruleMaxBytes_; // RuleFactors::maxBytes of each rule
    // Per rule with start spans: the exact factors they come from, a folded
    // factor's spellings in its place.
    std::vector<std::vector<int32_t>> ruleSpanFactors_;
    Side exact_;
    Side folded_;
    size_t textSize_ = 0;

    // Where the exact factors that rules' start spans need occur. Each list
    // is brought up to date from the changes since, when it is asked for.
    struct Change {
        // A piece of the text counted again: [oldFrom, oldTo) before the
        // change, [newFrom, newTo) after it; the text between pieces is
        // unchanged.
        struct Piece {
            size_t oldFrom, oldTo, newFrom, newTo;
        };
        std::vector<Piece> pieces;
        // The occurrences wholly inside the new pieces, by literal, then start.
        std::vector<LiteralCounter::Occurrence> found;
    };
    // Moves a factor's places past a change, leaving out those it counted again.
    static void movePlaces(std::vector<size_t>& starts, const std::vector<Change::Piece>& pieces, size_t length);
    // The pieces of `first` and then `then` as one change.
    static std::vector<Change::Piece> composed(
        const std::vector<Change::Piece>& first, const std::vector<Change::Piece>& then);
    // Each run of kChangesInBlock changes as one, made as the run ends: its
    // pieces composed, and the occurrences wholly inside their new forms
    // counted in the text as the run left it. A factor seen before a run is
    // brought past it in one step, so that what a factor asked late costs
    // grows with the runs, not with every change.
    std::vector<Change> blocks_;
    // Each run of kBlocksInRun blocks composed once more, as the run ends.
    std::vector<Change> runs_;
    // Adds to `blocks` the last `count` of `changes` as one.
    void composeBlock(
        std::vector<Change>& blocks, const std::vector<Change>& changes, size_t count, std::string_view text);
    struct Places {
        std::vector<size_t> starts;
        size_t changesSeen = 0;
        // The changes, in order, that found the factor in their new pieces:
        // while it has no places, only these can give it some.
        std::vector<uint32_t> foundIn;
    };
    void bringUpToDate(int32_t literal);
    std::vector<uint8_t> tracked_; // per exact factor
    bool tracking_ = false;
    std::vector<Places> places_;
    // The factors whose places the text has given or changed, for the next
    // text to clear.
    std::vector<int32_t> touched_;
    std::vector<uint8_t> isTouched_;
    void touch(size_t literal);
    std::vector<Change> changes_;
    std::vector<RegEx::StartSpan> spans_;
    std::vector<size_t> movedPlaces_; // storage for bringUpToDate
    // Storage for the counts of scan().
    Counted scanned_;
};

} // namespace tv
