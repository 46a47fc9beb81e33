#include "app/commands.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "app/create.hpp"
#include "app/questionnaire.hpp"
#include "platform/fatal.hpp"

namespace app {

ExitStatus cmd::Run(const std::string& program, Arguments words) {
  if (!options) {
    std::any none;
    return cmd(words, none);
  }
  platform::FlagSet set(program);
  if (auto registered = options(set, config); !registered) {
    platform::WriteFatalLine(registered.error().message);
    return ExitStatus{1};
  }
  auto positional = set.Parse(words);
  if (!positional) {
    if (!positional.error().help) fmt::print(stderr, "{}\n", positional.error().message);
    fmt::print(stderr, "{}", set.Usage());
    return ExitStatus{positional.error().help ? 0 : 2};
  }
  return cmd(*positional, config);
}

std::map<std::string, cmd, std::less<>> commands = [] {
  std::map<std::string, cmd, std::less<>> table;
  table["request"] = cmd{.cmd = request, .config = {}, .options = {}};
  table["create"] =
      cmd{.cmd = create, .config = createFlags{}, .options = OptionsOf<createFlags>()};
  return table;
}();

int Main(std::span<const std::string> argv) {
  if (argv.size() < 2) return 0;
  auto it = commands.find(argv[1]);
  if (it == commands.end()) {
    fmt::print("cmd not found\n");
    return 0;
  }
  return it->second.Run(argv[0], argv.subspan(2)).code;
}

}  // namespace app
