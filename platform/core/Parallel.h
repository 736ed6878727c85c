#pragma once
// Pure computation on threads of their own, with the calling thread kept
// free to answer the event loop, and with a way through when the system
// gives no more threads: a part that gets none runs on the calling thread.

#include <cstddef>
#include <functional>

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

} // namespace tv
