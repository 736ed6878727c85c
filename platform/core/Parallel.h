#pragma once
// Pure computation on threads of their own, with the calling thread kept
// free to answer the event loop, and with a way through when the system
// gives no more threads: a part that gets none runs on the calling thread.

#include <cstddef>
#include <functional>
#include <memory>

namespace tv {

// Runs work(k) for every k below `parts` and returns once all have ended.
// With `between`, every part runs on a thread of its own while the calling
// thread calls `between` again and again, asleep in between (on the pass's
// worker, while the event loop runs) until a part ends or a few milliseconds
// have passed; without it, the calling thread takes part 0 itself. The first part's exception (by k), or `between`'s,
// comes back here, after every part has ended.
void runInParts(size_t parts, const std::function<void(size_t)>& work, const std::function<void()>& between = {});

// Runs `work` on a thread of its own while the calling thread calls
// `between` again and again, as runInParts does; its exception comes back
// here.
void runAside(const std::function<void()>& work, const std::function<void()>& between);

// Work started on a thread of its own that runs beside what the caller does
// next, and is waited for when its result is needed or its owner ends. When
// no thread can be had, startAside runs the work itself before it returns.
class AsideWork {
public:
    AsideWork() noexcept;
    // Waits as join() does; a failure that join() did not take is reported
    // as unhandled.
    ~AsideWork();
    AsideWork(AsideWork&& other) noexcept;
    AsideWork& operator=(AsideWork&& other) noexcept;

    // Returns once the work has ended, asleep meanwhile (on the pass's
    // worker, while the event loop runs); its exception comes back here.
    void join();

private:
    friend AsideWork startAside(std::function<void()> work);
    struct State;
    std::unique_ptr<State> state_;
};

[[nodiscard]] AsideWork startAside(std::function<void()> work);

} // namespace tv
