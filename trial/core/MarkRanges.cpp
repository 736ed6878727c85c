#include "trial/core/MarkRanges.h"

#include <algorithm>

namespace tv {

namespace {

// Where a range's end goes: the removal takes one inside the removed text
// to `position`, then the insertion moves every end at or after `position`.
int64_t moved(int64_t at, int64_t position, int64_t removed, int64_t added)
{
    if (at < position)
        return at;
    if (at < position + removed)
        return position + added;
    return at - removed + added;
}

} // namespace

void adjustForEdit(std::vector<MarkRange>& ranges, int64_t position, int64_t removed, int64_t added)
{
    // Nothing before the edit moves.
    auto first = std::lower_bound(
        ranges.begin(), ranges.end(), position, [](const MarkRange& r, int64_t at) { return r.end < at; });
    for (auto r = first; r != ranges.end(); ++r) {
        r->start = moved(r->start, position, removed, added);
        r->end = moved(r->end, position, removed, added);
    }
    ranges.erase(
        std::remove_if(first, ranges.end(), [](const MarkRange& r) { return r.end <= r.start; }), ranges.end());
}

std::vector<MarkPiece> piecesIn(const std::vector<MarkRange>& ranges, int64_t from, int64_t to)
{
    std::vector<MarkPiece> pieces;
    auto r = std::upper_bound(
        ranges.begin(), ranges.end(), from, [](int64_t at, const MarkRange& m) { return at < m.end; });
    for (; r != ranges.end() && r->start < to; ++r) {
        const int64_t start = std::max(r->start, from);
        const int64_t end = std::min(r->end, to);
        if (end > start)
            pieces.push_back({start - from, end - start});
    }
    return pieces;
}

} // namespace tv
