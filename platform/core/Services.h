#pragma once
// The one seam for everything that asks a person or touches the desktop:
// message boxes, file dialogs, the clipboard, the beep, opening a web address
// and the system version. The window layer installs the Qt implementation;
// tests install one that answers from a script.

#include "platform/core/FolderItem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tv {

class Services {
public:
    virtual ~Services();

    // Opens a modal message box with an OK button and returns at once;
    // closed runs when the user has dismissed it.
    virtual void openMessageBox(const std::string& text, std::function<void()> closed) = 0;
    // The same with an informative text under the message, saying where or
    // why. By default the two texts go into one message.
    virtual void openInformativeMessageBox(
        const std::string& text, const std::string& informativeText, std::function<void()> closed);
    // Opens a modal question with a button for each answer and returns at
    // once; answered runs with the index of the button chosen. The first
    // button is the default, and the answer when the question goes away
    // otherwise (Esc, the window manager's close): the safe one. By default
    // the first answer is given at once.
    virtual void openQuestionBox(const std::string& text, const std::string& informativeText,
        const std::vector<std::string>& buttons, std::function<void(int)> answered);
    virtual void beep() = 0;
    // The session is ending: every message box and question still open goes
    // away as if closed otherwise (a question with its first answer), so
    // that nothing waits for a person any longer. By default there are none.
    virtual void dismissMessageBoxes() {}

    // File dialogs; nil when cancelled. typeName is a declared document type's
    // name ("special/any" offers every file). The save dialog's defaultName
    // is the name it proposes, or an absolute path: the dialog then opens in
    // that folder and proposes the last part. The open dialog opens in
    // initialFolder; with no folder given, where the last file dialog was.
    virtual FolderItem getOpenFolderItem(const std::string& typeName, const FolderItem& initialFolder = {}) = 0;
    virtual FolderItem selectFolder(const std::string& prompt) = 0;
    // The save dialog proposes defaultName (a path names the folder too) and
    // opens in initialFolder; with no folder given, where the last file
    // dialog was.
    virtual FolderItem getSaveFolderItem(
        const std::string& typeName, const std::string& defaultName, const FolderItem& initialFolder = {})
        = 0;

    // Clipboard text (UTF-8). hasText tells whether the clipboard holds text.
    virtual bool clipboardHasText() = 0;
    virtual std::string clipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;

    virtual void showURL(const std::string& url) = 0;

    // System.Gestalt: the value of a selector, nullopt when the query fails.
    // "sysv" answers 0x1000 or more on this system.
    virtual std::optional<int64_t> gestalt(const std::string& selector);
};

Services& services();
// Installs the implementation (not owned); nullptr brings back the default
// that served before any was installed, which answers every question as
// cancelled and writes messages to standard error.
void setServices(Services* s);

// MsgBox: shows the message and returns once it is dismissed. On a worker it
// waits by letting the event loop run, never in a nested loop on its stack.
void MsgBox(const std::string& text);
// The same with an informative text under the message.
void MsgBox(const std::string& text, const std::string& informativeText);
// Asks the question and returns the index of the button chosen, waiting as
// MsgBox does.
int askQuestion(const std::string& text, const std::string& informativeText, const std::vector<std::string>& buttons);

} // namespace tv
