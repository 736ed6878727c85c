/*
 * Runs work on threads of its own while the calling thread only waits or calls `between`.
 * runInParts gives each part a new thread, and runs any part that gets no thread on the calling
 * thread. While parts run, the caller calls `between` and sleeps on a CrossWake that each ending
 * part notifies. Each part's exception is caught in its own slot and rethrown only after every
 * thread is joined. AsideWork owns a heap State that its thread shares (the work, its exception,
 * an ended flag and a wake), so the handle can move while the thread runs; join waits for the
 * flag, joins and rethrows.
 */
#include "platform/core/Parallel.h"

#include "platform/core/Dispatch.h"
#include "platform/core/Thread.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tv {

namespace {

// How long the caller sleeps at most between two calls of `between`.
constexpr int kBetweenMilliseconds = 10;

} // namespace

void runInParts(size_t parts, const std::function<void(size_t)>& work, const std::function<void()>& between)
{
    if (parts == 0)
        return;
    // One part and no `between`: the work runs here with no thread, and its exception leaves
    // directly.
    if (parts == 1 && !between) {
        work(0);
        return;
    }
    // Each slot is written only by its own part and read only after every join, so it needs no
    // lock.
    std::vector<std::exception_ptr> errors(parts);
    auto run = [&](size_t k) {
        try {
            work(k);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    std::atomic<size_t> running{0};
    CrossWake partEnded;
    std::vector<std::thread> threads;
    threads.reserve(parts);
    std::vector<size_t> here;
    // Without `between` the loop starts at 1, because the calling thread takes part 0; with it,
    // every part needs a thread, since the caller is busy calling `between`.
    for (size_t k = between ? 0 : 1; k < parts; ++k) {
        // Counted before the thread exists, so the wait below cannot see zero while a part is
        // still to start.
        running.fetch_add(1, std::memory_order_relaxed);
        try {
            threads.emplace_back([&run, &running, &partEnded, k] {
                run(k);
                running.fetch_sub(1, std::memory_order_release);
                partEnded.notify();
            });
        } catch (const std::system_error&) {
            // std::thread raises system_error when no thread can be had: the part is uncounted and
            // kept for the calling thread.
            running.fetch_sub(1, std::memory_order_relaxed);
            here.push_back(k);
        }
    }
    if (!between)
        run(0);
    // With `between` these parts run before the loop below, so `between` is not called while they
    // run.
    for (size_t k : here)
        run(k);
    std::exception_ptr betweenError;
    if (between) {
        try {
            // The caller sleeps between its calls, woken as a part ends.
            while (running.load(std::memory_order_acquire) > 0) {
                between();
                // Checking again after `between` means a part that ended during it does not cost a
                // sleep of up to kBetweenMilliseconds.
                if (running.load(std::memory_order_acquire) > 0)
                    partEnded.wait(kBetweenMilliseconds);
            }
        } catch (...) {
            betweenError = std::current_exception();
        }
    }
    // Leaving early would leave the parts with references to this frame.
    for (std::thread& t : threads)
        t.join();
    // Only the first failing part by index is rethrown, and `between`'s only when no part failed;
    // the other exceptions are dropped.
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    if (betweenError)
        std::rethrow_exception(betweenError);
}

void runAside(const std::function<void()>& work, const std::function<void()>& between)
{
    // With a `between`, runInParts starts its loop at 0, so `work` gets a thread of its own; with
    // an empty one, it runs on the calling thread.
    runInParts(
        1, [&work](size_t) { work(); }, between);
}

// Kept on the heap because the thread's lambda holds its address, which must not change when the
// AsideWork moves.
struct AsideWork::State {
    std::function<void()> work;
    std::exception_ptr error;
    std::atomic<bool> ended{false};
    CrossWake wake;
    std::thread thread;
};

AsideWork::AsideWork() noexcept = default;

AsideWork::~AsideWork()
{
    try {
        join();
    } catch (...) {
        reportUnhandledException(std::current_exception());
    }
}

AsideWork::AsideWork(AsideWork&& other) noexcept = default;

AsideWork& AsideWork::operator=(AsideWork&& other) noexcept
{
    if (this != &other) {
        // The old work moves into a temporary whose destructor waits for it, and reports its
        // failure, before the new state is taken.
        AsideWork ending(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

void AsideWork::join()
{
    if (!state_)
        return;
    // The state is taken first, so the object is empty even when the rethrow below leaves join,
    // and a later join or the destructor does nothing.
    const std::unique_ptr<State> st = std::move(state_);
    while (!st->ended.load(std::memory_order_acquire))
        st->wake.wait();
    // When no thread could be had, the work ran inline, and `thread` is not joinable.
    if (st->thread.joinable())
        st->thread.join();
    if (st->error)
        std::rethrow_exception(st->error);
}

AsideWork startAside(std::function<void()> work)
{
    AsideWork started;
    started.state_ = std::make_unique<AsideWork::State>();
    AsideWork::State& st = *started.state_;
    st.work = std::move(work);
    auto run = [&st] {
        try {
            st.work();
        } catch (...) {
            st.error = std::current_exception();
        }
        // The work is released on its own thread before `ended` is set, so what it captured is
        // gone by the time join returns.
        st.work = nullptr;
        st.ended.store(true, std::memory_order_release);
        st.wake.notify();
    };
    try {
        st.thread = std::thread(run);
    } catch (const std::system_error&) {
        // No thread: the work runs here, leaving `ended` set before startAside returns.
        run();
    }
    return started;
}

} // namespace tv
