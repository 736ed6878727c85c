#include "proofing/core/SavesAside.h"

#include "platform/core/FolderItem.h"

#include <cerrno>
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
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    sleepers_.wakeAll();
    // A thread may still make another for the saves left: each is taken
    // out under the lock, until none is left.
    while (!threads_.empty()) {
        std::thread t = std::move(threads_.back());
        threads_.pop_back();
        lock.unlock();
        t.join();
        lock.lock();
    }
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

} // namespace

std::string SavesAside::lookUpKey(const std::string& path, int links, bool* absent) const
{
    // A link is followed even where the file it names is not there yet: the
    // save makes that file.
    struct stat st;
    const size_t slash = path.rfind('/');
    const bool seen = links < 40 && ::lstat(path.c_str(), &st) == 0;
    if (absent && !seen && links == 0 && errno == ENOENT)
        *absent = true;
    if (seen && S_ISLNK(st.st_mode)) {
        if (std::optional<std::string> file = resolvedPath(path))
            return *file;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n > 0 && static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            if (target.front() != '/' && slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
            return lookUpKey(target, links + 1, nullptr);
        }
    }
    if (slash == std::string::npos || slash == 0)
        return path;
    // The outputs of a pass share a few folders: each is resolved once (one
    // not there yet is looked up again, as the pass may make it).
    const std::string folder = path.substr(0, slash);
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
        std::optional<std::string> resolved = resolvedPath(folder);
        if (!resolved)
            return path;
        found = folders_.emplace(folder, std::move(*resolved)).first;
    }
    return found->second + path.substr(slash);
}

const std::string& SavesAside::keyOf(const std::string& path, bool* absent) const
{
    const auto found = keys_.find(path);
    if (found != keys_.end())
        return found->second;
    return keys_.emplace(path, lookUpKey(path, 0, absent)).first->second;
}

bool SavesAside::touches(const std::string& path) const
{
    // Outputs are mostly new files: their name says all, and the file at
    // `path` is looked at only while a save listed replaces one.
    if (targets_.count(keyOf(path)) > 0)
        return true;
    if (ids_.empty())
        return false;
    const FileId id = idOf(path);
    return id.known && ids_.count({id.device, id.inode}) > 0;
}

std::shared_ptr<SavesAside::Save> SavesAside::made(
    const std::string& target, const std::string& source, std::string place, size_t bytes, int weight) const
{
    auto save = std::make_shared<Save>();
    save->weight = weight;
    // A new output has no file to be replaced: the look for its key has
    // found no entry by its name.
    bool absent = false;
    save->target = keyOf(target, &absent);
    save->source = keyOf(source);
    if (!absent)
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
    // Most saves share no file with another: the saves listed are looked
    // through only where one does.
    const bool sharesAFile = targets_.count(save->target) > 0 || targets_.count(save->source) > 0
        || sources_.count(save->target) > 0
        || (save->targetId.known && ids_.count({save->targetId.device, save->targetId.inode}) > 0);
    auto blocked = [&] {
        const size_t underWay = underWay_.load(std::memory_order_acquire);
        if (underWay == 0)
            return false;
        if (underWay >= inFlightLimit_ || bytes + underWayBytes_.load(std::memory_order_acquire) > inFlightBytes_)
            return true;
        return sharesAFile && std::any_of(started_.begin(), started_.end(), [&](const std::shared_ptr<Save>& s) {
            return !s->done.load(std::memory_order_acquire)
                && (s->target == save->target || s->targetId == save->targetId || s->source == save->target
                    || s->target == save->source);
        });
    };
    while (blocked())
        wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(save);
        callForQueued();
    }
    ++targets_[save->target];
    ++sources_[save->source];
    if (save->targetId.known)
        ++ids_[{save->targetId.device, save->targetId.inode}];
    underWay_.fetch_add(1, std::memory_order_relaxed);
    underWayBytes_.fetch_add(bytes, std::memory_order_relaxed);
    started_.push_back(std::move(save));
}

void SavesAside::callForQueued()
{
    // The first save queued has a thread on its way: one woken, or made,
    // unless one already is; the thread that takes it calls for the next.
    // A save that waited for a thread writing another might wait for a long
    // write; one wake at a time keeps the cost of waking off the side that
    // queues.
    if (queue_.empty() || sleepers_.woken() + starting_ > 0)
        return;
    if (sleepers_.wakeOne())
        return;
    if (threads_.size() >= threadLimit_)
        return;
    ++starting_;
    threads_.emplace_back([this] { run(); });
}

void SavesAside::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    --starting_;
    for (;;) {
        sleepers_.sleepUntil(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, with nothing left to write or to sync
        std::shared_ptr<Save> save = std::move(queue_.front());
        queue_.pop_front();
        callForQueued();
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
    underWayBytes_.fetch_sub(save.bytes, std::memory_order_relaxed);
    underWay_.fetch_sub(1, std::memory_order_release);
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
        // The saves queued meanwhile go on without this thread.
        callForQueued();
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
        callForQueued();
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
    auto forget = [](auto& counts, const auto& key) {
        auto found = counts.find(key);
        if (--found->second == 0)
            counts.erase(found);
    };
    forget(targets_, save->target);
    forget(sources_, save->source);
    if (save->targetId.known)
        forget(ids_, std::pair{save->targetId.device, save->targetId.inode});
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
