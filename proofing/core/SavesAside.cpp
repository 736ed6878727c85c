#include "proofing/core/SavesAside.h"

#include "platform/core/FolderItem.h"

#include <climits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tv {

namespace {

// Staged saves in one batch, each holding a file open: well below the
// process's open-file limit, with room for a second batch being written
// while one is flushed, and for the pass's other files.
size_t batchLimitOfOpenFiles()
{
    constexpr size_t kMost = 256;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMost;
    return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur) / 4, 1, kMost);
}

} // namespace

SavesAside::SavesAside(size_t threads, size_t inFlight, size_t inFlightBytes, CrossWake* ended)
    : threadLimit_(std::max<size_t>(threads, 1)),
      inFlightLimit_(std::clamp<size_t>(inFlight, 1, 2 * batchLimitOfOpenFiles())), inFlightBytes_(inFlightBytes),
      batchLimit_(batchLimitOfOpenFiles()), ended_(ended)
{
}

SavesAside::~SavesAside()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

SavesAside::FileId SavesAside::idOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}

namespace {

// The path with every link resolved, if it leads anywhere.
std::optional<std::string> resolvedPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string out(real);
    std::free(real);
    return out;
}

// keyOf's answer, looked up anew. A link is followed even where the file it
// names is not there yet: the save makes that file.
std::string fileKey(const std::string& path, int links = 0)
{
    struct stat st;
    const size_t slash = path.rfind('/');
    if (links < 40 && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (std::optional<std::string> file = resolvedPath(path))
            return *file;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n > 0 && static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            if (target.front() != '/' && slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
            return fileKey(target, links + 1);
        }
    }
    if (slash == std::string::npos || slash == 0)
        return path;
    if (std::optional<std::string> folder = resolvedPath(path.substr(0, slash)))
        return *folder + path.substr(slash);
    return path;
}

} // namespace

const std::string& SavesAside::keyOf(const std::string& path) const
{
    const auto found = keys_.find(path);
    if (found != keys_.end())
        return found->second;
    return keys_.emplace(path, fileKey(path)).first->second;
}

bool SavesAside::touches(const std::string& path) const
{
    // Outputs are mostly new files: their name says all, and the file being
    // read needs no look of its own.
    const std::string& key = keyOf(path);
    const FileId id = replacing_ > 0 ? idOf(path) : FileId{};
    return std::any_of(started_.begin(), started_.end(),
        [&](const std::shared_ptr<Save>& s) { return s->target == key || s->targetId == id; });
}

std::shared_ptr<SavesAside::Save> SavesAside::made(
    const std::string& target, const std::string& source, std::string place, size_t bytes, int weight) const
{
    auto save = std::make_shared<Save>();
    save->weight = weight;
    save->target = keyOf(target);
    save->source = keyOf(source);
    save->targetId = idOf(target);
    save->place = std::move(place);
    save->bytes = bytes;
    return save;
}

void SavesAside::start(const std::string& target, const std::string& source, std::string place, size_t bytes,
    Write write, const std::function<void()>& wait, int weight)
{
    std::shared_ptr<Save> save = made(target, source, std::move(place), bytes, weight);
    save->write = std::move(write);
    queue(std::move(save), wait);
}

void SavesAside::start(const std::string& target, const std::string& source, std::string place, size_t bytes,
    Staged staged, const std::function<void()>& wait, int weight)
{
    std::shared_ptr<Save> save = made(target, source, std::move(place), bytes, weight);
    save->staged = std::move(staged);
    queue(std::move(save), wait);
}

void SavesAside::queue(std::shared_ptr<Save> save, const std::function<void()>& wait)
{
    const size_t bytes = save->bytes;
    save->order = startedCount_++;
    // Writes to one file keep their order, and no save replaces a file that
    // another is still reading. Saves that have ended stay listed until they
    // are collected, so that a failure is reported in its turn; only the
    // ones under way hold this one up.
    auto blocked = [&] {
        size_t underWay = 0, held = bytes;
        for (const std::shared_ptr<Save>& s : started_) {
            if (s->done.load(std::memory_order_acquire))
                continue;
            held += s->bytes;
            if (++underWay >= inFlightLimit_ || held > inFlightBytes_ || s->target == save->target
                || s->targetId == save->targetId || s->source == save->target || s->target == save->source)
                return true;
        }
        return false;
    };
    while (blocked())
        wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(save);
        if (threads_.size() < threadLimit_)
            threads_.emplace_back([this] { run(); });
    }
    wake_.notify_one();
    if (save->targetId.known)
        ++replacing_;
    started_.push_back(std::move(save));
}

void SavesAside::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, with nothing left to write or to sync
        std::shared_ptr<Save> save = std::move(queue_.front());
        queue_.pop_front();
        const bool staged = save->staged.prepare != nullptr;
        if (staged)
            ++preparing_;
        lock.unlock();
        try {
            if (staged)
                save->pending = save->staged.prepare();
            else
                save->folder = save->write();
        } catch (...) {
            save->error = std::current_exception();
        }
        // The text written is not needed any more (a staged save's is, until
        // its batch is flushed).
        save->write = nullptr;
        if (save->error)
            save->staged = {};
        lock.lock();
        if (staged)
            --preparing_;
        if (save->error || (!staged && save->folder.empty()))
            end(*save);
        else if (staged)
            batch_.push_back(std::move(save));
        else
            unsynced_.push_back(std::move(save));
        flushWaiting(lock);
        syncWaiting(lock);
    }
}

