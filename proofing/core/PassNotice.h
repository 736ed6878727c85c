#pragma once
// The result notice of a pass: whether the user hears of the outcome, and
// how, as the notice settings ask.

#include <optional>
#include <string>

namespace tv {

class AppState;

// How a pass ended: it went through, the user cancelled it, or a failure
// (a message already told which) ended it.
enum class PassEnding { Completed, Cancelled, Failed };

struct ResultNotice {
    enum class Kind { None, Beep, Sheet };
    Kind kind = Kind::None;
    std::string message;
    // The detail line; none leaves the sheet's line as it is.
    std::optional<std::string> summary;
};

// From App.prefAlarmType, App.prefAlarmFile, App.prefAlarmChange,
// App.isClip and App.isFastProof, and the pass's outcome. replacements
// counts only those kept: in a text saved, or in the clipboard written back.
// unsaved counts the changed files that could not be saved (no place to save
// them, or their save failed): the notice then says that their work is lost
// instead of that nothing was found. A pass that did not go through is
// reported as such, whatever the two filters say (they choose among the
// outcomes of passes that went through), in the kind of notice the settings
// ask for, with the files saved before its end and the notProofread queued
// files it left.
ResultNotice resultNotice(const AppState& app, bool manyFiles, bool changed, int files, int saved, int replacements,
    int unsaved = 0, PassEnding ending = PassEnding::Completed, int notProofread = 0);

} // namespace tv
