#pragma once
// What a document's file held when the program last read or wrote it, so
// that a save can tell whether another program has changed the file since.
// The bytes count, not the file's times or its inode: a file rewritten within
// one tick of the file system's clock, or replaced whole by a copy, is told
// by its content, and one written again with the same bytes is no change.

#include "platform/core/FolderItem.h"

#include <cstdint>
#include <string_view>

namespace tv {

class FileStamp {
public:
    // Nothing known: no save asks.
    FileStamp() = default;
    // A file that held these bytes.
    static FileStamp ofBytes(std::string_view bytes);
    // No file at all.
    static FileStamp absent();

    bool isKnown() const { return state_ != State::Unknown; }

    // Whether the file now holds something else than the stamp says, a file
    // where there was none included. A file gone since is no change (writing
    // it anew loses nothing), and neither is one that cannot be read now (the
    // save then tells what fails).
    bool changedOnDisk(const FolderItem& file) const;

    bool operator==(const FileStamp&) const = default;

private:
    enum class State { Unknown, Absent, Present };
    State state_ = State::Unknown;
    uint64_t size_ = 0;
    uint64_t hash_ = 0;
};

} // namespace tv
