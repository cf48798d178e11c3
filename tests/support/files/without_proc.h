#pragma once

#include <cstddef>
#include <optional>

namespace vantor {

// Runs `work` in a child process that sees an empty folder at /proc, as where the system has none, and gives back what
// it answered; nothing where this system does not let a test hide /proc. The child shares the test's memory as it was
// at the fork, and runs `work` alone: it may take no lock that another of the test's threads could have held then.
std::optional<size_t> AnswerWithoutProc(size_t (*work)());

}  // namespace vantor
