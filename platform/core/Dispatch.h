#pragma once
// Every entry from the event loop into the program (a Qt event, an action, a
// timer, a D-Bus call, a worker's body) runs through guarded(), so that an
// exception that nobody caught is reported instead of ending the process.

#include <exception>
#include <functional>
#include <string>

namespace tv {

// Describes an exception for the report.
std::string describeException(const std::exception_ptr& e);

// The report of an unhandled exception, with its description for the
// program's developers. The program installs the user's report
// (installUserFailureReport); by default it writes to standard error.
using UnhandledExceptionReporter
    = std::function<void(const std::string& description, const std::exception_ptr& failure)>;
void setUnhandledExceptionReporter(UnhandledExceptionReporter reporter);
// The report a user reads: a message box in Japanese, with the reason where
// the failure gives one (never the exception's type or its English words,
// which go to standard error).
void installUserFailureReport();
void reportUnhandledException(const std::exception_ptr& e) noexcept;

template <class F> void guarded(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
        reportUnhandledException(std::current_exception());
    }
}

} // namespace tv
