/*
 * Keeps a stored window frame reachable on the current screens. holdToScreens gathers the screens'
 * available areas and the window manager's frame margins. holdToAreas grows the frame by those
 * margins, picks the area it overlaps most through areaUnder and overlap, and clamps each axis
 * with holdSide before taking the margins off again. Sums run in 64 bits, and only the final
 * values are narrowed by toInt.
 */
#include "platform/ui/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tv {

namespace {

// The overlap of a frame and an area, as an area in 64-bit (0 when none).
int64_t overlap(const QRect& area, const StoredFrame& f)
{
    // A negative stored width or height counts as zero, so such a frame overlaps nothing; with
    // area 0..1920 and a frame at 1800 of width 400, the overlap is 120 across.
    const int64_t left = std::max<int64_t>(area.left(), f.left);
    const int64_t top = std::max<int64_t>(area.top(), f.top);
    const int64_t right
        = std::min<int64_t>(int64_t(area.left()) + area.width(), f.left + std::max<int64_t>(f.width, 0));
    const int64_t bottom
        = std::min<int64_t>(int64_t(area.top()) + area.height(), f.top + std::max<int64_t>(f.height, 0));
    if (right <= left || bottom <= top)
        return 0;
    return (right - left) * (bottom - top);
}

// One side of the frame: its size and place within [start, start + span).
void holdSide(int64_t& place, int64_t& size, int64_t start, int64_t span, int64_t least)
{
    // With start 0, span 1920 and least 300, a size of 2147483647 becomes 1920 and the place is
    // clamped to 0..0; with least 2500 the size stays 2500 and the place is start, so the frame
    // hangs past the far edge.
    size = std::max(size, least);
    if (size > span)
        size = std::max(span, least);
    place = std::clamp(place, start, std::max(start, start + span - size));
}

int toInt(int64_t v)
{
    // Bounds the value to ±16777216 so that the narrowing cast cannot wrap, whatever held value
    // reaches it.
    return int(std::clamp<int64_t>(v, -(int64_t(1) << 24), int64_t(1) << 24));
}

} // namespace

std::vector<QRect> screenAreas()
{
    std::vector<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.push_back(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            areas.push_back(screen->availableGeometry());
    return areas;
}

int areaUnder(const std::vector<QRect>& areas, const StoredFrame& frame)
{
    int best = -1;
    int64_t most = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
        const int64_t o = overlap(areas[i], frame);
        // Strictly greater: on a tie the earlier area wins, which favours the primary screen when
        // the list comes from screenAreas.
        if (o > most) {
            most = o;
            best = int(i);
        }
    }
    return best;
}

QRect holdToAreas(const std::vector<QRect>& areas, const StoredFrame& frame, QSize minimum, const QMargins& decoration)
{
    const QMargins d(std::max(decoration.left(), 0), std::max(decoration.top(), 0), std::max(decoration.right(), 0),
        std::max(decoration.bottom(), 0));
    const int64_t across = int64_t(d.left()) + d.right();
    const int64_t down = int64_t(d.top()) + d.bottom();
    // The window with its decoration, held as one.
    StoredFrame f{frame.left - d.left(), frame.top - d.top(), frame.width + across, frame.height + down};
    const int64_t leastWidth = std::max(minimum.width(), 1) + across;
    const int64_t leastHeight = std::max(minimum.height(), 1) + down;
    if (areas.empty()) {
        f.width = std::clamp<int64_t>(f.width, leastWidth, std::max<int64_t>(leastWidth, 4096));
        f.height = std::clamp<int64_t>(f.height, leastHeight, std::max<int64_t>(leastHeight, 4096));
        return QRect(d.left(), d.top(), toInt(f.width - across), toInt(f.height - down));
    }
    const int index = areaUnder(areas, f);
    // With index -1 the first area is used; areas is non-empty here.
    const QRect& area = areas[size_t(std::max(index, 0))];
    if (index < 0) {
        // On no screen: its size kept as far as the screen allows, centred.
        holdSide(f.left, f.width, area.left(), area.width(), leastWidth);
        holdSide(f.top, f.height, area.top(), area.height(), leastHeight);
        // Centring comes after holdSide; when the area is narrower than the minimum the offset is
        // 0, so the frame starts at the area's left edge.
        f.left = area.left() + std::max<int64_t>(0, (int64_t(area.width()) - f.width) / 2);
        f.top = area.top() + std::max<int64_t>(0, (int64_t(area.height()) - f.height) / 2);
    } else {
        holdSide(f.left, f.width, area.left(), area.width(), leastWidth);
        holdSide(f.top, f.height, area.top(), area.height(), leastHeight);
    }
    // The margins come off again: a 30-pixel title bar and a frame at the area's top edge give
    // f.top of -30, held to 0, so the content's top is 30.
    return QRect(toInt(f.left + d.left()), toInt(f.top + d.top()), toInt(f.width - across), toInt(f.height - down));
}

QMargins knownDecoration()
{
    // The window manager frames the program's windows alike; a window it has
    // framed tells how. Menus, tips and windows without a frame tell nothing.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || w->type() != Qt::Window || (w->flags() & Qt::FramelessWindowHint))
            continue;
        const QMargins m = w->frameMargins();
        if (!m.isNull())
            return m;
    }
    return {};
}

QRect holdToScreens(const StoredFrame& frame, QSize minimum)
{
    return holdToAreas(screenAreas(), frame, minimum, knownDecoration());
}

} // namespace tv
