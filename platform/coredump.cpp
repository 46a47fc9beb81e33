/*
 * Makes two system calls in turn and stops at the first that fails.
 */
#include "platform/coredump.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

Result<void> ForbidCoreDumps() {
  // The hard limit is zero too, so an unprivileged process cannot raise it again.
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) {
    return fail(std::string("setrlimit RLIMIT_CORE: ") + std::strerror(errno));
  }
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return fail(std::string("prctl PR_SET_DUMPABLE: ") + std::strerror(errno));
  }
  return {};
}

}  // namespace platform
