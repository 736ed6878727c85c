#pragma once
// Outputs written on threads of their own while the pass goes on to the next
// file: one file's flush to the disk overlaps the work on the files after it,
// several flushes overlap each other, and saves that end together into one
// folder share the sync that puts their names on the disk. A save in
// steps (Staged) is written to its temporary file and joins a batch: the
// batch's files are flushed together, then named in the order their saves
// were started, then each folder is synced once; where the flush fails, the
// batch's files are written again one at a time, so that the failure is
// that of its own file and the files before it are saved. Saves may end in any order; they
// are collected in the order they were started, so that the first failure is
// the one reported. A save never overlaps another that touches one of its
// files, and a file is read only once no save touches it.

#include "platform/core/FolderItem.h"
#include "platform/core/Thread.h"

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tv {

class SavesAside {
public:
    // A save that failed: what it was for, in the words of the failure
    // message, and why.
    struct Failure {
        std::string place;
        std::exception_ptr error;
    };

    // At most `inFlight` saves (and two batches' worth, a batch kept well
    // below the open-file limit), and `inFlightBytes` of text, under way at
    // once; a single larger text still goes alone. Many small files are
    // written as fast as their flushes go: flushes under way together share
    // the file system's journal commits, so many threads each wait on one.
    // `ended`, if given, is notified whenever a save ends, for the waits of
    // the main side.
    explicit SavesAside(
        size_t threads = 16, size_t inFlight = 32, size_t inFlightBytes = size_t(64) << 20, CrossWake* ended = nullptr);
    // Lets every save started end; none is left half done.
    ~SavesAside();
    SavesAside(const SavesAside&) = delete;
    SavesAside& operator=(const SavesAside&) = delete;

    // Starts `write`, which writes `bytes` to `target` (and may read
    // `source`), once no save touching either file is under way and there is
    // room within the limits; calls `wait` while it waits. `place` names the
    // save for a failure. `write` returns the folder it renamed a file into,
    // to be synced before the save counts as ended, or nothing. `weight`
    // is added to writtenWeight() once the save is collected written (the
    // pass counts its text's replacements there).
    using Write = std::function<std::string()>;
    void start(const std::string& target, const std::string& source, std::string place, size_t bytes, Write write,
        const std::function<void()>& wait, int weight = 0);
    // A save in steps: `prepare` writes the temporary file (it may read
    // `source`), `finish` names it once flushed and returns its folder. Both
    // may raise; `prepare` is called again where the batch's flush fails.
    struct Staged {
        std::function<std::unique_ptr<SafeWrite>()> prepare;
        std::function<std::string(SafeWrite&)> finish;
    };
    void start(const std::string& target, const std::string& source, std::string place, size_t bytes, Staged staged,
        const std::function<void()>& wait, int weight = 0);

    // Whether a save that writes the file at `path` (by its path, or as the
    // same file under another name: through a link to it or to a folder on
    // its way, or a hard link to the file it replaces) has not been
    // collected yet.
    bool touches(const std::string& path) const;

    // Collects the saves that have ended, in the order they were started, up
    // to the first one still under way or the first failure, which it takes
    // out and puts in `failure`. Returns how many were written.
    int collect(Failure& failure);
    // The same, waiting (calling `wait`) for the saves under way; stops at
    // the first failure. Without `failure`, it waits for every save and
    // counts the ones written, whatever failed.
    int settle(const std::function<void()>& wait, Failure* failure);
    // How many of the saves collected so far failed: the ones given back as
    // a failure and the ones a settle without `failure` went past, each once.
    size_t failed() const { return failed_; }
    // The weights of the saves collected written.
    long long writtenWeight() const { return writtenWeight_; }

    bool empty() const { return started_.empty(); }
    // How many of the saves not collected yet are still being written or
    // wait for their folder's sync.
    size_t underWay() const;

private:
    struct FileId {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool known = false;
        bool operator==(const FileId& o) const { return known && o.known && device == o.device && inode == o.inode; }
    };
    static FileId idOf(const std::string& path);
    // One name for the file a path names, whatever name reaches it: the
    // folder with its links resolved and the file itself followed where it is
    // a link (a save writes through it). A file not there yet gets the name
    // it will have. Kept for the pass: its folders do not move meanwhile.
    // `absent`, if given, is set when the key was looked up now and nothing
    // was found by that name.
    const std::string& keyOf(const std::string& path, bool* absent = nullptr) const;
    mutable std::unordered_map<std::string, std::string> keys_;
    // keyOf's answer, looked up anew.
    std::string lookUpKey(const std::string& path, int links, bool* absent) const;
    // Folders by the path that named them, their links resolved.
    mutable std::unordered_map<std::string, std::string> folders_;

    struct Save {
        std::string target, source; // as keyOf gives them
        // The target's file as it was when the save began, if there was one.
        FileId targetId;
        std::string place;
        size_t bytes = 0;
        int weight = 0;
        Write write;
        Staged staged;
        std::unique_ptr<SafeWrite> pending; // written, waiting for its batch's flush
        unsigned long long order = 0;       // in which it was started
        std::string folder;                 // to be synced
        std::exception_ptr error;
        std::atomic<bool> done{false};
    };

    void run();
    // Wakes or makes a thread for the first save queued where none is on its
    // way; each thread that takes a save calls it again for the next (under
    // mutex_).
    void callForQueued();
    // Syncs the folders of the saves written and waiting for it, when no
    // other write is queued or enough of them wait (under mutex_).
    void syncWaiting(std::unique_lock<std::mutex>& lock);
    std::shared_ptr<Save> takeFirst();
    // A save of `target` from `source`, with nothing yet to write it.
    std::shared_ptr<Save> made(
        const std::string& target, const std::string& source, std::string place, size_t bytes, int weight) const;
    void queue(std::shared_ptr<Save> save, const std::function<void()>& wait);
    // Flushes and names the staged saves written, when no other is queued
    // or being written, or a batch is full (under mutex_).
    void flushWaiting(std::unique_lock<std::mutex>& lock);
    void flushBatch(std::vector<std::shared_ptr<Save>>& batch);

    // Marks a save ended and tells the waiting side.
    void end(Save& save);

    const size_t threadLimit_;
    const size_t inFlightLimit_;
    const size_t inFlightBytes_;
    // Staged saves in one batch: each holds a file open until its batch ends.
    const size_t batchLimit_;
    unsigned long long startedCount_ = 0;
    // The main side's list, in the order the saves were started.
    std::deque<std::shared_ptr<Save>> started_;
    // The files of the saves listed, each with how many name it: outputs
    // and inputs by keyOf, and the files replaced.
    std::unordered_map<std::string, size_t> targets_, sources_;
    struct IdHash {
        size_t operator()(const std::pair<unsigned long long, unsigned long long>& id) const
        {
            return std::hash<unsigned long long>()(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
        }
    };
    std::unordered_map<std::pair<unsigned long long, unsigned long long>, size_t, IdHash> ids_;
    // The saves listed that have not ended, and their bytes.
    std::atomic<size_t> underWay_{0};
    std::atomic<size_t> underWayBytes_{0};
    // Collected, and failed.
    size_t failed_ = 0;
    long long writtenWeight_ = 0;

    std::mutex mutex_;
    Sleepers sleepers_;
    std::deque<std::shared_ptr<Save>> queue_;
    CrossWake* ended_ = nullptr;
    // Written, their folders not synced yet.
    std::vector<std::shared_ptr<Save>> unsynced_;
    bool syncing_ = false;
    // Staged saves written, waiting for their batch's flush.
    std::vector<std::shared_ptr<Save>> batch_;
    // Staged saves taken from the queue and being written.
    size_t preparing_ = 0;
    bool flushing_ = false;
    // Threads made and not yet running.
    size_t starting_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tv
