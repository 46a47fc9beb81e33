#include "app/commands.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "app/console.hpp"
#include "app/create.hpp"
#include "app/questionnaire.hpp"

namespace app {

ExitStatus Command::Run(const std::string& program, Arguments words) {
  if (!Options) {
    std::any none;
    return Action(words, none);
  }
  platform::FlagSet set(program);
  if (auto registered = Options(set, Config); !registered) {
    return Fatal(registered.error().message);
  }
  auto positional = set.Parse(words);
  if (!positional) {
    Usage(positional.error().help ? "" : positional.error().message, set.Usage());
    return ExitStatus{positional.error().help ? 0 : 2};
  }
  return Action(*positional, Config);
}

std::map<std::string, Command, std::less<>> commands = [] {
  std::map<std::string, Command, std::less<>> table;
  table["request"] = Command{.Action = request, .Config = {}, .Options = {}};
  table["create"] =
      Command{.Action = create, .Config = CreateFlags{}, .Options = OptionsOf<CreateFlags>()};
  return table;
}();

int Main(std::span<const std::string> argv) {
  if (argv.size() < 2) return 0;
  auto it = commands.find(argv[1]);
  if (it == commands.end()) {
    Say("cmd not found\n");
    return 0;
  }
  return it->second.Run(argv[0], argv.subspan(2)).code;
}

}  // namespace app
