/*
 * Implements EditCursor over a single buffer. src_ holds the text as found from head_ on, and the
 * cursor only moves forward. Replacements are kept as pieces_, whose replacement bytes are packed
 * end to end in replacements_. When they outgrow heldLimit_, buildAside merges them into
 * builtText_. For a regex search, layContext copies the edited text's last characters over the
 * bytes just before the unchanged text, and restoreLaidOver puts those bytes back. appendFound and
 * charsFound read through that laid context as if it were not there, and finish restores it before
 * the text is rebuilt.
 */
#include "proofing/core/EditCursor.h"

#include "proofing/core/RebuiltText.h"
#include "proofing/core/TextSearch.h"

#include <algorithm>
#include <cstring>

namespace tv {

namespace {

// Marks a UTF-8 continuation byte (10xxxxxx). Counting the bytes that are not continuations counts
// code points: "é" (C3 A9) counts as 1.
inline bool continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int64_t countChars(const char* p, size_t n)
{
    int64_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += !continuation(p[i]);
    return count;
}

} // namespace

// For example, an 8 MiB text with the default 1 MiB holds up to 2 MiB of pieces.
EditCursor::EditCursor(std::string text, size_t heldBytes)
    : src_(std::move(text)), heldLimit_(std::max(heldBytes, src_.size() / 4))
{
}

std::string_view EditCursor::rest() const
{
    return std::string_view(src_).substr(head_);
}

std::string_view EditCursor::replacementOf(size_t piece) const
{
    // Each piece stores only where its replacement ends. With replacements "ab" and "c", the ends
    // are 2 and 3, so piece 1 is [2,3).
    const size_t from = piece == 0 ? 0 : pieces_[piece - 1].replacementEnd;
    return std::string_view(replacements_).substr(from, pieces_[piece].replacementEnd - from);
}

void EditCursor::restoreLaidOver()
{
    if (laidOver_.empty())
        return;
    // Brings src_ back to the text as found, so rest(), matchedText and finish never see the laid
    // context.
    std::memcpy(src_.data() + contextAt_, laidOver_.data(), laidOver_.size());
    laidOver_.clear();
}

void EditCursor::appendFound(std::string& out, size_t from, size_t to) const
{
    const size_t at = out.size();
    out.append(src_, head_ + from, to - from);
    // The bytes under a laid context, as they were.
    const size_t laidFrom = std::max(contextAt_, head_ + from);
    const size_t laidTo = std::min(contextAt_ + laidOver_.size(), head_ + to);
    if (laidFrom < laidTo)
        std::memcpy(
            out.data() + at + (laidFrom - head_ - from), laidOver_.data() + (laidFrom - contextAt_), laidTo - laidFrom);
}

int64_t EditCursor::charsFound(size_t from, size_t to) const
{
    // Same correction in characters: add the characters of the bytes as found and take away those
    // of the context lying over them.
    int64_t count = countChars(src_.data() + head_ + from, to - from);
    const size_t laidFrom = std::max(contextAt_, head_ + from);
    const size_t laidTo = std::min(contextAt_ + laidOver_.size(), head_ + to);
    if (laidFrom < laidTo)
        count += countChars(laidOver_.data() + (laidFrom - contextAt_), laidTo - laidFrom)
            - countChars(src_.data() + laidFrom, laidTo - laidFrom);
    return count;
}

void EditCursor::appendEdited(std::string& out, size_t to) const
{
    if (builtAside_)
        out.append(builtText_);
    size_t copied = built_;
    // Edited text is the found text between pieces, alternating with each piece's replacement.
    for (size_t i = 0; i < pieces_.size(); ++i) {
        appendFound(out, copied, pieces_[i].start);
        out.append(replacementOf(i));
        copied = pieces_[i].end;
    }
    appendFound(out, copied, to);
}

size_t EditCursor::layContext(int chars)
{
    restoreLaidOver();
    // With nothing replaced, the text before the cursor is already the edited text, so the engine
    // can read src_ directly.
    if ((pieces_.empty() && !builtAside_) || chars <= 0)
        return head_;
    // The text as found after the last replacement is the edited text: where
    // it holds the characters wanted, the engine's text begins among them.
    const size_t unchangedFrom = pieces_.empty() ? built_ : pieces_.back().end;
    // Steps back whole characters from the cursor, never past unchangedFrom. If chars is 3 and
    // only 2 characters lie there, taken ends at 2.
    size_t from = cursor_;
    int taken = 0;
    for (; from > unchangedFrom && taken < chars; ++taken) {
        --from;
        while (from > unchangedFrom && continuation(src_[head_ + from]))
            --from;
    }
    if (taken == chars)
        return head_ + from;
    // The edited text's last characters before them, gathered from the end:
    // replacements, the text as found between them, the text built aside.
    int wanted = chars - taken;
    context_.clear();
    // Takes at most `wanted` characters from the end of a piece and puts them in front of
    // context_, so context_ stays in text order.
    auto takeTail = [&](std::string_view piece) {
        size_t at = piece.size();
        while (at > 0 && wanted > 0) {
            --at;
            while (at > 0 && continuation(piece[at]))
                --at;
            --wanted;
        }
        context_.insert(0, piece.substr(at));
    };
    // Walks back through the pieces: each replacement, then the found text between the previous
    // piece and this one.
    for (size_t i = pieces_.size(); i-- > 0 && wanted > 0;) {
        takeTail(replacementOf(i));
        if (wanted > 0)
            takeTail(rest().substr(
                i == 0 ? built_ : pieces_[i - 1].end, pieces_[i].start - (i == 0 ? built_ : pieces_[i - 1].end)));
    }
    if (wanted > 0 && builtAside_)
        takeTail(builtText_);
    const size_t bytes = context_.size();
    if (head_ + unchangedFrom < bytes) {
        // Too little text in front to lay the context on: room is made once,
        // for the rest of the rule.
        const size_t room = 4 * static_cast<size_t>(chars) + 16;
        std::string buffer;
        buffer.reserve(room + src_.size() - head_);
        buffer.append(room, '\0');
        buffer.append(src_, head_, std::string::npos);
        src_.swap(buffer);
        head_ = room;
    }
    // The context ends exactly where the unchanged text begins. laidOver_ keeps the bytes it
    // covers for restoreLaidOver.
    contextAt_ = head_ + unchangedFrom - bytes;
    laidOver_.assign(src_, contextAt_, bytes);
    std::memcpy(src_.data() + contextAt_, context_.data(), bytes);
    return contextAt_;
}

std::optional<EditCursor::Found> EditCursor::searchRegex(RegEx& engine, int contextChars, bool notEmptyAtStart)
{
    const size_t base = layContext(contextChars);
    const std::string_view subject = std::string_view(src_).substr(base);
    // Spans the engine is held to are offsets in the text as found.
    engine.shiftStarts(static_cast<std::ptrdiff_t>(head_) - static_cast<std::ptrdiff_t>(base));
    // The engine starts at the cursor, measured from base. The match's offsets are then turned
    // back into offsets in the text as found.
    std::optional<RegExMatch> m = engine.Search(subject, head_ + cursor_ - base, notEmptyAtStart);
    if (!m)
        return std::nullopt;
    Found f;
    f.start = base + m->startB() - head_;
    f.end = base + m->endB() - head_;
    f.match = std::move(m);
    return f;
}

std::optional<EditCursor::Found> EditCursor::searchPlain(std::string_view find, bool caseSensitive)
{
    // A plain search needs no look-behind, so it scans rest() from the cursor with no context.
    std::optional<TextRange> r = findText(rest(), find, cursor_, caseSensitive);
    if (!r)
        return std::nullopt;
    Found f;
    f.start = r->start;
    f.end = r->end;
    return f;
}

void EditCursor::skip(const Found& found)
{
    cursor_ = found.end;
}

void EditCursor::replace(const Found& found, std::string_view replacement)
{
    cursor_ = found.end;
    // An empty match replaced by nothing changes nothing.
    if (found.empty() && replacement.empty())
        return;
    const std::string_view matched = matchedText(found);
    // Where the match lies in the edited text: its offset as found plus the growth from earlier
    // replacements. After "ab"→"abcd", a match found at 10 is at 12.
    const size_t at = static_cast<size_t>(static_cast<std::ptrdiff_t>(found.start) + growth_);
    if (edits_)
        edits_->add(at, at + replacement.size(), matched);
    growth_ += static_cast<std::ptrdiff_t>(replacement.size()) - static_cast<std::ptrdiff_t>(matched.size());
    addedChars_ += countChars(replacement.data(), replacement.size()) - countChars(matched.data(), matched.size());
    replacements_.append(replacement);
    pieces_.push_back({found.start, found.end, replacements_.size()});
    // What is held counts each piece's record plus the replacement bytes.
    if (pieces_.size() * sizeof(ReplacedPiece) + replacements_.size() > heldLimit_)
        buildAside();
}

void EditCursor::buildAside()
{
    // The first build reserves room for the whole edited text, rest size plus growth.
    if (!builtAside_)
        reserveToRebuild(builtText_, static_cast<size_t>(static_cast<std::ptrdiff_t>(restSize()) + growth_));
    std::string text = std::move(builtText_);
    builtText_.clear();
    builtAside_ = false;
    // appendEdited starts with builtText_, which now lies in `text`.
    appendEdited(text, cursor_);
    builtText_ = std::move(text);
    builtAside_ = true;
    // From here on, appendEdited starts from builtText_ and from the cursor, with no pieces.
    built_ = cursor_;
    pieces_.clear();
    replacements_.clear();
}

int64_t EditCursor::charsBefore(const Found& found)
{
    // Counts only the bytes from the last counted start up to this match. Adding addedChars_ turns
    // the count into characters of the edited text.
    foundChars_ += charsFound(foundCounted_, found.start);
    foundCounted_ = found.start;
    return foundChars_ + addedChars_;
}

std::string_view EditCursor::matchedText(const Found& found) const
{
    return rest().substr(found.start, found.end - found.start);
}

std::string EditCursor::textBefore(const Found& found) const
{
    std::string before;
    appendEdited(before, found.start);
    return before;
}

std::string EditCursor::wholeText() const
{
    std::string whole;
    appendEdited(whole, restSize());
    return whole;
}

std::string EditCursor::finish()
{
    // Restores first, so no laid context ends up in the result.
    restoreLaidOver();
    if (builtAside_) {
        std::string text = std::move(builtText_);
        builtText_.clear();
        builtAside_ = false;
        appendEdited(text, restSize());
        return text;
    }
    std::string text = std::move(src_);
    replacePieces(text, head_, pieces_, replacements_);
    return text;
}

} // namespace tv
