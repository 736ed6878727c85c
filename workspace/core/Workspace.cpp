/*
 * Implements the workspace commands over two list models, the workspace file and the title.
 * openFile reads the whole file before it touches anything, so a failed read only falls back to an
 * untitled workspace and a message. save writes first and only then adopts a newly chosen file as
 * the workspace's own. The add commands share addRow, which refuses a row that cannot be stored.
 * doProof passes the lists to startPass, and openFile calls it too for the automatic start.
 */
#include "workspace/core/Workspace.h"

#include "platform/core/FailureReason.h"
#include "platform/core/FileTypes.h"
#include "platform/core/Services.h"
#include "workspace/core/WorkspaceFile.h"

namespace tv {

std::string workspaceReadFailure(const FolderItem& file)
{
    // An invalid file gives empty quotes, so the message can still be built for a dialog's null
    // result.
    return "ワークスペース \"" + (file ? file.DisplayName() : std::string()) + "\" を読み込めませんでした。";
}

std::string workspaceSaveFailure(const FolderItem& file)
{
    return "ワークスペース \"" + (file ? file.DisplayName() : std::string()) + "\" を保存できませんでした。";
}

Workspace::Workspace(AppState& app)
    : app_(app), dicList_(WorkspaceListModel::Kind::Dictionaries), fileList_(WorkspaceListModel::Kind::Files),
      title_("新規ワークスペース")
{
}

void Workspace::openUntitled(const std::vector<std::string>& listedTitles)
{
    // With the item cleared, a later save sees an untitled workspace and asks for a file.
    workSpaceItem_ = {};
    fileStamp_ = {};
    title_ = untitledTitle(untitledNumber(listedTitles));
}

Workspace::Opened Workspace::openFile(const FolderItem& file, const std::vector<std::string>& listedTitles)
{
    Opened opened;
    WorkspaceContent content;
    // The content goes into a local first, so a throwing read leaves the file, stamp, title and
    // rows as they were.
    try {
        content = readWorkspaceFile(file);
    } catch (const std::exception& e) {
        opened.readFailed = true;
        // This resets the item and stamp, so no later save can write over the unread file without
        // asking.
        openUntitled(listedTitles);
        services().openInformativeMessageBox(workspaceReadFailure(file), failureReason(e), {});
        return opened;
    }
    workSpaceItem_ = file;
    fileStamp_ = content.stamp;
    title_ = workspaceFileTitle(file.DisplayName());
    opened.frame = content.frame;
    std::vector<WorkspaceRow> dictionaries;
    dictionaries.reserve(content.dictionaries.size());
    for (std::string& name : content.dictionaries)
        dictionaries.push_back(dictionaryRow(std::move(name)));
    dicList_.setRows(std::move(dictionaries));
    fileList_.setRows(std::move(content.files));
    // This runs after both lists are set, so the pass sees the rows just read.
    if (app_.isAutoWorkFrow)
        opened.start = doProof();
    return opened;
}

bool Workspace::save(const FrameBounds& frame)
{
    FolderItem target = workSpaceItem_;
    // Fixed before the dialog fills target, so it still means untitled when the codes and the
    // title are chosen below.
    const bool first = !target;
    if (first) {
        // Beside the program, not wherever the last dialog was (often the
        // dictionaries' folder, where a workspace would be taken for one).
        target = services().getSaveFolderItem(FileTypes::pWork().Name, title_, FolderItem::applicationFolder());
        // A null item means the dialog was cancelled: nothing changes and no message is shown.
        if (!target)
            return false;
    }
    try {
        // fileStamp_ changes only when the write returns. A first save gets the workspace codes; a
        // later one reads back the codes the target holds now.
        fileStamp_ = writeWorkspaceFile(target, frame, dicList_.names(), fileList_.rows(),
            first ? workspaceFileCodes() : existingFileCodes(target));
    } catch (const std::exception& e) {
        services().openInformativeMessageBox(workspaceSaveFailure(target), failureReason(e), {});
        return false;
    }
    // Adopted only after the write succeeded, so a failed first save leaves the workspace untitled
    // and the next save asks again.
    if (first) {
        workSpaceItem_ = target;
        title_ = workspaceFileTitle(target.DisplayName());
    }
    return true;
}

bool Workspace::addRow(WorkspaceListModel& list, WorkspaceRow row)
{
    if (!isStorableRow(row)) {
        // The name is reported when it holds the bad character, even if the path does too; the
        // path is reported only when the name is storable.
        reportUnstorable({isStorableText(row.name) ? row.path : row.name});
        return false;
    }
    list.appendRow(std::move(row));
    return true;
}

bool Workspace::addDicToList()
{
    const FolderItem item = services().getOpenFolderItem(FileTypes::pDict().Name, workspaceDictionaryFolder());
    // A cancel or a file of the wrong type returns false without a message.
    if (!item || !FileTypes::accepts(FileTypes::pDict().Name, item))
        return false;
    if (!isInDictionaryFolder(item)) {
        // A pass looks its dictionaries up by name in that folder alone.
        reportDictionariesOutside({item.path()});
        return false;
    }
    // Only the display name is kept, since a pass looks the dictionary up by name.
    return addRow(dicList_, dictionaryRow(item.DisplayName()));
}

bool Workspace::addFileToList()
{
    const FolderItem item = services().getOpenFolderItem(FileTypes::pAny().Name);
    // A file that fails the application's filter is refused without a message.
    if (!item || !app_.fileFilter(item))
        return false;
    return addRow(fileList_, fileRow(item));
}

bool Workspace::addFolderToList()
{
    const FolderItem item = services().selectFolder({});
    if (!item)
        return false;
    return addRow(fileList_, folderRow(item));
}

PassStart Workspace::doProof()
{
    return startPass(app_, dicList_.names(), fileList_.paths());
}

} // namespace tv
