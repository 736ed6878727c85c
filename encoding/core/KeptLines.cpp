/*
 * Builds and queries the table of kept pieces that TextEncoding's writer checks at each line
 * start. The constructor indexes pieces by their first line, longest first, and match() uses that
 * index to find candidates. of() goes through the cuts twice: once to collect each differing
 * piece's text, once to replay the writer over the text and record, for each time a piece is
 * found, either its bytes or a pass. Pieces that are only ever passed are then dropped, and a list
 * of identical entries shrinks to one, which own() repeats.
 */
#include "encoding/core/KeptLines.h"

#include <algorithm>
#include <deque>

namespace tv {

// CR and LF each end a line, so CRLF makes two: in "ab\r\ncd", the line at 0 ends at 3 and the one
// at 3 ends at 4.
size_t endOfLine(std::string_view text, size_t at)
{
    const size_t end = text.find_first_of("\r\n", at);
    return end == std::string_view::npos ? text.size() : end + 1;
}

namespace {

bool endsWithLineEnd(std::string_view s)
{
    return !s.empty() && (s.back() == '\r' || s.back() == '\n');
}

} // namespace

KeptLines::KeptLines(std::vector<Piece> pieces) : pieces_(std::move(pieces))
{
    // The keys are views into pieces_' strings, so pieces_ must not change after this loop.
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const std::string_view text = pieces_[i].text;
        byFirstLine_[text.substr(0, endOfLine(text, 0))].push_back(uint32_t(i));
    }
    for (auto& [line, list] : byFirstLine_)
        std::sort(list.begin(), list.end(), [this](uint32_t a, uint32_t b) {
            const Piece& x = pieces_[a];
            const Piece& y = pieces_[b];
            // Longer pieces are tried first; of two as long, the one marked atEnd comes first.
            return x.text.size() != y.text.size() ? x.text.size() > y.text.size() : x.atEnd > y.atEnd;
        });
}

size_t KeptLines::match(std::string_view text, size_t at, const std::function<bool(size_t)>& take) const
{
    const auto it = byFirstLine_.find(text.substr(at, endOfLine(text, at) - at));
    if (it == byFirstLine_.end())
        return std::string_view::npos;
    const std::string_view rest = text.substr(at);
    for (const uint32_t i : it->second) {
        const std::string& piece = pieces_[i].text;
        // A piece that ends mid-line in the text must end with a line end, so it stops where a
        // later line start begins. An atEnd piece matches only when it runs to the text's end.
        if (rest.starts_with(piece) && (piece.size() == rest.size() || (!pieces_[i].atEnd && endsWithLineEnd(piece)))
            && take(i))
            return i;
    }
    return std::string_view::npos;
}

const KeptLines::Own& KeptLines::own(size_t i, size_t k) const
{
    const std::vector<Own>& own = pieces_[i].own;
    // Every piece that of() or whole() keeps has at least one entry, so own.size() - 1 does not
    // wrap.
    return own[std::min(k, own.size() - 1)];
}

std::shared_ptr<const KeptLines> KeptLines::of(
    std::string_view bytes, std::string_view text, const std::function<NextCut()>& cuts)
{
    // Each text that a piece which differs holds, once; the last piece's
    // apart.
    std::vector<Piece> pieces;
    // Keys view into text, which outlives this map. The last piece is added even when its text was
    // seen before, because it alone is found only at the end.
    std::unordered_map<std::string_view, size_t> seen;
    {
        const NextCut next = cuts();
        Cut cut, after;
        bool more = next(cut);
        // One cut is read ahead, so the loop knows whether the current cut is the last.
        for (size_t textAt = 0; more; textAt = cut.textEnd, cut = after) {
            more = next(after);
            const std::string_view piece = text.substr(textAt, cut.textEnd - textAt);
            if (cut.differs && (!more || seen.emplace(piece, pieces.size()).second))
                pieces.push_back({std::string(piece), {}, !more});
        }
    }
    if (pieces.empty())
        return nullptr;
    const KeptLines found(std::move(pieces));
    std::vector<std::vector<Own>> owns(found.size());
    // An empty text has no line start for the loop below to visit, so the bytes go to the only
    // piece directly.
    if (text.empty()) // bytes that read as nothing, escapes say
        owns[0].push_back({std::string(bytes)});

    // What the writer, at each line start of the text, finds; the cuts from
    // where it stands on, as far as a piece found reaches.
    const NextCut next = cuts();
    std::deque<Cut> ahead;
    bool more = true;
    // Reads cuts until one ends at or past textEnd, or until the cuts run out.
    auto reach = [&](size_t textEnd) {
        Cut cut;
        while (more && (ahead.empty() || ahead.back().textEnd < textEnd)) {
            more = next(cut);
            if (more)
                ahead.push_back(cut);
        }
    };
    size_t pieceAt = 0, bytesAt = 0; // where the piece of ahead.front() begins
    for (size_t at = 0; at < text.size();) {
        size_t end = at, cutsTaken = 0;
        found.match(text, at, [&](size_t i) {
            end = at + found[i].text.size();
            reach(end);
            size_t n = 0;
            while (n < ahead.size() && ahead[n].textEnd < end)
                ++n;
            // A piece found must begin where a cut begins and end exactly at a cut's end;
            // otherwise the writer must look on.
            if (at != pieceAt || n == ahead.size() || ahead[n].textEnd != end) {
                owns[i].push_back({{}, true}); // across a cut
                return false;
            }
            // The text's last bytes may leave it in another state than the
            // first: only the piece found where the text ends writes them.
            if (end == text.size() && ahead[n].differs && !found[i].atEnd) {
                owns[i].push_back({{}, true});
                return false;
            }
            cutsTaken = n + 1;
            const bool differs = std::any_of(
                ahead.begin(), ahead.begin() + std::ptrdiff_t(cutsTaken), [](const Cut& c) { return c.differs; });
            // An empty string leaves the converter's own bytes, which match when none of the cuts
            // taken differs.
            owns[i].push_back({differs ? std::string(bytes.substr(bytesAt, ahead[n].bytesEnd - bytesAt)) : ""});
            return true;
        });
        // When no piece was taken, the writer moves on by one line.
        if (cutsTaken == 0)
            end = endOfLine(text, at);
        reach(end);
        // Cuts that end by `end` are used up; the next one begins where the last of them ended.
        while (!ahead.empty() && ahead.front().textEnd <= end) {
            pieceAt = ahead.front().textEnd;
            bytesAt = ahead.front().bytesEnd;
            ahead.pop_front();
        }
        at = end;
    }

    // Those the writer finds; each with what to do once where that is always
    // the same.
    std::vector<Piece> kept;
    for (size_t i = 0; i < found.size(); ++i) {
        std::vector<Own>& own = owns[i];
        // A piece the writer always passes over needs no entry.
        if (std::all_of(own.begin(), own.end(), [](const Own& o) { return o.pass; }))
            continue;
        if (std::all_of(own.begin(), own.end(), [&](const Own& o) { return o == own.front(); }))
            own.resize(1);
        kept.push_back({found[i].text, std::move(own), found[i].atEnd});
    }
    if (kept.empty())
        return nullptr;
    return std::make_shared<const KeptLines>(std::move(kept));
}

std::shared_ptr<const KeptLines> KeptLines::whole(std::string_view bytes, std::string_view text)
{
    std::vector<Piece> one;
    // Only an exact match of the whole text finds it, since it is atEnd.
    one.push_back({std::string(text), {{std::string(bytes)}}, true});
    auto kept = std::make_shared<KeptLines>(std::move(one));
    kept->whole_ = true;
    return kept;
}

} // namespace tv
