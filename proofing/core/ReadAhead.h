#pragma once
// The next queued files read, and their factors counted, on threads of
// their own while the pass works on the current item. The pass takes what
// was read only for the file it was read from and only while nothing may
// have written that file since; otherwise it reads the file again in its
// turn, so a file that cannot be read fails there, in its place among the
// items.

#include "platform/core/FolderItem.h"
#include "platform/core/Thread.h"
#include "proofing/core/PassIntake.h"
#include "proofing/core/RuleFilter.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tv {

class detectKanji;

class ReadAhead {
public:
    // The name of the threads that read.
    static constexpr const char* kThreadName = "tv-read-ahead";

    struct Read {
        TakenFile taken;
        // The factors of taken.text, when a filter was given.
        RuleFilter::Counted counted;
        bool isCounted = false;
    };

    // Room for `slots` reads kept at once. `ended`, if given, is notified
    // whenever a read ends, for the waits of the side that takes it.
    explicit ReadAhead(size_t slots, CrossWake* ended = nullptr);
    // Waits for a read under way: it uses the detector and the filter.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Whether a read is kept for the file at `path` (its path as given).
    bool holds(const std::string& path) const;
    // How many reads are kept.
    size_t kept() const;

    // Starts reading `file` as the pass takes it in, with its factors counted
    // by `filter` if one is given; false, with nothing started, when every
    // slot is in use. The detector and the filter stay until the read has
    // ended. With `soon` the file is the one the pass takes next and is read
    // at once; otherwise the threads, if asleep, are woken only once a
    // quarter of the slots wait, and read them in one go: a wake costs the
    // pass about as much as a small file's read.
    // Once read, the thread looks up `lookUp` if given and forgets the
    // answer: a new output's path, whose absence the file system then has at
    // hand when the pass asks, instead of searching a folder that the saves
    // under way keep busy.
    bool start(
        const FolderItem& file, const detectKanji& detector, const RuleFilter* filter, std::string lookUp, bool soon);
    // Forgets the reads of the files for which `which` holds (by their path
    // as given): those files may no longer hold what was read. A read still
    // under way goes on to its end, unused.
    void drop(const std::function<bool(const std::string&)>& which);
    // What was read for `file`, once the read has ended (`wait` is called
    // meanwhile); nothing when no read was kept for it or the read failed.
    // Either way the read is then forgotten. What it points to is good until
    // the next start().
    Read* take(const FolderItem& file, const std::function<void()>& wait);
    // Waits for the reads under way and forgets every read.
    void settle(const std::function<void()>& wait);

private:
    struct Slot {
        // Main side.
        std::string path;
        bool wanted = false;
        // Handed to the thread with the read; `read` and `failed` are the
        // thread's while `busy` is set.
        FolderItem file;
        const detectKanji* detector = nullptr;
        const RuleFilter* filter = nullptr;
        std::string lookUp;
        Read read;
        bool failed = false;
        std::atomic<bool> busy{false};
    };

    Slot* keptFor(const std::string& path) const;
    // Wakes threads asleep until `awake` of them read (under mutex_), while
    // reads are queued.
    void wake(size_t awake);
    // Two threads read, so that a file whose read takes longer than usual
    // does not hold up the ones after it.
    static constexpr size_t kThreads = 2;
    void waitForEnd(Slot& slot, const std::function<void()>& wait);
    void run();
    void readInto(Slot& slot);

    std::vector<std::unique_ptr<Slot>> slots_;
    CrossWake* ended_ = nullptr;

    std::mutex mutex_;
    Sleepers sleepers_;
    std::deque<Slot*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tv
