#pragma once
// A window's frame as a workspace keeps it.

#include "app/core/AppState.h"

namespace tv::test {

inline FrameBounds frame(int left, int top, int width, int height)
{
    return FrameBounds{left, top, width, height};
}

} // namespace tv::test
