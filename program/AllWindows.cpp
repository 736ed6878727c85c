/*
 * Registers the windows of each subsystem with the shell, one call per subsystem; the program
 * calls it once, before the event loop runs.
 */
#include "program/AllWindows.h"

#include "dictionary/ui/dicEdit.h"
#include "preferences/ui/prefWindow.h"
#include "proofing/ui/PassWindows.h"
#include "trial/ui/grepWizardWindow.h"
#include "workspace/ui/workSpace.h"

namespace tv {

void registerAllWindows()
{
    registerDictionaryEditor();
    registerWorkspaceWindow();
    registerPreferencesWindow();
    registerTrialPalette();
    registerPassWindows();
}

} // namespace tv