void SavesAside::end(Save& save)
{
    save.done.store(true, std::memory_order_release);
    if (ended_)
        ended_->notify();
}

void SavesAside::syncWaiting(std::unique_lock<std::mutex>& lock)
{
    // While writes are queued, the thread that takes the next one syncs for
    // the ones written meanwhile too; the last write of a run syncs for all.
    while (!syncing_ && !unsynced_.empty() && (queue_.empty() || unsynced_.size() >= threadLimit_)) {
        syncing_ = true;
        std::vector<std::shared_ptr<Save>> batch;
        batch.swap(unsynced_);
        lock.unlock();
        std::vector<std::string> folders;
        for (const std::shared_ptr<Save>& save : batch)
            if (std::find(folders.begin(), folders.end(), save->folder) == folders.end())
                folders.push_back(save->folder);
        for (const std::string& folder : folders)
            syncFolder(folder);
        for (const std::shared_ptr<Save>& save : batch)
            end(*save);
        lock.lock();
        syncing_ = false;
    }
}

void SavesAside::flushWaiting(std::unique_lock<std::mutex>& lock)
{
    // While writes are queued or under way, the batch grows; the last write
    // of a run, or the one that fills the batch, flushes it. Another batch
    // is written meanwhile, and flushed after it.
    while (!flushing_ && !batch_.empty() && ((queue_.empty() && preparing_ == 0) || batch_.size() >= batchLimit_)) {
        flushing_ = true;
        std::vector<std::shared_ptr<Save>> batch;
        if (batch_.size() <= batchLimit_) {
            batch.swap(batch_);
        } else {
            batch.assign(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(batchLimit_));
            batch_.erase(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(batchLimit_));
        }
        lock.unlock();
        flushBatch(batch);
        lock.lock();
        flushing_ = false;
    }
}

void SavesAside::flushBatch(std::vector<std::shared_ptr<Save>>& batch)
{
    // Named in the order the saves were started: after a kill, the files
    // renamed are the first ones.
    std::sort(batch.begin(), batch.end(),
        [](const std::shared_ptr<Save>& a, const std::shared_ptr<Save>& b) { return a->order < b->order; });
    std::vector<SafeWrite*> writes;
    size_t bytes = 0;
    for (const std::shared_ptr<Save>& save : batch) {
        writes.push_back(save->pending.get());
        bytes += save->bytes;
    }
    bool flushed = true;
    try {
        flushTogether(writes, bytes);
    } catch (...) {
        flushed = false;
    }
    // Where the flush failed, the batch's temporary files go, and each file
    // is written again, one at a time: a failure is its own file's, and the
    // files before it are saved.
    if (!flushed)
        for (const std::shared_ptr<Save>& save : batch)
            save->pending.reset();
    std::vector<std::string> folders;
    for (const std::shared_ptr<Save>& save : batch) {
        try {
            if (!flushed) {
                save->pending = save->staged.prepare();
                save->pending->flush();
            }
            save->folder = save->staged.finish(*save->pending);
        } catch (...) {
            save->error = std::current_exception();
        }
        save->pending.reset();
        save->staged = {};
        if (!save->error && !save->folder.empty()
            && std::find(folders.begin(), folders.end(), save->folder) == folders.end())
            folders.push_back(save->folder);
    }
    for (const std::string& folder : folders)
        syncFolder(folder);
    for (const std::shared_ptr<Save>& save : batch)
        end(*save);
}

size_t SavesAside::underWay() const
{
    return static_cast<size_t>(std::count_if(started_.begin(), started_.end(),
        [](const std::shared_ptr<Save>& s) { return !s->done.load(std::memory_order_acquire); }));
}

std::shared_ptr<SavesAside::Save> SavesAside::takeFirst()
{
    std::shared_ptr<Save> save = std::move(started_.front());
    started_.pop_front();
    if (save->targetId.known)
        --replacing_;
    if (save->error)
        ++failed_;
    else
        writtenWeight_ += save->weight;
    return save;
}

int SavesAside::collect(Failure& failure)
{
    int written = 0;
    while (!started_.empty() && started_.front()->done.load(std::memory_order_acquire)) {
        std::shared_ptr<Save> save = takeFirst();
        if (save->error) {
            failure = {std::move(save->place), save->error};
            return written;
        }
        ++written;
    }
    return written;
}

int SavesAside::settle(const std::function<void()>& wait, Failure* failure)
{
    int written = 0;
    while (!started_.empty()) {
        while (!started_.front()->done.load(std::memory_order_acquire))
            wait();
        std::shared_ptr<Save> save = takeFirst();
        if (!save->error) {
            ++written;
        } else if (failure) {
            *failure = {std::move(save->place), save->error};
            return written;
        }
    }
    return written;
}

} // namespace tv
