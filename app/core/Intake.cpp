// The input filter, the folder walk and the start step shared by every
// starter of a pass.

#include "app/core/AppState.h"

#include "platform/core/Dispatch.h"
#include "platform/core/Text.h"
#include "platform/core/Thread.h"

#include <QCoreApplication>
#include <QTimer>

#include <set>
#include <sys/stat.h>
#include <utility>

namespace tv {

namespace {

AppState::PassStarter& passStarter()
{
    static AppState::PassStarter starter;
    return starter;
}

using FolderKey = std::pair<dev_t, ino_t>;

void walk(AppState& app, const FolderItem& folder, std::set<FolderKey>& entered)
{
    try {
        struct stat st;
        if (::stat(folder.path().c_str(), &st) != 0)
            return;
        if (!entered.insert({st.st_dev, st.st_ino}).second)
            return;
        // One listing per folder: outputs that a running pass saves into this
        // folder meanwhile are not taken up again.
        std::vector<FolderItem> children = folder.children();
        for (const FolderItem& child : children) {
            if (child.Directory())
                walk(app, child, entered);
            else if (app.fileFilter(child))
                app.dropItem.push_back(child);
            yieldToOthers();
        }
    } catch (...) {
        // This folder's walk ends here; the enclosing one goes on.
    }
}

} // namespace

bool AppState::fileFilter(const FolderItem& item)
{
    try {
        // Only regular files are input: a pipe would hang the pass and a
        // device would be read without end. A file that is gone may still be
        // queued; the pass then reports that it cannot be read.
        struct stat st;
        if (::stat(item.path().c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return false;
        // The name first: a file it takes is not opened for its type, which
        // a folder of many files would pay for each one.
        if (!prefFileExtension.empty()) {
            const std::string name = item.DisplayName();
            for (std::string_view field : splitFieldsB(prefFileExtension, ',')) {
                std::string extension;
                extension.reserve(field.size() + 1);
                extension += '.';
                extension += field;
                if (textEquals(Right(name, Len(extension)), extension))
                    return true;
            }
        }
        if (!prefFileType.empty()) {
            const std::string type = item.MacType();
            // The list is split once: a field looked up by its number would
            // read the list again from its start each time.
            for (std::string_view field : splitFieldsB(prefFileType, ','))
                if (textEquals(type, field))
                    return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

void AppState::openFolder(const FolderItem& folder)
{
    std::set<FolderKey> entered;
    walk(*this, folder, entered);
}

void AppState::setPassStarter(PassStarter starter)
{
    passStarter() = std::move(starter);
}

void AppState::startProof()
{
    isWorking = true;
    if (passStarter())
        passStarter()(*this);
}

void AppState::startQueuedSoon()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive = std::weak_ptr<int>(lifetime_)] {
        guarded([&] {
            if (!alive.expired() && passStarter() && !isWorking && !quitRequested && !dropItem.empty())
                startProof();
        });
    });
}

} // namespace tv
