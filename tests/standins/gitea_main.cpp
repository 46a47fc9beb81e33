// gitea-standin: a stand-in Gitea tracker on a loopback port, for the demo,
// scripts and benchmarks. Prints its port, serves until SIGINT or SIGTERM.

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/timepoint.hpp"
#include "tests/standins/gitea.hpp"
#include "tests/standins/serve.hpp"

namespace {

using nlohmann::json;

// {"owner/repo": [{"number", "title", "body", "state", "hours_ago"}, ...]};
// hours_ago dates the closing (or, for open issues, the last update) back
// from now, so that a fixture stays inside the billing month.
std::map<std::string, std::vector<standins::TrackerIssue>> readFixture(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path);
  const json fixture = json::parse(file);
  // Read once, so that the distances between issues are exactly those in the fixture.
  const platform::Time now = platform::Now();
  std::map<std::string, std::vector<standins::TrackerIssue>> repos;
  for (const auto& [repo, issues] : fixture.items()) {
    // Creates the entry even for an empty list, so the repository is known and lists nothing.
    auto& list = repos[repo];
    for (const json& item : issues) {
      standins::TrackerIssue issue;
      // The only required key: at() throws without it, and main then exits with 1.
      issue.number = item.at("number").get<int64_t>();
      issue.title = item.value("title", "");
      // A missing body becomes empty and replaces the default info block of TrackerIssue.
      issue.body = item.value("body", "");
      issue.state = item.value("state", "closed");
      // Fractions work: 1.5 is 90 minutes ago.
      const auto ago =
          std::chrono::duration<double, std::ratio<3600>>(item.value("hours_ago", 1.0));
      issue.updated = platform::FormatRFC3339(
          {now.instant - std::chrono::duration_cast<std::chrono::nanoseconds>(ago), now.offset});
      list.push_back(std::move(issue));
    }
  }
  return repos;
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    // Drops empty parts, so "a/b,,c/d," gives two names and an empty text gives none.
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  // "issues" has no default on purpose of the contains() test below, which chooses between fixture
  // and generated issues.
  std::map<std::string, std::string> options{{"port", "0"},         {"token", ""},
                                             {"version", "1.21.4"}, {"repos", "acme/website"},
                                             {"generate", "0"},     {"body-bytes", "2048"}};
  if (!standins::ReadOptions(argc, argv,
                             {{"port", "N"},
                              {"token", "TOKEN"},
                              {"version", "VERSION"},
                              {"issues", "FILE.json"},
                              {"generate", "COUNT"},
                              {"repos", "OWNER/REPO,..."},
                              {"body-bytes", "BYTES"}},
                             options)) {
    // Bad usage ends with 2, an exception further down with 1.
    return 2;
  }
  try {
    // Threads inherit the signal mask of the thread that starts them, so this has to come before
    // the tracker starts its server.
    standins::BlockStopSignals();
    standins::Gitea tracker(options["token"], std::stoi(options["port"]));
    tracker.version = options["version"];
    if (options.contains("issues")) {
      tracker.repos = readFixture(options["issues"]);
    } else {
      // With the default count of 0 the named repositories exist but hold no issues. A count or
      // size that is not a number throws and ends in the handler below.
      tracker.repos = standins::SampleIssues(
          splitCommas(options["repos"]), std::stoi(options["generate"]),
          std::stoul(options["body-bytes"]), platform::FormatRFC3339(platform::Now()));
    }
    standins::ServeUntilStopped(tracker.port());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
