#pragma once
// The files of one pass, read and written so that a file is read as it was
// last written: a queued file that an earlier save of the pass writes (by
// its path, or as the same file under another name: a link to it or to a
// folder on its way, a hard link) is read only once that save has ended,
// never from a read made ahead of it. On the pass's worker the next files
// are read ahead and the outputs saved aside, on threads of their own;
// elsewhere each file is read in its turn and each output saved before the
// pass goes on.

#include "platform/core/FolderItem.h"
#include "platform/core/Thread.h"
#include "proofing/core/PassIntake.h"
#include "proofing/core/ReadAhead.h"
#include "proofing/core/RuleFilter.h"
#include "proofing/core/SavesAside.h"

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>

namespace tv {

class detectKanji;

class PassFiles {
public:
    // `aside`: reads ahead and saves aside (the pass runs on its worker).
    // `wait` is called while the pass waits for a read or a save; without
    // it the pass sleeps until one ends (on the worker, while the event loop
    // runs).
    explicit PassFiles(bool aside, std::function<void()> wait = {});
    // Lets every read and save under way end.
    ~PassFiles();
    // The default wait: sleeps until a read or a save ends (or a slice or
    // 100 ms has gone), for a `wait` that does more before it sleeps.
    void sleepUntilOneEnds() { ended_.wait(); }
    PassFiles(const PassFiles&) = delete;
    PassFiles& operator=(const PassFiles&) = delete;

    struct Taken {
        TakenFile file;
        // The factors of file.text, where the read ahead counted them; good
        // until the next readNext().
        RuleFilter::Counted* counted = nullptr;
    };
    // The file in its turn: what was read ahead for it, if still held, else
    // read now, once no save touches it. Raises the failure of a save it
    // waited for (see waitForSaves), and the read's own.
    Taken take(const FolderItem& file, const detectKanji& detector);

    // Starts reading the first file while the rules load.
    void readFirst(const FolderItem& file, const detectKanji& detector);
    // Starts reading the files queued after queue.front(), the current item
    // of `currentBytes`, with their factors counted by `filter` if given and
    // the path of each one's output (`outputPath`, empty for none) looked up
    // aside. A file a save touches is left to its turn. The detector and the
    // filter stay until the reads have ended.
    void readNext(const std::deque<FolderItem>& queue, size_t currentBytes, const detectKanji& detector,
        const RuleFilter* filter, const std::function<std::string(const FolderItem&)>& outputPath);

    // Writes `bytes` to `target` for `source` (writeOutput); `place` names
    // the file for a failure. Aside, a failure of an earlier save that has
    // come back by now is raised first; otherwise the save's own failure is
    // raised here, counted. `replacements` counts, once the file is
    // written, among the replacements kept.
    void save(const FolderItem& target, const FolderItem& source, const std::string& place, std::string bytes,
        const std::string& creator, int32_t replacements = 0);

    // Waits for every save under way and raises the first failure among
    // them, in the order they were started; once one has been raised the
    // ones after it are only counted.
    void waitForSaves();
    // Before the pass asks the user anything or runs a script: what was read
    // ahead is forgotten, since the next file may be changed meanwhile, and
    // the saves under way end.
    void beforeOthersAct();

    struct Settled {
        // The first failure not raised before, if any.
        std::exception_ptr failure;
        // The pass's saves written and failed, each counted once.
        int32_t saved = 0;
        int32_t failed = 0;
        // The replacements of the texts written.
        int32_t keptReplacements = 0;
    };
    // Waits for every read and save, at the end of the pass.
    Settled settle();

    // Whether a save's failure has been raised or given back, and the place
    // it names.
    bool saveFailed() const { return saveFailed_; }
    const std::string& failedPlace() const { return failedPlace_; }

private:
    // Counts the saves that have ended (with `wait`, all of them once they
    // have); raises the first failure among them, and after that none.
    void collect(bool wait);
    const bool aside_;
    // Told of every read and save that ends; the default wait sleeps on it.
    CrossWake ended_;
    const std::function<void()> wait_;
    SavesAside saves_;
    int32_t saved_ = 0;
    int32_t failed_ = 0;
    // The replacements of the texts written without saves aside.
    int32_t keptHere_ = 0;
    bool saveFailed_ = false;
    std::string failedPlace_;
    // The files queued next.
    ReadAhead reads_;
};

} // namespace tv
