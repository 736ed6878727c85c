#pragma once
// A pass's kind of worker for tests: it runs the body it is given as a fiber
// on the GUI thread, once started with Run().

#include "platform/core/Thread.h"

#include <functional>
#include <utility>

namespace tv::test {

class FnWorker : public Thread {
public:
    explicit FnWorker(std::function<void()> body) : body_(std::move(body)) {}

protected:
    void Event_Run() override { body_(); }

private:
    std::function<void()> body_;
};

} // namespace tv::test
