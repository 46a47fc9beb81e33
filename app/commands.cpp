/*
 * Picks the command named by the first word of the command line and runs it. Main answers the help
 * and version words itself, looks other words up in the commands table and passes what follows the
 * name to Command::Run. Run registers the entry's options, parses the words and calls Action with
 * the same Config record that the options were registered for. Results come back as exit statuses,
 * 2 for a command line that cannot be used.
 */
#include "app/commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <vector>

#include "app/config/config.hpp"
#include "app/console.hpp"
#include "app/create.hpp"
#include "app/questionnaire.hpp"
#include "app/version.hpp"
#include "platform/ascii.hpp"
#include "platform/quote.hpp"

namespace app {

namespace {

constexpr std::array<std::string_view, 4> kHelpWords = {"help", "-h", "-help", "--help"};
constexpr std::array<std::string_view, 3> kVersionWords = {"version", "-version", "--version"};

bool OneOf(std::string_view word, std::span<const std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = platform::ToLower(c);
  return lower;
}

// The number of letters to add, drop or change to turn a into b.
size_t EditDistance(std::string_view a, std::string_view b) {
  // row[j] is the distance from the letters of a read so far to the first j letters of b; before
  // any are read that is j additions. One row, overwritten in place, is enough. For ab and b it
  // goes from 0 1 to 1 1 to 2 1, so the distance is 1.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: it is the diagonal neighbour of the next column.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Where the configuration is looked for, as the usage says it.
std::string ConfigurationPlace() {
  if (const auto dir = config::UserConfigDir()) return config::FilePath(*dir);
  return "$XDG_CONFIG_HOME/hourbook/config.json, else ~/.config/hourbook/config.json";
}

}  // namespace

ExitStatus Command::Run(const std::string& program, Arguments words) {
  platform::FlagSet set(program);
  set.SetSynopsis(Synopsis);
  if (Options) {
    if (auto registered = Options(set, Config); !registered) {
      return Fatal(registered.error().message);
    }
  }
  auto positional = set.Parse(words);
  if (!positional) {
    // A request for help arrives as a parse error too, but it ends with status 0.
    if (positional.error().help) {
      Say(set.Usage());
      return ExitStatus{0};
    }
    Usage(positional.error().message, set.Usage());
    return ExitStatus{2};
  }
  // The parser stops at the file: what follows it would otherwise be ignored.
  if (positional->size() > 1) {
    Usage(fmt::format("unexpected argument {} after the request file: options go before it",
                      platform::Quote((*positional)[1])),
          set.Usage());
    return ExitStatus{2};
  }
  // Reached with one file or none; an empty list is left for Action to deal with.
  return Action(*positional, Config);
}

std::map<std::string, Command, std::less<>> commands = [] {
  std::map<std::string, Command, std::less<>> table;
  table["request"] =
      Command{.Action = request,
              .Config = {},
              .Options = {},
              .Synopsis = "request <request-file>",
              .Summary = "asks for the data of an invoice and writes a request file"};
  // Config and Options must name the same record type: the any_cast in OptionsOf throws when they
  // differ.
  table["create"] = Command{.Action = create,
                            .Config = CreateFlags{},
                            .Options = OptionsOf<CreateFlags>(),
                            .Synopsis = "create [options] <request-file>",
                            .Summary = "makes the PDF invoice of a request file"};
  return table;
}();

std::string ProgramUsage(const std::string& program) {
  std::string out =
      fmt::format("Usage: {} <command> [options] <request-file>\n\nCommands:\n", program);
  // The longest synopsis sets the column of the summaries: create's has 31 characters, so
  // request's 22 are padded with 9 spaces.
  size_t width = 0;
  for (const auto& [name, command] : commands) width = std::max(width, command.Synopsis.size());
  for (const auto& [name, command] : commands) {
    out += fmt::format("  {:<{}}  {}\n", command.Synopsis, width, command.Summary);
  }
  out += fmt::format(
      "\nConfiguration: {}\n(GITEA_URL, GITEA_TOKEN, PDF_HOSTNAME and EMAIL_* override its "
      "values)\n\n\"{} <command> -h\" lists the options of a command, \"man hourbook\" tells "
      "everything.\n",
      ConfigurationPlace(), program);
  return out;
}

std::string UnknownCommand(std::string_view word) {
  std::string out = fmt::format("unknown command {}", platform::Quote(word));
  std::vector<std::string_view> close;
  for (const auto& [name, command] : commands) {
    // Lower catches what the distance misses: CREATE is six changes away from create. The views
    // kept in close point at the table's keys, which outlive them. Two matches give no hint.
    if (Lower(word) == name || EditDistance(word, name) <= 2) close.push_back(name);
  }
  if (close.size() == 1) out += fmt::format("\ndid you mean {}?", platform::Quote(close.front()));
  return out;
}

int Main(std::span<const std::string> argv) {
  const std::string program = argv.empty() ? "hourbook" : argv[0];
  if (argv.size() < 2) {
    Usage("", ProgramUsage(program));
    return 2;
  }
  const std::string& word = argv[1];
  if (OneOf(word, kHelpWords)) {
    Say(ProgramUsage(program));
    return 0;
  }
  if (OneOf(word, kVersionWords)) {
    Say(VersionText() + "\n");
    return 0;
  }
  auto it = commands.find(word);
  if (it == commands.end()) {
    Usage(UnknownCommand(word), ProgramUsage(program));
    return 2;
  }
  // The subspan is in range because fewer than two words have returned above.
  return it->second.Run(program, argv.subspan(2)).code;
}

}  // namespace app
