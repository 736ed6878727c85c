#pragma once
// Reading and writing dictionary files in the folder "Dictionary".

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/core/DictionaryFormat.h"
#include "encoding/core/TextEncoding.h"
#include "platform/core/FolderItem.h"

namespace tv {

// The encoding detector as the readers use it: the encoding judged for a
// file's whole content, as every text the program reads is judged
// (judgeTextEncoding).
using EncodingJudge = std::function<TextEncodingRef(std::string_view fileBytes)>;

// The whole content of a dictionary file. Raises IOException when the item
// is missing, is a folder or cannot be read.
std::string readDictionaryBytes(const FolderItem& file);

// The editor's reader, with the file's stamp. A nil item or a file that does
// not exist reads as an empty dictionary without a frame, stamped absent. Raises IOException for a file that exists
// but cannot be read, EncodingException for a UTF-16 file that does not
// decode (a line that does not decode in any other encoding is kept as its
// bytes, see parseDictionary).
EditorDictionary readDictionaryFile(const FolderItem& file, const EncodingJudge& judge);
// The same with a detector of its own, as the editor reads.
EditorDictionary readDictionaryFile(const FolderItem& file);

// The editor's writer: the header with the frame, then every rule. The bytes
// go to a temporary file beside the dictionary, which then replaces it, so a
// failure leaves the old file whole; the file gets type "dict" and creator
// "Tv9x". Returns false, writing nothing, for a nil item (no file can be
// formed for the name); raises IOException when writing fails.
bool writeDictionaryFile(
    const FolderItem& file, const DictionaryFrame& frame, const std::vector<DictionaryRule>& rules);

// What the editor's save came to.
struct DictionarySaveResult {
    bool saved = false;
    // Why it failed, in a short Japanese sentence for the line under the
    // editor's message (failureReason); empty after a save, and after a
    // failure that tells the user nothing to act on.
    std::string error;
    // What the file holds after a save.
    FileStamp stamp;

    explicit operator bool() const { return saved; }
};

// The editor's save through the writer above. A file that no longer exists
// is created, and so is the folder meant to hold it when only that folder is
// missing, so the rules are never lost for want of a file. Never throws: a
// failure (no file can be formed for the name, a folder in the way, no
// permission, a full disk) comes back with its reason, the old file whole.
DictionarySaveResult saveDictionaryFile(
    const FolderItem& file, const DictionaryFrame& frame, const std::vector<DictionaryRule>& rules);

} // namespace tv
