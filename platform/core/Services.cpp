/*
 * Holds the default behaviour of the Services seam, and blocking helpers built on its callback
 * calls. services() reaches the implementation installed through Installed. Until one is installed
 * it reaches a headless one, which prints messages to standard error, answers file dialogs as
 * cancelled and keeps the clipboard in a string. MsgBox and askQuestion open a box that reports
 * through a callback, then wait for that callback. On a worker they sleep on a Wakeup; elsewhere
 * they run a nested QEventLoop that the callback quits.
 */
#include "platform/core/Services.h"

#include "platform/core/Installed.h"
#include "platform/core/Thread.h"

#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tv {

Services::~Services() = default;

std::optional<int64_t> Services::gestalt(const std::string& selector)
{
    // Only "sysv" has a value; every other selector answers as a failed query.
    if (selector == "sysv")
        return 0x1000;
    return std::nullopt;
}

void Services::openInformativeMessageBox(
    const std::string& text, const std::string& informativeText, std::function<void()> closed)
{
    openMessageBox(informativeText.empty() ? text : text + "\n\n" + informativeText, std::move(closed));
}

void Services::openQuestionBox(
    const std::string&, const std::string&, const std::vector<std::string>&, std::function<void(int)> answered)
{
    // The answer is given before the call returns, so askQuestion finds it already set and never
    // waits.
    if (answered)
        answered(0);
}

namespace {

class HeadlessServices final : public Services {
public:
    void openMessageBox(const std::string& text, std::function<void()> closed) override
    {
        std::fprintf(stderr, "tesvora: %s\n", text.c_str());
        if (closed)
            closed();
    }
    void beep() override {}
    FolderItem getOpenFolderItem(const std::string&, const FolderItem&) override { return {}; }
    FolderItem selectFolder(const std::string&) override { return {}; }
    FolderItem getSaveFolderItem(const std::string&, const std::string&, const FolderItem&) override { return {}; }
    // The clipboard lives only in this object, so text set here is seen only through the same
    // object.
    bool clipboardHasText() override { return !clipboard_.empty(); }
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    void showURL(const std::string&) override {}

private:
    std::string clipboard_;
};

using InstalledServices = Installed<Services, HeadlessServices>;

} // namespace

Services& services()
{
    return InstalledServices::get();
}

void setServices(Services* s)
{
    InstalledServices::set(s);
}

void MsgBox(const std::string& text)
{
    MsgBox(text, std::string());
}

void MsgBox(const std::string& text, const std::string& informativeText)
{
    // The flag is shared with the callback and checked before waiting, because an implementation
    // may call `closed` before the open call returns (the headless one does); the wait is then
    // skipped.
    auto done = std::make_shared<bool>(false);
    if (onWorker()) {
        auto wakeup = std::make_shared<Wakeup>();
        services().openInformativeMessageBox(text, informativeText, [done, wakeup] {
            *done = true;
            wakeup->wake();
        });
        // The sleep can return after kLongestUserWait without a wake, so it repeats until the flag
        // is set.
        while (!*done)
            wakeup->sleep(kLongestUserWait);
        return;
    }
    QEventLoop loop;
    services().openInformativeMessageBox(text, informativeText, [done, &loop] {
        *done = true;
        loop.quit();
    });
    if (!*done)
        loop.exec();
}

int askQuestion(const std::string& text, const std::string& informativeText, const std::vector<std::string>& buttons)
{
    auto answer = std::make_shared<int>(-1);
    if (onWorker()) {
        auto wakeup = std::make_shared<Wakeup>();
        services().openQuestionBox(text, informativeText, buttons, [answer, wakeup](int chosen) {
            *answer = std::max(chosen, 0);
            wakeup->wake();
        });
        while (*answer < 0)
            wakeup->sleep(kLongestUserWait);
        return *answer;
    }
    QEventLoop loop;
    services().openQuestionBox(text, informativeText, buttons, [answer, &loop](int chosen) {
        *answer = std::max(chosen, 0);
        loop.quit();
    });
    // An answer given inside openQuestionBox has already set `answer`; loop.exec() would otherwise
    // wait for a quit that has already happened.
    if (*answer < 0)
        loop.exec();
    return *answer;
}

} // namespace tv
