/*
 * Reads and writes dictionary files between the disk and the format layer. The readers check the
 * item, take all of its bytes, let a judge pick the encoding and pass both to parseDictionary,
 * then stamp the result with those same bytes. The writers serialize the rules and hand them to
 * writeFileSafely; saveDictionaryFile first makes a missing parent folder and turns a raised
 * RuntimeException into a reason string.
 */
#include "dictionary/core/DictionaryFile.h"

#include "encoding/core/JudgedText.h"
#include "platform/core/Errors.h"
#include "platform/core/FailureReason.h"

#include <cerrno>

namespace tv {

std::string readDictionaryBytes(const FolderItem& file)
{
    if (!file.Exists())
        throw IOException("the dictionary file " + file.path() + " does not exist", ENOENT);
    if (file.Directory())
        throw IOException("the dictionary " + file.path() + " is a folder", EISDIR);
    return file.readAll();
}

EditorDictionary readDictionaryFile(const FolderItem& file, const EncodingJudge& judge)
{
    // A missing file is answered here, before readDictionaryBytes, so an absent dictionary reads
    // as empty instead of raising ENOENT.
    if (!file || !file.Exists()) {
        EditorDictionary none;
        none.stamp = FileStamp::absent();
        return none;
    }
    const std::string bytes = readDictionaryBytes(file);
    // The judge, the parser and the stamp all see the same bytes, so the stamp describes exactly
    // what the rules came from.
    EditorDictionary read = parseDictionary(bytes, judge(bytes));
    read.stamp = FileStamp::ofBytes(bytes);
    return read;
}

EditorDictionary readDictionaryFile(const FolderItem& file)
{
    // The detector lives only for this call; the lambda captures it by reference and is used only
    // inside the nested call.
    const detectKanji detector;
    return readDictionaryFile(file, [&](std::string_view bytes) { return judgeTextEncoding(detector, bytes); });
}

namespace {

void writeDictionaryBytes(const FolderItem& file, std::string_view bytes)
{
    // A file system without extended attributes keeps no codes; the
    // dictionary is then known by its header.
    writeFileSafely(file, bytes, "dict", "Tv9x");
}

} // namespace

bool writeDictionaryFile(const FolderItem& file, const DictionaryFrame& frame, const std::vector<DictionaryRule>& rules)
{
    if (!file)
        return false;
    writeDictionaryBytes(file, serializeDictionary(frame, rules));
    return true;
}

DictionarySaveResult saveDictionaryFile(
    const FolderItem& file, const DictionaryFrame& frame, const std::vector<DictionaryRule>& rules)
{
    DictionarySaveResult result;
    if (!file) {
        result.error = "この名前のファイルは作れません。";
        return result;
    }
    try {
        const FolderItem folder = file.Parent();
        // Only one level is created: the parent folder is made when its own parent exists as a
        // folder; a deeper missing path is left to fail in the write.
        if (folder && !folder.Exists() && folder.Parent() && folder.Parent().Directory())
            folder.CreateAsFolder();
        const std::string bytes = serializeDictionary(frame, rules);
        writeDictionaryBytes(file, bytes);
        result.saved = true;
        // The stamp is set only after the write returned, from the bytes that were written.
        result.stamp = FileStamp::ofBytes(bytes);
    } catch (const RuntimeException& e) {
        result.error = failureReason(e);
    }
    return result;
}

} // namespace tv
