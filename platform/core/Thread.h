#pragma once
// Cooperative threads. A worker runs as a stackful fiber on the GUI thread: it
// may touch widgets, it gives the event loop its turn by yielding, and it never
// runs a nested event loop. Other code runs only while the worker yields.
//
// Threads are created with std::make_shared: Run() keeps the thread alive
// until its body has finished, so a starter may drop its pointer at once.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace tv {

class Fiber; // the scheduler's own record of a running worker

class Thread : public std::enable_shared_from_this<Thread> {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the worker and returns at once; Event_Run proceeds when the main
    // side is idle or yields. A Thread runs once. Throws RuntimeException when
    // the thread was already started or is not owned by a shared_ptr.
    void Run();
    // Started and not yet finished.
    bool isRunning() const;
    bool isFinished() const;

protected:
    // The worker's body. An exception that escapes it is handed to the report
    // of unhandled exceptions; it never crosses a fiber switch.
    virtual void Event_Run() = 0;

private:
    friend class Fiber;
    std::shared_ptr<Fiber> fiber_;
};

// On the worker: returns to whoever resumed it, but only once about 10 ms have
// passed since it was resumed, so a yield per step costs nothing. On the main
// side: runs a ready worker for one slice. On any other thread (work done
// aside while the worker waits) it returns at once, so code that yields per
// step may run there too.
void yieldToOthers();

// While one lives on a worker, yieldToOthers returns at once there: steps that
// must run without other code in between (the last of a pass, after which
// the program may quit) run as one. Waits (doEvents, Wakeup) are not
// affected. On the main side it does nothing.
class NoYield {
public:
    NoYield();
    ~NoYield();
    NoYield(const NoYield&) = delete;
    NoYield& operator=(const NoYield&) = delete;
};

// Whether the calling code runs on a worker (never on another thread).
bool onWorker();

// App.DoEvents(ms). On the worker: suspends it for that time while the event
// loop runs. On the main side: handles pending events for about that time.
void doEvents(int milliseconds);

// A wait that something else may end early: a worker waiting for a child
// process sleeps until the process's end wakes it, with a time limit so that
// it can still test for a cancel. On the worker, sleep() suspends it while the
// event loop runs; on the main side it handles events meanwhile. A wake()
// while nobody sleeps is kept for the next sleep().
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // True when woken, false when the time ran out.
    bool sleep(int milliseconds);
    void wake();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A worker waiting for the user (an answer, a window closed) is woken by
// whatever ends the wait; it looks again this often (ms) all the same, for
// anything that ends it unseen.
constexpr int kLongestUserWait = 1000;

// A flag that a worker's wait looks at: setting it wakes the wait at once
// (the Wakeup given), clearing it does not. Reads and writes as a bool, on
// the GUI thread.
class WakingFlag {
public:
    explicit WakingFlag(Wakeup& wakeup) : wakeup_(&wakeup) {}
    WakingFlag(const WakingFlag&) = delete;
    WakingFlag& operator=(const WakingFlag&) = delete;

    WakingFlag& operator=(bool value)
    {
        value_ = value;
        if (value)
            wakeup_->wake();
        return *this;
    }
    operator bool() const { return value_; }

private:
    Wakeup* wakeup_;
    bool value_ = false;
};

// A wait for work that other threads do: the waiting side calls wait() until
// what it waits for holds, and a thread that may have made it hold calls
// notify(). Nothing waits awake. On the worker, a wait sleeps on a condition
// for what is left of its slice (once the slice is over, the event loop has
// its turn first); a wait that has outlasted a slice suspends the worker
// while the event loop runs, until a notify or the time limit. Where the
// worker runs unbroken, and on any other thread, it sleeps on the condition.
// A notify while nobody waits is kept for the next wait.
class CrossWake {
public:
    CrossWake();
    ~CrossWake();
    CrossWake(const CrossWake&) = delete;
    CrossWake& operator=(const CrossWake&) = delete;

    // Returns at a notify, at once for one kept, after `milliseconds`, or on
    // the worker at the end of its slice.
    void wait(int milliseconds = 100);
    // Any thread.
    void notify();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The threads of a pool asleep until work is queued, counted so that the
// side that queues wakes one only where none is on its way. Every return
// from a sleep takes one wake off the count, so that a wake that found
// nothing left to do is not counted as one still on its way. Used under the
// pool's mutex, which the sleeps are given.
class Sleepers {
public:
    // Sleeps until `ready()` holds (at once if it does).
    template <typename Ready> void sleepUntil(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        if (ready())
            return;
        ++asleep_;
        do {
            wake_.wait(lock);
            if (woken_ > 0)
                --woken_;
        } while (!ready());
        --asleep_;
    }
    // Wakes one asleep and not yet woken; false where there is none.
    bool wakeOne()
    {
        if (asleep_ <= woken_)
            return false;
        ++woken_;
        wake_.notify_one();
        return true;
    }
    // For the pool's end.
    void wakeAll() { wake_.notify_all(); }
    size_t asleep() const { return asleep_; }
    // Woken and not yet up.
    size_t woken() const { return woken_; }

private:
    std::condition_variable wake_;
    size_t asleep_ = 0;
    size_t woken_ = 0;
};

} // namespace tv
