#include "workspace/core/WorkspaceStart.h"

#include "platform/core/Text.h"
#include "platform/core/Thread.h"
#include "workspace/core/WorkspaceRows.h"

namespace tv {

PassStart startPass(
    AppState& app, const std::vector<std::string>& dictionaries, const std::vector<std::string>& filePaths)
{
    PassStart result;
    if (dictionaries.empty() || filePaths.empty())
        return result;
    if (app.isWorking || !app.dropItem.empty()) {
        result.waits = true;
        return result;
    }
    size_t appended = 0;
    // The pass is this workspace's from here on: a document that arrives
    // while the rows are walked (the walk yields) is queued for it, as for
    // any running pass, and starts none with these names.
    app.isWorking = true;
    try {
        // Names are the files' own bytes: "a.dict" and "A.dict" are two
        // dictionaries.
        for (const std::string& name : dictionaries) {
            app.dicChangeList.push_back(name);
            ++appended;
            yieldToOthers();
        }
        for (const std::string& path : filePaths) {
            const FolderItem item = resolveRowPath(path);
            if (item) {
                if (item.Directory())
                    app.openFolder(item);
                else if (app.fileFilter(item))
                    app.dropItem.push_back(item);
            }
            yieldToOthers();
        }
        // Once the program has begun to quit, no pass starts.
        if (!app.dropItem.empty() && !app.quitRequested) {
            app.startProof();
            result.started = true;
        }
    } catch (...) {
        // The start ends where it failed, silently.
    }
    if (!result.started) {
        app.isWorking = false;
        // Documents that arrived while the rows were walked were accepted.
        if (!app.dropItem.empty())
            app.startQueuedSoon();
        // Nothing consumes the list while no pass runs, so the names appended
        // here are still its tail.
        const size_t n = std::min(appended, app.dicChangeList.size());
        app.dicChangeList.erase(app.dicChangeList.end() - static_cast<std::ptrdiff_t>(n), app.dicChangeList.end());
        result.namesTakenBack = n;
    }
    return result;
}

std::string untitledTitle(int64_t number)
{
    return "新規ワークスペース " + Str(number);
}

std::string workspaceFileTitle(std::string_view displayName)
{
    return "ワークスペース \"" + std::string(displayName) + "\"";
}

int64_t untitledNumber(const std::vector<std::string>& listedTitles)
{
    int64_t n = 1;
    for (const std::string& title : listedTitles)
        if (textEquals(title, untitledTitle(n)))
            ++n;
    return n;
}

} // namespace tv
