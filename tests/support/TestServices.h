#pragma once
// A seam for tests: records every message, beep and URL, and answers dialogs
// from queues that the test fills.

#include "platform/core/Services.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv::test {

class TestServices : public Services {
public:
    TestServices() { setServices(this); }
    ~TestServices() override { setServices(nullptr); }

    // Messages shown so far, and beside each its informative text (empty for
    // none).
    std::vector<std::string> messages;
    std::vector<std::string> informativeTexts;
    int beeps = 0;
    std::vector<std::string> urls;
    // When false, message boxes stay open until closeMessage() is called.
    bool closeMessagesAtOnce = true;
    std::deque<FolderItem> openAnswers, folderAnswers, saveAnswers;
    // The folder each open dialog was to open in (empty: none given).
    std::vector<std::string> openFolders;
    // What each save dialog was asked with: the type's name and the
    // proposed name (or path).
    std::vector<std::pair<std::string, std::string>> saveRequests;
    // The folder each save dialog was asked to open in (empty for none).
    std::vector<std::string> saveFolders;
    std::optional<int64_t> systemVersion = 0x1000;
    std::optional<std::string> clipboard;
    // Questions asked so far, each with its informative text and its buttons;
    // the answers given, in turn (the first button's, 0, once none is left).
    std::vector<std::string> questions;
    std::vector<std::string> questionTexts;
    std::vector<std::vector<std::string>> questionButtons;
    std::deque<int> questionAnswers;

    void openMessageBox(const std::string& text, std::function<void()> closed) override
    {
        openInformativeMessageBox(text, std::string(), std::move(closed));
    }
    void openInformativeMessageBox(
        const std::string& text, const std::string& informativeText, std::function<void()> closed) override
    {
        messages.push_back(text);
        informativeTexts.push_back(informativeText);
        if (closeMessagesAtOnce) {
            if (closed)
                closed();
        } else {
            pending_.push_back(std::move(closed));
        }
    }
    // Dismisses the oldest open message box; false when none is open.
    bool closeMessage()
    {
        if (pending_.empty())
            return false;
        auto closed = std::move(pending_.front());
        pending_.pop_front();
        if (closed)
            closed();
        return true;
    }
    void openQuestionBox(const std::string& text, const std::string& informativeText,
        const std::vector<std::string>& buttons, std::function<void(int)> answered) override
    {
        questions.push_back(text);
        questionTexts.push_back(informativeText);
        questionButtons.push_back(buttons);
        int answer = 0;
        if (!questionAnswers.empty()) {
            answer = questionAnswers.front();
            questionAnswers.pop_front();
        }
        if (answered)
            answered(answer);
    }
    void beep() override { ++beeps; }
    void dismissMessageBoxes() override
    {
        while (closeMessage()) {}
    }
    FolderItem getOpenFolderItem(const std::string&, const FolderItem& initialFolder) override
    {
        openFolders.push_back(initialFolder ? initialFolder.path() : std::string());
        return take(openAnswers);
    }
    FolderItem selectFolder(const std::string&) override { return take(folderAnswers); }
    FolderItem getSaveFolderItem(
        const std::string& typeName, const std::string& defaultName, const FolderItem& initialFolder) override
    {
        saveRequests.emplace_back(typeName, defaultName);
        saveFolders.push_back(initialFolder ? initialFolder.path() : std::string());
        return take(saveAnswers);
    }
    bool clipboardHasText() override { return clipboard.has_value(); }
    std::string clipboardText() override { return clipboard.value_or(std::string()); }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    void showURL(const std::string& url) override { urls.push_back(url); }
    std::optional<int64_t> gestalt(const std::string& selector) override
    {
        if (selector == "sysv")
            return systemVersion;
        return std::nullopt;
    }

private:
    static FolderItem take(std::deque<FolderItem>& q)
    {
        if (q.empty())
            return {};
        FolderItem f = q.front();
        q.pop_front();
        return f;
    }
    std::deque<std::function<void()>> pending_;
};

} // namespace tv::test
