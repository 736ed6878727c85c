#include "workspace/core/WorkspaceStart.h"

#include "platform/core/Text.h"
#include "platform/core/Thread.h"
#include "workspace/core/WorkspaceRows.h"

#include <set>

namespace tv {

PassStart startPass(
    AppState& app, const std::vector<std::string>& dictionaries, const std::vector<std::string>& filePaths)
{
    PassStart result;
    if (dictionaries.empty() || filePaths.empty())
        return result;
    size_t appended = 0;
    try {
        // A start clicked again while its names still wait would apply their
        // rules twice: names waiting before this start are not appended again.
        // Within the list every name goes in, a repeat too. Names are the
        // files' own bytes: "a.dict" and "A.dict" are two dictionaries.
        const std::set<std::string> waiting(app.dicChangeList.begin(), app.dicChangeList.end());
        for (const std::string& name : dictionaries) {
            if (!waiting.contains(name)) {
                app.dicChangeList.push_back(name);
                ++appended;
            }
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
        if (!app.isWorking && !app.dropItem.empty()) {
            app.startProof();
            result.started = true;
        }
    } catch (...) {
        // The start ends where it failed, silently.
    }
    if (!result.started && !app.isWorking) {
        // Nothing consumes the list while no pass runs, so the names appended
        // here are still its tail.
        const size_t n = std::min(appended, app.dicChangeList.size());
        app.dicChangeList.erase(app.dicChangeList.end() - static_cast<std::ptrdiff_t>(n), app.dicChangeList.end());
        result.namesTakenBack = n;
        appended -= n;
    }
    result.namesLeft = appended;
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
