#pragma once
// Handing a workspace to a pass, and the titles of workspace windows.

#include "app/core/AppState.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

struct PassStart {
    // A new pass was started.
    bool started = false;
    // A pass ran, or files others queued were about to start one: nothing
    // was queued, and the start is to be made again once that pass has
    // ended, in a pass of its own.
    bool waits = false;
    // Names appended and taken back off again because no row gave a file
    // and nothing started.
    size_t namesTakenBack = 0;
};

// A workspace's pass start. Nothing happens when either list is empty.
// While a pass runs, or files that others queued wait for one, the start
// waits (see PassStart::waits), so that this workspace's dictionaries are
// never applied to other files and its files never go with other
// dictionaries. Otherwise each dictionary name is appended to
// App.dicChangeList, a repeat too; each file row's path is looked up (a row
// naming nothing, or naming it by an empty or relative path, is skipped), a
// folder walked into App.dropItem, a file queued when the input filter
// accepts it; and when the queue then holds files a pass starts with these
// names. When none starts, exactly the names appended here come off the tail
// of the list again. The loops yield once per row. An exception ends the
// start where it arose, silently, with the same rule for the names.
PassStart startPass(
    AppState& app, const std::vector<std::string>& dictionaries, const std::vector<std::string>& filePaths);

// The title of an untitled workspace window: "新規ワークスペース " and its
// number; and of a workspace with a file: "ワークスペース " and the file's
// display name between two double quotation marks.
std::string untitledTitle(int64_t number);
std::string workspaceFileTitle(std::string_view displayName);

// The number a new untitled workspace gets: starting at 1, one walk over the
// titles of the workspace windows opened so far (closed ones too), in their
// order, adding 1 at each title equal to the untitled title of the number
// reached. A single walk, not a search for the lowest free number: titles
// numbered 2 and then 1 give 2.
int64_t untitledNumber(const std::vector<std::string>& listedTitles);

} // namespace tv
