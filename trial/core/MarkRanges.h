#pragma once
// The marks of a text box as ranges of its document, in document order and
// apart, kept in step with the user's edits between runs as a selection
// would be, and cut into the pieces that each paragraph draws.

#include "proofing/core/DocumentPositions.h"

#include <cstdint>
#include <vector>

namespace tv {

using MarkRange = DocumentPositions::Range;

// The ranges after an edit that took `removed` positions from `position` on
// and put `added` in their place. Each end moves as a selection's does: one
// inside the removed text goes to `position`, one at or after it moves by
// what was added (text typed just after a mark joins it, text typed just
// before it does not). A range left empty goes.
void adjustForEdit(std::vector<MarkRange>& ranges, int64_t position, int64_t removed, int64_t added);

// The parts of the ranges inside [from, to) (a paragraph's text, its break
// not included), from `from` on, in order.
struct MarkPiece {
    int64_t start = 0;
    int64_t length = 0;
    bool operator==(const MarkPiece&) const = default;
};
std::vector<MarkPiece> piecesIn(const std::vector<MarkRange>& ranges, int64_t from, int64_t to);

} // namespace tv
