/*
 * Declares the Qt Widgets implementation of the Services interface: message and question boxes
 * that answer through callbacks, open, save and folder dialogs that return a FolderItem, the
 * system beep, plain-text clipboard access and opening a URL through the desktop.
 */
#pragma once
// The seam's implementation on Qt Widgets.

#include "platform/core/Services.h"

namespace tv {

class QtServices final : public Services {
public:
    void openMessageBox(const std::string& text, std::function<void()> closed) override;
    void openInformativeMessageBox(
        const std::string& text, const std::string& informativeText, std::function<void()> closed) override;
    void openQuestionBox(const std::string& text, const std::string& informativeText,
        const std::vector<std::string>& buttons, std::function<void(int)> answered) override;
    void beep() override;
    // Rejects every box still open and visible, so each one's callback runs; a question box then
    // answers with index 0.
    void dismissMessageBoxes() override;
    // This default applies only to calls made through QtServices itself; a call through a Services
    // reference takes the base declaration's default.
    FolderItem getOpenFolderItem(const std::string& typeName, const FolderItem& initialFolder = {}) override;
    FolderItem selectFolder(const std::string& prompt) override;
    FolderItem getSaveFolderItem(
        const std::string& typeName, const std::string& defaultName, const FolderItem& initialFolder) override;
    bool clipboardHasText() override;
    std::string clipboardText() override;
    void setClipboardText(const std::string& text) override;
    void showURL(const std::string& url) override;
};

} // namespace tv
