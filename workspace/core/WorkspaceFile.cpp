/*
 * Reads and writes the workspace file format. serializeWorkspace builds the whole text and checks
 * each name and path as it goes; parseWorkspace reads text back without ever rejecting it.
 * readWorkspaceFile and writeWorkspaceFile wrap these two with checks on the file, a FileStamp of
 * exactly the bytes read or written, and the safe writer, which is given the type and creator
 * codes chosen by workspaceFileCodes or existingFileCodes. Each loop over entries calls
 * yieldToOthers once per entry.
 */
#include "workspace/core/WorkspaceFile.h"

#include "platform/core/Errors.h"
#include "platform/core/FileTypes.h"
#include "platform/core/Streams.h"
#include "platform/core/Text.h"
#include "platform/core/Thread.h"

#include <cerrno>

namespace tv {

const char* const kWorkspaceHeader = "Tesvora Workspace";

namespace {

std::vector<std::string> splitAt(std::string_view text, char separator)
{
    std::vector<std::string> fields;
    // An empty text gives no fields, while a trailing separator gives a final empty field:
    // "a\tb\t" gives "a", "b" and "".
    if (text.empty())
        return fields;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void requireStorable(std::string_view text)
{
    if (!isStorableText(text))
        throw RuntimeException("a workspace cannot store a text holding TAB, CR or LF: " + std::string(text));
}

int fieldNumber(const std::vector<std::string>& fields, size_t index)
{
    // A missing field reads as 0, so a header carrying only Left and Top leaves Width and Height
    // at 0.
    return index < fields.size() ? toInt32(Val(fields[index])) : 0;
}

} // namespace

std::string serializeWorkspace(
    const FrameBounds& frame, const std::vector<std::string>& dictionaries, const std::vector<WorkspaceRow>& files)
{
    // For example, a frame of 10, 20, 640 by 480 gives the header "Tesvora
    // Workspace,10,20,640,480" ended by CR.
    std::string out = std::string(kWorkspaceHeader) + "," + Str(frame.Left) + "," + Str(frame.Top) + ","
        + Str(frame.Width) + "," + Str(frame.Height) + "\r";
    for (const std::string& name : dictionaries) {
        // Checked before anything is appended; a throw drops the partly built text, so no bytes
        // come out.
        requireStorable(name);
        out += name;
        out += '\t';
        yieldToOthers();
    }
    out += '\r';
    for (const WorkspaceRow& row : files) {
        requireStorable(row.name);
        requireStorable(row.path);
        out += joinFileEntry(row.name, row.path);
        out += '\r';
        yieldToOthers();
    }
    return out;
}

WorkspaceContent parseWorkspace(std::string_view bytes)
{
    // A UTF-8 byte-order mark is skipped so that the header comparison sees the first field
    // itself.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    TextInputStream in{std::string(bytes), TextInputStream::LineEnds::Any};
    WorkspaceContent content;

    const std::vector<std::string> header = splitAt(in.ReadLine(), ',');
    if (!header.empty() && textEquals(header[0], kWorkspaceHeader)) {
        FrameBounds frame;
        frame.Left = fieldNumber(header, 1);
        frame.Top = fieldNumber(header, 2);
        frame.Width = fieldNumber(header, 3);
        frame.Height = fieldNumber(header, 4);
        content.frame = frame;
    }

    // Every name is followed by TAB, so the last field is the empty text
    // behind the final one and is never a name.
    const std::vector<std::string> names = splitAt(in.ReadLine(), '\t');
    // The field after the last TAB is dropped, so "a\tb" without a final TAB gives only "a", and
    // an empty line gives nothing.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        content.dictionaries.push_back(names[i]);
        yieldToOthers();
    }

    // Every line left until the end is a row, including empty lines, which give rows with empty
    // texts.
    while (!in.EOF_()) {
        FileEntry entry = splitFileEntry(in.ReadLine());
        content.files.push_back(rowFromEntry(std::move(entry.name), std::move(entry.path)));
        yieldToOthers();
    }
    return content;
}

WorkspaceContent readWorkspaceFile(const FolderItem& file)
{
    // A null or missing file raises ENOENT; for a null file the message names no path.
    if (!file || !file.Exists())
        throw IOException("the workspace file " + (file ? file.path() : std::string()) + " does not exist", ENOENT);
    if (file.Directory())
        throw IOException("the workspace " + file.path() + " is a folder", EISDIR);
    const std::string bytes = file.readAll();
    WorkspaceContent content = parseWorkspace(bytes);
    // The stamp is taken from the same bytes that were parsed, so it describes exactly what was
    // read.
    content.stamp = FileStamp::ofBytes(bytes);
    return content;
}

FileCodes workspaceFileCodes()
{
    return {FileTypes::pWork().MacType, FileTypes::pWork().MacCreator};
}

FileCodes existingFileCodes(const FolderItem& file)
{
    // A null, missing or folder target gives empty codes.
    if (!file || !file.Exists() || file.Directory())
        return {};
    // The codes stored on it: a type read off its first line is none.
    return {file.storedMacType(), file.MacCreator()};
}

FileStamp writeWorkspaceFile(const FolderItem& file, const FrameBounds& frame,
    const std::vector<std::string>& dictionaries, const std::vector<WorkspaceRow>& files, const FileCodes& codes)
{
    // A null target raises before any text is built.
    if (!file)
        throw NilObjectException("no workspace file to write");
    // Built before the writer is called, so an unstorable name raises before the file is touched.
    const std::string bytes = serializeWorkspace(frame, dictionaries, files);
    writeFileSafely(file, bytes, codes.type, codes.creator);
    // The stamp of the written bytes matches what a later read of the same file would give.
    return FileStamp::ofBytes(bytes);
}

} // namespace tv
