#pragma once
// Ends what a test of the pass's windows left open: the candidate palette and
// the confirmation window, closed as when a pass ends.

#include "app/core/AppState.h"
#include "proofing/ui/grepWindow.h"
#include "proofing/ui/selectPallete.h"

#include <QCoreApplication>

namespace tv::test {

inline void closeConfirmationWindows(AppState& state)
{
    state.isWorking = false;
    if (selectPallete* p = selectPallete::openInstance())
        p->Close();
    if (grepWindow* g = grepWindow::openInstance())
        g->Close();
    // Their closing runs on the event loop.
    QCoreApplication::processEvents();
}

} // namespace tv::test
