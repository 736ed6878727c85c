#pragma once
// The common behaviour of the two document windows, the dictionary editor and
// the workspace: the modified mark, the close question before unsaved changes
// go, the save command, the tie to the document's file, the file's identity
// (one window per file, by whichever name it is reached) and what it held
// when last read or written (a save asks before it writes over another
// program's changes), and the frame that the document's header stores (the
// content area's, so that reopening puts the window where it was).

#include "app/core/AppState.h"
#include "platform/core/FileStamp.h"
#include "platform/core/FolderItem.h"
#include "platform/ui/Window.h"

#include <QRect>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

namespace tv {

class DocumentWindow : public Window {
    Q_OBJECT
public:
    using Window::Window;

    void setModified(bool modified);
    bool isModified();
    // Ties the window to its file; a nil file unties it.
    void tieToFile(const FolderItem& file);

    // A window without unsaved changes closes without asking; otherwise the
    // unsaved-changes question asks: "cancel" keeps it open, "save" closes it
    // only when the save went through, the empty answer closes it unsaved.
    bool Event_CancelClose() override;
    // The save command: the mark goes only with a save that went through.
    bool saveCommand();

    // The file the window shows; nil for none.
    virtual FolderItem documentFile() const = 0;
    // Whether the window is open on that file: the same file system object
    // (device and inode), whichever name or link led to it, or, for a file
    // that does not exist, the same path.
    bool showsFile(const FolderItem& file) const;

    // What the document's file held when the window last read or wrote it.
    void setFileStamp(const FileStamp& stamp) { fileStamp_ = stamp; }
    const FileStamp& fileStamp() const { return fileStamp_; }
    // Before a save writes over the file: true to go on. A file that another
    // program has changed since is overwritten only when the user says so
    // ("上書き"); the question names the document ("辞書 \"a.dict\"").
    bool mayWriteOver(const FolderItem& file, const std::string& documentName);

    // The content area's frame: the window's own area below the menu bar
    // it carries, which is what a document's header stores.
    FrameBounds contentFrame() const;
    // Places the content area by a stored frame, held to the screens with the
    // window manager's frame round it, at its size where that fits (centred
    // on the primary screen when it lies off every screen). A frame that is
    // degenerate (smaller than the content's minimum) shows the window at its
    // minimum size on the primary screen instead.
    void applyContentFrame(const FrameBounds& frame, QSize minimum);
    // The height of the menu bar above the content area (0 without one).
    int menuBarHeight() const;

protected:
    // Writes the document; true when it has been saved.
    virtual bool saveDocument() = 0;

private:
    FileStamp fileStamp_;
};

// The open window among these that shows the file (see showsFile), or none.
template <class W> W* openWindowShowing(const std::vector<std::shared_ptr<W>>& windows, const FolderItem& file)
{
    for (const std::shared_ptr<W>& w : windows)
        if (w && w->isOpen() && w->showsFile(file))
            return w.get();
    return nullptr;
}

// What the shell keeps of a dictionary editor: the dictionary's file name,
// empty once the editor has closed.
class DictionaryEditorWindow : public DocumentWindow {
    Q_OBJECT
public:
    using DocumentWindow::DocumentWindow;
    std::string editDic;
};

// What the shell keeps of a workspace: its file, nil while untitled.
class WorkspaceWindow : public DocumentWindow {
    Q_OBJECT
public:
    using DocumentWindow::DocumentWindow;
    FolderItem workSpaceItem;
    // At every refresh of the menus, whether in front or not: a pass may
    // have begun or ended. Neither waits nor yields.
    virtual void followPassState() {}
};

} // namespace tv
