#include "proofing/core/ReadAhead.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>

namespace tv {

ReadAhead::ReadAhead(size_t slots, CrossWake* ended) : ended_(ended)
{
    slots_.resize(std::max<size_t>(slots, 1));
    for (std::unique_ptr<Slot>& slot : slots_)
        slot = std::make_unique<Slot>();
}

ReadAhead::~ReadAhead()
{
    if (threads_.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    sleepers_.wakeAll();
    for (std::thread& thread : threads_)
        thread.join();
}

ReadAhead::Slot* ReadAhead::keptFor(const std::string& path) const
{
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot->wanted && slot->path == path)
            return slot.get();
    return nullptr;
}

bool ReadAhead::holds(const std::string& path) const
{
    return keptFor(path) != nullptr;
}

size_t ReadAhead::kept() const
{
    return static_cast<size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot>& slot) { return slot->wanted; }));
}

bool ReadAhead::start(
    const FolderItem& file, const detectKanji& detector, const RuleFilter* filter, std::string lookUp, bool soon)
{
    // A slot whose read was dropped is free once that read has ended.
    auto free = std::find_if(slots_.begin(), slots_.end(),
        [](const std::unique_ptr<Slot>& slot) { return !slot->wanted && !slot->busy.load(std::memory_order_acquire); });
    if (free == slots_.end())
        return false;
    Slot& slot = **free;
    slot.path = file.path();
    slot.wanted = true;
    slot.file = file;
    slot.detector = &detector;
    slot.filter = filter;
    slot.lookUp = std::move(lookUp);
    slot.busy.store(true, std::memory_order_release);
    // The threads come with the first read: a pass of the clipboard has none.
    if (threads_.empty())
        for (size_t k = 0; k < kThreads; ++k)
            threads_.emplace_back([this] { run(); });
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(&slot);
    if (queue_.size() >= std::max<size_t>(slots_.size() / 4, 1))
        wake(kThreads);
    else if (soon)
        wake(1);
    return true;
}

void ReadAhead::wake(size_t awake)
{
    // The threads up, or woken and on their way.
    auto up = [this] { return threads_.size() - sleepers_.asleep() + sleepers_.woken(); };
    while (!queue_.empty() && up() < awake)
        if (!sleepers_.wakeOne())
            return;
}

void ReadAhead::drop(const std::function<bool(const std::string&)>& which)
{
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot->wanted && which(slot->path))
            slot->wanted = false;
}

ReadAhead::Read* ReadAhead::take(const FolderItem& file, const std::function<void()>& wait)
{
    Slot* slot = keptFor(file.path());
    if (!slot)
        return nullptr;
    waitForEnd(*slot, wait);
    slot->wanted = false;
    return slot->failed ? nullptr : &slot->read;
}

void ReadAhead::settle(const std::function<void()>& wait)
{
    for (const std::unique_ptr<Slot>& slot : slots_) {
        waitForEnd(*slot, wait);
        slot->wanted = false;
    }
}

void ReadAhead::waitForEnd(Slot& slot, const std::function<void()>& wait)
{
    if (!slot.busy.load(std::memory_order_acquire))
        return;
    {
        // A read left queued for a wake is wanted now.
        const std::lock_guard<std::mutex> lock(mutex_);
        wake(kThreads);
    }
    while (slot.busy.load(std::memory_order_acquire)) {
        if (wait)
            wait();
        else
            std::this_thread::yield();
    }
}

void ReadAhead::run()
{
    // Named for whoever looks at the process's threads.
    ::pthread_setname_np(::pthread_self(), kThreadName);
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            sleepers_.sleepUntil(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            slot = queue_.front();
            queue_.pop_front();
        }
        readInto(*slot);
    }
}

void ReadAhead::readInto(Slot& slot)
{
    // A failure is left for the pass's own read of the file, which meets it
    // again in the file's turn.
    slot.failed = false;
    slot.read.isCounted = false;
    try {
        slot.read.taken = takeInFile(slot.file, *slot.detector);
        if (slot.filter) {
            slot.filter->count(slot.read.taken.text, slot.read.counted);
            slot.read.isCounted = true;
        }
    } catch (...) {
        slot.failed = true;
        slot.read.taken = TakenFile();
    }
    // The look-up is the thread's own once the read is handed over.
    const std::string lookUp = std::move(slot.lookUp);
    slot.busy.store(false, std::memory_order_release);
    if (ended_)
        ended_->notify();
    if (!lookUp.empty()) {
        struct stat st;
        ::stat(lookUp.c_str(), &st);
    }
}

} // namespace tv
