#pragma once
// What a rule's pattern or plain search text tells the rule filter: a few
// literal factors of which every match must contain one, and the most a
// match can span. A pattern the analysis does not fully follow gets no
// factors, and its rule always runs.

#include "proofing/core/PassRules.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

struct RuleFactors {
    // Every match contains one of these. Empty: the rule always runs.
    std::vector<std::string> exact;  // compared with the text's bytes
    std::vector<std::string> folded; // compared with the folded text
    // The most bytes one of the rule's matches can span;
    // 0 when that is not known.
    size_t maxBytes = 0;
    bool always() const { return exact.empty() && folded.empty(); }
};

// The most characters a match of `pattern` (as the engine compiles it, with
// its line ends made the text's) can span, or nothing when a match
// may be longer without bound or the pattern holds what this does not follow
// (\G, \K, back references, recursion, extended mode...).
std::optional<size_t> maxMatchChars(std::string_view pattern);

// The factors of one rule (never throws; a pattern the engine would reject
// may get factors or none, the engine still has the last word).
RuleFactors ruleFactors(const PassRule& rule);

} // namespace tv
