#pragma once
// The match-by-match search of one rule on one text, on an EditCursor: the
// text is rebuilt once, when the rule ends.

#include "proofing/core/EditCursor.h"
#include "proofing/core/PassRules.h"
#include "proofing/core/RebuiltText.h"
#include "proofing/core/RegEx.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// What a rule's loop asks the rest of the pass for each match.
class MatchDecider {
public:
    virtual ~MatchDecider();
    // The cancel test at the head of every iteration; ends the pass by
    // throwing.
    virtual void cancelTest() = 0;
    // The proposed replacement of a script rule, computed for this match.
    virtual std::string scriptOutput(EditCursor& cursor, const EditCursor::Found& found, int ruleReplaceCount) = 0;
    // The answer: the text to put in, or nothing to leave the match.
    virtual std::optional<std::string> decide(EditCursor& cursor, const EditCursor::Found& found, std::string proposed)
        = 0;
    // After each replacement, with the rule's count in this text.
    virtual void replaced(int ruleReplaceCount) = 0;
    // Runs one step of work that may read up to `bytes` bytes of text: a
    // search, or the text's rebuilding at the rule's end. A pass may run it
    // aside while its windows go on; the work touches the engine and the
    // cursor alone.
    virtual void runAside(size_t bytes, const std::function<void()>& work);
};

// Applies one rule match by match to `text`; returns the number of
// replacements made. `edits`, when given, receives every replacement;
// heldBytes is the cursor's (see EditCursor).
// The engine is set up once for the rule, before its first search: nothing
// the decider does between two searches may change it.
int runMatchLoop(RegEx& engine, const PassRule& rule, std::string& text, MatchDecider& decider,
    TextEdits* edits = nullptr, size_t heldBytes = EditCursor::kHeldBytes);

// Every line end of a replacement (CR LF, LF, CR) as CR.
std::string withCrLineEnds(std::string text);

// The replacement of a regular-expression rule with its "$" references
// expanded for the match, in the text as edited so far.
std::string expandForMatch(EditCursor& cursor, const EditCursor::Found& found, const std::string& replacement);

} // namespace tv
