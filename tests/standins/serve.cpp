/*
 * Merges --name value pairs into the caller's map and runs the stop protocol of the server
 * programs: signals blocked early, port printed, then one signal taken synchronously.
 */
#include "tests/standins/serve.hpp"

#include <signal.h>

#include <cstdio>

namespace standins {

bool ReadOptions(int argc, char** argv, const std::map<std::string, std::string>& known,
                 std::map<std::string, std::string>& options) {
  for (int i = 1; i < argc; i += 2) {
    const std::string word = argv[i];
    const std::string name = word.starts_with("--") ? word.substr(2) : "";
    if (!known.contains(name) || i + 1 >= argc) {
      std::fprintf(stderr, "%s: %s\nusage: %s", argv[0],
                   known.contains(name) ? ("--" + name + " needs a value").c_str()
                                        : ("unknown option " + word).c_str(),
                   argv[0]);
      for (const auto& [option, meaning] : known) {
        std::fprintf(stderr, " [--%s %s]", option.c_str(), meaning.c_str());
      }
      std::fprintf(stderr, "\n");
      return false;
    }
    // A repeated option keeps its last value, and defaults the caller put in the map survive
    // unless named.
    options[name] = argv[i + 1];
  }
  return true;
}

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ServeUntilStopped(int port) {
  std::printf("%d\n", port);
  // Stdout is fully buffered when it is a pipe; unflushed, the port would stay here while sigwait
  // blocks and the reader waits.
  std::fflush(stdout);
  const sigset_t set = stopSignals();
  int signal = 0;
  sigwait(&set, &signal);
}

}  // namespace standins
