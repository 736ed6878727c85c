/*
 * A stamp keeps its state plus the size and std::hash of the bytes. changedOnDisk compares lengths
 * first and reads the file only when they match.
 */
#include "platform/core/FileStamp.h"

#include "platform/core/Errors.h"

#include <functional>
#include <string>

namespace tv {

FileStamp FileStamp::ofBytes(std::string_view bytes)
{
    FileStamp s;
    s.state_ = State::Present;
    s.size_ = bytes.size();
    s.hash_ = std::hash<std::string_view>{}(bytes);
    return s;
}

FileStamp FileStamp::absent()
{
    FileStamp s;
    s.state_ = State::Absent;
    return s;
}

bool FileStamp::changedOnDisk(const FolderItem& file) const
{
    // An unknown stamp, a null item, a missing file or a directory counts as unchanged.
    if (state_ == State::Unknown || !file || !file.Exists() || file.Directory())
        return false;
    if (state_ == State::Absent)
        return true;
    try {
        // A different length settles the answer without reading the file.
        if (uint64_t(file.fileLength()) != size_)
            return true;
        return ofBytes(file.readAll()) != *this;
    } catch (const RuntimeException&) {
        return false;
    }
}

} // namespace tv
