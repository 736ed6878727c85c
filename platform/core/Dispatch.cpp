/*
 * Keeps one process-wide reporter in a function-local static. reportUnhandledException turns the
 * exception into a text description and passes it to that reporter, or to standard error when none
 * is set. installUserFailureReport sets a reporter that also shows the user a message box.
 */
#include "platform/core/Dispatch.h"

#include "platform/core/Errors.h"
#include "platform/core/FailureReason.h"
#include "platform/core/Services.h"

#include <cstdio>
#include <typeinfo>

namespace tv {

namespace {
UnhandledExceptionReporter& reporter()
{
    static UnhandledExceptionReporter r;
    return r;
}
} // namespace

std::string describeException(const std::exception_ptr& e)
{
    try {
        // A null exception_ptr skips the rethrow and falls through to "no exception".
        if (e)
            std::rethrow_exception(e);
    } catch (const NilObjectException& x) {
        return std::string("NilObjectException: ") + x.what();
    } catch (const std::exception& x) {
        return std::string(typeid(x).name()) + ": " + x.what();
    } catch (...) {
        return "unknown exception";
    }
    return "no exception";
}

void setUnhandledExceptionReporter(UnhandledExceptionReporter r)
{
    reporter() = std::move(r);
}

void reportUnhandledException(const std::exception_ptr& e) noexcept
{
    // Everything is caught because the function is noexcept: a reporter or description that threw
    // would otherwise end the process.
    try {
        std::string description = describeException(e);
        if (reporter())
            reporter()(description, e);
        else
            std::fprintf(stderr, "tesvora: unhandled exception: %s\n", description.c_str());
    } catch (...) {
        std::fprintf(stderr, "tesvora: unhandled exception while reporting one\n");
    }
}

void installUserFailureReport()
{
    setUnhandledExceptionReporter([](const std::string& description, const std::exception_ptr& failure) {
        std::fprintf(stderr, "tesvora: unhandled exception: %s\n", description.c_str());
        std::string reason;
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            // The reason stays empty for a failure that is not a std::exception, and for one
            // failureReason has no words for.
            reason = failureReason(e);
        } catch (...) {
        }
        MsgBox("予期しないエラーが発生しました。", reason);
    });
}

} // namespace tv
