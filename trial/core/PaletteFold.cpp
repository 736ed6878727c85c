/*
 * Derives the palette window's content height and minimum for a fold or unfold from the triangle's
 * current top, tracks that top through user resizes, and fits the fold's height and frame top into
 * the screen's free area.
 */
#include "trial/core/PaletteFold.h"

#include <algorithm>

namespace tv {

PaletteFold paletteFold(bool open, int triangleTop, int triangleHeight)
{
    if (open)
        return {triangleTop + kExpandedBelowTriangleTop, kExpandedMinimumHeight, true, false};
    return {triangleTop + triangleHeight, kCollapsedMinimumHeight, false, true};
}

int triangleTopAfterResize(int triangleTop, int oldHeight, int newHeight)
{
    return triangleTop + (newHeight - oldHeight);
}

FoldPlacement placeFold(const PaletteFold& fold, const QRect& frame, int height, const QRect& area, bool maximised)
{
    if (maximised)
        return {height, frame.top()};
    const int decoration = frame.height() - height;
    const int wanted = std::clamp(fold.height, fold.minimumHeight, kPaletteMaximumHeight);
    // Example: decoration 22, area height 700 and wanted 800 give min(800, 678) = 678; a fold
    // minimum above 678 would still win over the area.
    const int fitted = std::max(std::min(wanted, area.height() - decoration), fold.minimumHeight);
    int top = frame.top();
    const int areaEnd = area.top() + area.height();
    if (top + fitted + decoration > areaEnd)
        top = std::max(areaEnd - fitted - decoration, area.top());
    return {fitted, top};
}

} // namespace tv
