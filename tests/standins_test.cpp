// The stand-in programs as the demo and the benchmark start them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tests/process.hpp"

namespace {

using testing_support::Background;
using testing_support::Launch;

const std::string kStandins = HOURBOOK_STANDINS;

// Running in the source directory lets options name files relative to it, as the demo issues below
// do.
Launch standin(const std::string& name, std::vector<std::string> options) {
  Launch launch;
  launch.argv = {kStandins + "/" + name};
  launch.argv.insert(launch.argv.end(), options.begin(), options.end());
  launch.cwd = HOURBOOK_SOURCE_DIR;
  return launch;
}

// The numbers of the closed issues that the tracker lists for the repository.
std::vector<int64_t> closedNumbers(httplib::Client& client, const std::string& repo) {
  const auto res = client.Get("/api/v1/repos/" + repo + "/issues?state=closed&limit=50",
                              {{"Authorization", "token t0k"}});
  std::vector<int64_t> numbers;
  // A failed request gives an empty list, so the caller's ElementsAre reports the mismatch and
  // nothing tries to parse an error body.
  if (!res || res->status != 200) return numbers;
  for (const auto& issue : nlohmann::json::parse(res->body)) numbers.push_back(issue["number"]);
  return numbers;
}

TEST(StandinsTest, TrackerServesGeneratedIssuesAndTheDemoSample) {
  Background generated(
      standin("gitea-standin", {"--generate", "5", "--repos", "acme/a,acme/b", "--token", "t0k"}));
  // The program's first output line is its port; reading it also waits until the server has been
  // bound, so the client can connect.
  httplib::Client tracker("127.0.0.1", std::stoi(generated.ReadLine()));
  // Five generated issues over two repositories split three to two, and the numbering starts at 1
  // in each.
  EXPECT_THAT(closedNumbers(tracker, "acme/a"), testing::ElementsAre(1, 2, 3));
  EXPECT_THAT(closedNumbers(tracker, "acme/b"), testing::ElementsAre(1, 2));
  const auto refused = tracker.Get("/api/v1/version", {{"Authorization", "token wrong"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(generated.Stop(), 0);

  Background sample(
      standin("gitea-standin", {"--issues", "tests/standins/demo-issues.json", "--token", "t0k"}));
  httplib::Client demo("127.0.0.1", std::stoi(sample.ReadLine()));
  // ElementsAre checks order too: 38 comes after 45, so the list must not arrive sorted by number.
  EXPECT_THAT(closedNumbers(demo, "acme/website"), testing::ElementsAre(41, 44, 45, 38));
  EXPECT_THAT(closedNumbers(demo, "acme/shop"), testing::ElementsAre(112, 115));
  EXPECT_EQ(sample.Stop(), 0);
}

TEST(StandinsTest, ConverterAnswersWithTheFixedPdfOrRefusesTheForm) {
  const testing_support::TempDir dir;
  // The program exits with an error unless the file begins with "%PDF-", so even this tiny sample
  // carries the header.
  const std::string pdf = dir.Write("fixed.pdf", "%PDF-1.4\n%%EOF\n");
  Background running(standin("gotenberg-standin", {"--pdf", pdf}));
  httplib::Client converter("127.0.0.1", std::stoi(running.ReadLine()));
  httplib::MultipartFormDataItems form = {
      {"files", "<html></html>", "index.html", "application/octet-stream"}};
  // The order counts as well as the values: the converter expects the file part first and then
  // these eight fields.
  for (const auto& [name, value] :
       {std::pair{"paperWidth", "8.270000in"}, std::pair{"paperHeight", "11.700000in"},
        std::pair{"marginTop", "0.000000in"}, std::pair{"marginBottom", "0.000000in"},
        std::pair{"marginLeft", "0.000000in"}, std::pair{"marginRight", "0.000000in"},
        std::pair{"skipNetworkIdleEvent", "true"}, std::pair{"emulatedMediaType", "print"}}) {
    // An empty filename and content type make the part a plain form field rather than a file.
    form.push_back({name, value, "", ""});
  }
  const auto converted = converter.Post("/forms/chromium/convert/html", form);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->status, 200);
  EXPECT_EQ(converted->body, "%PDF-1.4\n%%EOF\n");
  // Dropping the last part, emulatedMediaType, leaves seven of the eight page fields, enough to
  // turn the same request into a 400.
  form.pop_back();
  const auto refused = converter.Post("/forms/chromium/convert/html", form);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(running.Stop(), 0);
}

TEST(StandinsTest, UnknownOptionsAreRefused) {
  for (const char* name : {"gitea-standin", "gotenberg-standin"}) {
    Launch launch = standin(name, {"--colour", "blue"});
    // Status 2 marks a usage error, as opposed to 1 for a failure at start. RunProcess is enough
    // here because the program is expected to exit by itself before serving.
    EXPECT_EQ(testing_support::RunProcess(launch).status, 2) << name;
  }
}

}  // namespace
