#pragma once
// The palette's height as its guide group folds away and back. The window
// ends at the disclosure triangle's bottom edge when collapsed and 172 pixels
// below the triangle's top when expanded; each state has its own minimum.
// The triangle keeps its distance to the bottom edge while the user resizes,
// so its top is read when the state changes, never taken from the layout.

#include <QRect>

namespace tv {

inline constexpr int kPaletteWidth = 778;
inline constexpr int kPaletteDesignHeight = 498;
inline constexpr int kPaletteMaximumHeight = 32000;
inline constexpr int kTriangleDesignTop = 324;
inline constexpr int kTriangleHeight = 18;
inline constexpr int kExpandedBelowTriangleTop = 172;
inline constexpr int kCollapsedMinimumHeight = 300;
inline constexpr int kExpandedMinimumHeight = 452;

struct PaletteFold {
    int height = 0;
    int minimumHeight = 0;
    bool groupShown = false;
    // A window is held at its minimum: when the minimum goes down it must be
    // set before the height (a fold would stop at the expanded minimum),
    // when it goes up after it (so that the window grows in one step).
    bool minimumFirst = false;
    bool operator==(const PaletteFold&) const = default;
};

// The height, minimum and group for the triangle's new state, from the
// triangle's top at that moment.
PaletteFold paletteFold(bool open, int triangleTop, int triangleHeight = kTriangleHeight);

// The triangle's top after the user has resized the window from one height
// to another (it keeps its distance to the bottom edge).
int triangleTopAfterResize(int triangleTop, int oldHeight, int newHeight);

// Where a fold leaves the window on its screen. The window keeps to the
// screen's free area: it moves up as far as its frame must to end above the
// area's bottom, and it grows no taller than the area holds (nor shorter than
// the fold's minimum); a maximised window keeps its height. Where the window
// does not get the height the fold asked for, the controls follow its bottom
// edge by the difference, as in a resize by the user, so that the group (or,
// folding, the triangle) ends at the bottom edge as the fold meant.
struct FoldPlacement {
    int height = 0;   // of the window's content
    int frameTop = 0; // the top of its frame, on the screen
    bool operator==(const FoldPlacement&) const = default;
};
// `frame` is the window's frame now and `height` its content's height, so
// that the frame adds frame.height() - height; `area` is the screen's free
// area.
FoldPlacement placeFold(const PaletteFold& fold, const QRect& frame, int height, const QRect& area, bool maximised);

} // namespace tv
