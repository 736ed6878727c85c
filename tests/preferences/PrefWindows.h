#pragma once
// Shared by the preferences window's tests.

#include "platform/ui/Window.h"
#include "preferences/ui/prefWindow.h"

namespace tv::test {

// The preferences window opened last of those still open, or none.
inline prefWindow* newestPrefWindow()
{
    prefWindow* w = nullptr;
    for (Window* each : Window::all())
        if (each->className() == "prefWindow" && each->isOpen())
            w = static_cast<prefWindow*>(each);
    return w;
}

} // namespace tv::test
