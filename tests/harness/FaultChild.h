#pragma once
// Faults a test puts on its own process to see how the program meets them, where a real one
// cannot be had on demand: a full disk (a limit on the size of every file written, so that a write
// past it fails with EFBIG) and a folder that cannot be written in (root obeys permissions like any
// user). Both hold for the whole process, so the test runs again in a child process (the same test
// program, the running test only) and the faulty part runs there:
//
//   if (!fixtures::isFaultChild())
//       return fixtures::runInFaultChild({.fileSizeLimitBytes = 100'000});
//   ... make fixtures ...
//   fixtures::applyFaults();   // in force from here on
//   ... the part that meets the fault, with its expectations ...
//
// The child's expectations decide: a child that fails fails the running test, with its output.
// Linux only (setrlimit, capabilities). Main thread only.

#include <QtGlobal>

namespace fixtures {

struct Faults {
    qint64 fileSizeLimitBytes = 0;   // 0: none
    bool obeyPermissions = false;    // root loses its right to ignore file permissions
};

// True in the child that runInFaultChild started.
bool isFaultChild();
// Runs the running test again in a child with the faults and waits for it.
void runInFaultChild(const Faults& faults);
// In the child: puts the faults named by the parent in force, for every thread started from now on
// (the file-size limit holds for every thread at once).
void applyFaults();

} // namespace fixtures
