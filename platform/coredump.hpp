#pragma once

#include "platform/error.hpp"

namespace platform {

// Turns off core dumps for the rest of the process, so that secrets in its
// memory are not written to disk when it crashes: the core size limit goes
// to zero and the process is marked not dumpable (which also keeps other
// processes of the same user from reading its memory).
Result<void> ForbidCoreDumps();

}  // namespace platform
