#pragma once
// The windows of every subsystem, for the program and the tests that start
// the shell whole.

namespace tv {

// Registers each subsystem's window factories with the shell, by class name,
// and makes every pass run with its windows.
void registerAllWindows();

} // namespace tv
