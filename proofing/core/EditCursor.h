#pragma once
// A text edited match by match, the cursor moving only forward over the text
// as it was found. Each replacement is noted and the text is rebuilt once,
// in place, at the end, so a replacement costs its own length and a search
// scans only what lies ahead. The engine still sees one piece of text: where
// a replacement lies just before the cursor, the last characters of the
// edited text (as many as the pattern's look-behind needs) are laid over the
// bytes in front of it for the search.

#include "proofing/core/RebuiltText.h"
#include "proofing/core/RegEx.h"
#include "proofing/core/TextEdits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

class EditCursor {
public:
    // Replacements are noted until they and their places hold `heldBytes`
    // or a quarter of the text's size, whichever is more; beyond that the
    // edited text before the cursor is built aside as it grows, so that a
    // rule with a match every few bytes needs no more than the text's size.
    static constexpr size_t kHeldBytes = size_t(1) << 20;
    explicit EditCursor(std::string text, size_t heldBytes = kHeldBytes);

    // A match, by byte offsets into the text as the rule found it. `match`
    // holds the engine's groups; it refers to the cursor's buffer and is
    // good until the cursor moves.
    struct Found {
        size_t start = 0;
        size_t end = 0;
        std::optional<RegExMatch> match;
        bool empty() const { return start == end; }
    };

    // The next match at or after the cursor. contextChars: characters before
    // the cursor that the engine is shown. notEmptyAtStart: no empty match at
    // the cursor itself (the search after an empty match).
    std::optional<Found> searchRegex(RegEx& engine, int contextChars, bool notEmptyAtStart);
    std::optional<Found> searchPlain(std::string_view find, bool caseSensitive);

    // Every replacement from now on is recorded in `edits` as well.
    void recordEdits(TextEdits* edits) { edits_ = edits; }

    // Offset in the text as the rule found it of the next search.
    size_t position() const { return cursor_; }
    size_t restSize() const { return src_.size() - head_; }

    // Leaves the match in the text; the cursor moves past it.
    void skip(const Found& found);
    // Puts the replacement in place of the match; the cursor moves past it.
    void replace(const Found& found, std::string_view replacement);

    // Characters of the edited text before the match: its 1-based position
    // less one. Counted on demand, never twice over the same bytes.
    int64_t charsBefore(const Found& found);
    std::string_view matchedText(const Found& found) const;
    // The edited text before the match, whole ("$`").
    std::string textBefore(const Found& found) const;
    // The edited text, whole (what the rule has made of it so far).
    std::string wholeText() const;

    // Ends the rule: the edited text.
    std::string finish();

private:
    std::string_view rest() const;
    std::string_view replacementOf(size_t piece) const;
    // Puts back the bytes the context was laid over.
    void restoreLaidOver();
    // Characters of the text as found in [from, to).
    int64_t charsFound(size_t from, size_t to) const;
    // Lays the context for a search from the cursor; returns where in src_
    // the engine's text begins.
    size_t layContext(int chars);
    // Appends the text as the rule found it, [from, to).
    void appendFound(std::string& out, size_t from, size_t to) const;
    // Appends the edited text from built_ on, up to `to` in the text as the
    // rule found it (at or after the last replacement).
    void appendEdited(std::string& out, size_t to) const;
    // Builds the edited text before the cursor aside (see heldBytes).
    void buildAside();

    // The text as the rule found it, from head_ on; bytes before head_ are
    // room for a context laid in front of the text's first bytes.
    std::string src_;
    size_t head_ = 0;
    size_t cursor_ = 0;
    // The replacements since built_, in text order: each match's place in
    // the text as found and its replacement, the replacements one after
    // another in replacements_.
    std::vector<ReplacedPiece> pieces_;
    std::string replacements_;
    size_t heldLimit_ = 0;
    // The edited text before built_ in the text as found, once built aside.
    std::string builtText_;
    size_t built_ = 0;
    bool builtAside_ = false;
    // Bytes all replacements so far add (less what they take out), and
    // characters.
    std::ptrdiff_t growth_ = 0;
    int64_t addedChars_ = 0;
    // Where the context lies in src_ and the bytes it was laid over.
    size_t contextAt_ = 0;
    std::string laidOver_;
    std::string context_;
    TextEdits* edits_ = nullptr;

    // Characters of the text as found before foundCounted_.
    size_t foundCounted_ = 0;
    int64_t foundChars_ = 0;
};

} // namespace tv
