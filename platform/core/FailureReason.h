#pragma once
// Why a file could not be read or written, in one short Japanese sentence for
// the line under a failure's message. The exceptions carry the program's own
// English account of a failure (paths, calls, offsets), which is for the
// program's developers; the user reads this instead.

#include <exception>
#include <string>

namespace tv {

// The reason for an errno value; empty for one that tells the user nothing
// that he could act on.
std::string failureReason(int errorNumber);
// The reason a failure gives: its errno for an IOException, the encoding for
// an EncodingException; empty for any other.
std::string failureReason(const std::exception& failure);

} // namespace tv
