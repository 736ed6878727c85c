#include "proofing/core/PassFiles.h"

#include "proofing/core/PassOutput.h"

#include <algorithm>
#include <memory>

namespace tv {

namespace {

// Reads kept ahead at most: over small texts the threads reading them are
// woken for a quarter of them at a time.
constexpr size_t kReadsAhead = 16;

} // namespace

PassFiles::PassFiles(bool aside, std::function<void()> wait)
    : aside_(aside), wait_(wait ? std::move(wait) : std::function<void()>([this] { sleepUntilOneEnds(); })),
      saves_(16, 512, size_t(64) << 20, &ended_), reads_(kReadsAhead, &ended_)
{
}

PassFiles::~PassFiles() = default;

PassFiles::Taken PassFiles::take(const FolderItem& file, const detectKanji& detector)
{
    Taken out;
    if (ReadAhead::Read* read = reads_.take(file, wait_)) {
        out.file = std::move(read->taken);
        if (read->isCounted)
            out.counted = &read->counted;
        return out;
    }
    // An earlier file's output queued as an input is read as written.
    if (saves_.touches(file.path()))
        waitForSaves();
    out.file = takeInFile(file, detector);
    return out;
}

void PassFiles::readFirst(const FolderItem& file, const detectKanji& detector)
{
    if (aside_)
        reads_.start(file, detector, nullptr, {}, true);
}

void PassFiles::readNext(const std::deque<FolderItem>& queue, size_t currentBytes, const detectKanji& detector,
    const RuleFilter* filter, const std::function<std::string(const FolderItem&)>& outputPath)
{
    // Without saves aside the pass cannot tell which files are still to be
    // written: it reads each file in its turn.
    if (!aside_)
        return;
    // Over small texts reading one file takes about as long as its rules:
    // several files are read ahead, so that the thread reading them is woken
    // seldom. Over larger ones the file after the next is read as well; a
    // large text has one read ahead, so that no more than two large texts
    // wait beside it.
    constexpr size_t kSmallText = size_t(64) << 10;
    constexpr size_t kLargeText = size_t(1) << 20;
    const size_t ahead = currentBytes < kSmallText ? kReadsAhead : currentBytes < kLargeText ? 2 : 1;
    for (size_t k = 1; k <= ahead && k < queue.size() && reads_.kept() < ahead; ++k) {
        const FolderItem& next = queue[k];
        if (reads_.holds(next.path()) || saves_.touches(next.path()))
            continue;
        if (!reads_.start(next, detector, filter, outputPath(next), k == 1))
            return;
    }
}

void PassFiles::save(const FolderItem& target, const FolderItem& source, const std::string& place, std::string bytes,
    const std::string& creator, int32_t replacements)
{
    if (!aside_) {
        try {
            writeOutput(target, source, bytes, creator);
        } catch (...) {
            ++failed_;
            throw;
        }
        ++saved_;
        keptHere_ += replacements;
        return;
    }
    // A failure that has come back by now ends the pass before this file is
    // written, as it would have before this file was proofread.
    collect(false);
    const std::string& targetPath = target.path();
    const std::string& sourcePath = source.path();
    const size_t size = bytes.size();
    // The text stays with the save until its batch is flushed: where the
    // flush fails, it is written again.
    auto text = std::make_shared<const std::string>(std::move(bytes));
    SavesAside::Staged staged;
    staged.prepare = [targetPath, sourcePath, creator, text] {
        return prepareOutput(FolderItem::fromPath(targetPath), FolderItem::fromPath(sourcePath), *text, creator);
    };
    staged.finish
        = [targetPath, text](SafeWrite& write) { return finishOutput(write, targetPath, FolderSync::ByCaller); };
    saves_.start(targetPath, sourcePath, place, size, std::move(staged), wait_, replacements);
    // The output is a file queued next, by its name or another: that file is
    // read as written, in its turn.
    reads_.drop([this](const std::string& path) { return saves_.touches(path); });
}

void PassFiles::collect(bool wait)
{
    // Once one save's failure has ended the pass, the failures of the saves
    // after it are only counted: the message names the first.
    if (saves_.empty() || saveFailed_)
        return;
    SavesAside::Failure failure;
    saved_ += wait ? saves_.settle(wait_, &failure) : saves_.collect(failure);
    if (failure.error) {
        saveFailed_ = true;
        failedPlace_ = std::move(failure.place);
        std::rethrow_exception(failure.error);
    }
}

void PassFiles::waitForSaves()
{
    collect(true);
}

void PassFiles::beforeOthersAct()
{
    reads_.drop([](const std::string&) { return true; });
    collect(true);
}

PassFiles::Settled PassFiles::settle()
{
    Settled out;
    // A failure that comes back now came before whatever else ends the pass.
    try {
        collect(true);
    } catch (...) {
        out.failure = std::current_exception();
    }
    reads_.settle(wait_);
    saved_ += saves_.settle(wait_, nullptr);
    out.saved = saved_;
    out.failed = failed_ + static_cast<int32_t>(saves_.failed());
    out.keptReplacements = keptHere_ + static_cast<int32_t>(saves_.writtenWeight());
    return out;
}

} // namespace tv
