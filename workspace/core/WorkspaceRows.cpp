/*
 * Turns stored and dropped entries into rows, and turns each row's path back into an existing item
 * for its picture. It checks the texts a workspace file can hold and builds and shows the messages
 * for what was refused. It also decides whether a dictionary file is the one a pass finds by name
 * in the folder "Dictionary". Messages go out through services(); nothing here keeps state.
 */
#include "workspace/core/WorkspaceRows.h"

#include "platform/core/Services.h"

#include <utility>

namespace tv {

FolderItem resolveRowPath(std::string_view path)
{
    // fromPath gives nil for an empty or relative path, so such a row never
    // stands for the application's own folder.
    FolderItem item = FolderItem::fromPath(std::string(path));
    // A path that resolves but names nothing any more also gives nil, so a row whose file was
    // removed gets RowPicture::None.
    if (!item || !item.Exists())
        return {};
    return item;
}

RowPicture pictureForPath(std::string_view path)
{
    FolderItem item = resolveRowPath(path);
    if (!item)
        return RowPicture::None;
    return item.Directory() ? RowPicture::Folder : RowPicture::File;
}

WorkspaceRow dictionaryRow(std::string name)
{
    return {std::move(name), {}, RowPicture::Dictionary};
}

WorkspaceRow fileRow(const FolderItem& file)
{
    return {file.DisplayName(), file.AbsolutePath(), RowPicture::File};
}

WorkspaceRow folderRow(const FolderItem& folder)
{
    return {folder.DisplayName(), folder.AbsolutePath(), RowPicture::Folder};
}

WorkspaceRow rowFromEntry(std::string name, std::string path)
{
    // The picture is taken before path is moved into the row; read after the move, it would come
    // from an emptied string.
    RowPicture picture = pictureForPath(path);
    return {std::move(name), std::move(path), picture};
}

FileEntry splitFileEntry(std::string_view entry)
{
    FileEntry e;
    // For "a\tb\tc" the name is "a" and the path is "b"; for "a" the path stays empty; for "a\t"
    // it is empty too. The length next - tab - 1 stops the path before the second TAB.
    const size_t tab = entry.find('\t');
    e.name = std::string(entry.substr(0, tab));
    if (tab != std::string_view::npos) {
        const size_t next = entry.find('\t', tab + 1);
        e.path = std::string(
            entry.substr(tab + 1, next == std::string_view::npos ? std::string_view::npos : next - tab - 1));
    }
    return e;
}

std::string joinFileEntry(std::string_view name, std::string_view path)
{
    // Nothing is checked here. The entry splits back into the same two parts only when the name
    // holds no TAB and the path holds none.
    std::string out(name);
    out += '\t';
    out += path;
    return out;
}

bool isStorableText(std::string_view text)
{
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

bool isStorableRow(const WorkspaceRow& row)
{
    return isStorableText(row.name) && isStorableText(row.path);
}

namespace {

// The text as a message can show it: its breaks and tabs as blanks.
std::string shown(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

} // namespace

std::string unstorableMessage(const std::vector<std::string>& refused)
{
    std::string message = "名前かパスにタブか改行を含む項目は、ワークスペースに保存できないため追加しませんでした。";
    // The first refused item follows "：" and each later one follows "、". An empty list leaves only
    // the sentence.
    for (size_t i = 0; i < refused.size(); ++i)
        message += (i == 0 ? "：" : "、") + shown(refused[i]);
    return message;
}

void reportUnstorable(const std::vector<std::string>& refused)
{
    if (!refused.empty())
        services().openMessageBox(unstorableMessage(refused), {});
}

FolderItem workspaceDictionaryFolder()
{
    const FolderItem application = FolderItem::applicationFolder();
    return application ? application.Child("Dictionary") : FolderItem();
}

bool isInDictionaryFolder(const FolderItem& dictionary)
{
    const FolderItem folder = workspaceDictionaryFolder();
    if (!folder || !dictionary)
        return false;
    // The lookup is by display name, so a file of the same name kept elsewhere fails sameFileAs
    // and counts as outside.
    const FolderItem byName = folder.Child(dictionary.DisplayName());
    return byName && byName.sameFileAs(dictionary);
}

void reportDictionariesOutside(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    std::string where = "ワークスペースの校正には、フォルダ \"Dictionary\" にある辞書だけを使えます。";
    for (const std::string& path : paths)
        where += "\n" + shown(path);
    // The heading is chosen by count: the singular form for one path, the plural for two or more.
    services().openInformativeMessageBox(paths.size() == 1 ? "この辞書はワークスペースに追加できません。"
                                                           : "これらの辞書はワークスペースに追加できません。",
        where, {});
}

} // namespace tv
