// gotenberg-standin: a stand-in Gotenberg conversion server on a loopback
// port, for the demo, scripts and benchmarks. Prints its port, serves until
// SIGINT or SIGTERM. With --keep, each accepted document is written to that file.

#include <cstdio>

#include "tests/standins/gotenberg.hpp"
#include "tests/standins/serve.hpp"
#include "tests/support/process.hpp"

int main(int argc, char** argv) {
  std::map<std::string, std::string> options{{"port", "0"}, {"break", "none"}};
  if (!standins::ReadOptions(argc, argv,
                             {{"port", "N"},
                              {"pdf", "FILE.pdf"},
                              {"break", "none|503|after-headers|mid-body"},
                              {"keep", "FILE.html"}},
                             options)) {
    return 2;
  }
  const std::map<std::string, standins::Breakage> breakages{
      {"none", standins::Breakage::None},
      {"503", standins::Breakage::Status503},
      {"after-headers", standins::Breakage::AfterHeaders},
      {"mid-body", standins::Breakage::MidBody}};
  const auto breakage = breakages.find(options["break"]);
  if (breakage == breakages.end()) {
    std::fprintf(stderr, "%s: --break is one of none, 503, after-headers, mid-body\n", argv[0]);
    return 2;
  }
  try {
    standins::BlockStopSignals();
    standins::Gotenberg converter(std::stoi(options["port"]));
    converter.breakage = breakage->second;
    if (options.contains("keep")) converter.keep = options["keep"];
    if (options.contains("pdf")) {
      converter.pdf = testing_support::ReadFile(options["pdf"]);
      if (!converter.pdf->starts_with("%PDF-"))
        throw std::runtime_error(options["pdf"] + " is no PDF");
    }
    standins::ServeUntilStopped(converter.port());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
