/*
 * Measures how fast a page of 1,000 issues is decoded from JSON. Page builds the text once, using
 * Body for the descriptions and Text to turn titles and descriptions into JSON strings. The
 * benchmark then decodes that same text in each iteration and reports time and throughput.
 */
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "platform/jsonwrite.hpp"
#include "tracker/records.hpp"

namespace {

// About 2 KB of Markdown after the info block, with the characters that the
// tracker escapes (line ends, quotes, <, >, &).
std::string Body(int n) {
  std::string body = "```info\nduration: 1h 30min\n```\n";
  body += fmt::format("# Anmeldung mit Passkeys (#{})\n\n", n);
  // The size is checked before each append, so the result reaches at least 2048 bytes and ends on
  // a complete paragraph, overshooting by less than one. The info block and heading count towards
  // the size.
  while (body.size() < 2048) {
    body +=
        "Die Anmeldung soll neben dem Passwort auch **Passkeys** unterstützen, siehe "
        "<https://wiki.example.ch/auth?a=1&b=2> und \"Konzept\".\n- [x] Registrierung\n";
  }
  return body;
}

// Provides the values for {3} and {4} in Page's template, which has no quotes of its own around
// them.
std::string Text(std::string_view s) {
  std::string out;
  platform::AppendJSONString(out, s);
  return out;
}

// One page of 1,000 closed issues as Gitea writes it: every field of its issue
// record, with the user, label and repository objects.
std::string Page() {
  // Passed to the format call as an argument, so its braces stay single; those in the template
  // itself are doubled to come out as literal braces.
  const std::string user =
      R"({"id":3,"login":"anna","login_name":"","source_id":0,"full_name":"Anna Muster",)"
      R"("email":"anna@example.ch","avatar_url":"https://gitea.example.ch/avatars/5d41402a",)"
      R"("html_url":"https://gitea.example.ch/anna","language":"de-DE","is_admin":false,)"
      R"("last_login":"2025-03-01T09:12:44+01:00","created":"2021-04-12T16:03:10+02:00",)"
      R"("restricted":false,"active":true,"prohibit_login":false,"location":"Bern",)"
      R"("website":"","description":"","visibility":"public","followers_count":2,)"
      R"("following_count":1,"starred_repos_count":4,"username":"anna"})";
  std::string page = "[";
  for (int n = 1; n <= 1000; ++n) {
    // Separates the records: written before each one except the first, so the array has no
    // trailing comma.
    if (n > 1) page += ',';
    // The id and the issue number differ: n = 1 gives id 100001 and number 1, and the number also
    // ends both issue URLs.
    page += fmt::format(
        R"({{"id":{0},"url":"https://gitea.example.ch/api/v1/repos/acme/website/issues/{1}",)"
        R"("html_url":"https://gitea.example.ch/acme/website/issues/{1}","number":{1},)"
        R"("user":{2},"original_author":"","original_author_id":0,"title":{3},"body":{4},)"
        R"("ref":"","assets":[],"labels":[{{"id":7,"name":"feature","exclusive":false,)"
        R"("is_archived":false,"color":"0075ca","description":"Neue Funktion",)"
        R"("url":"https://gitea.example.ch/api/v1/repos/acme/website/labels/7"}}],)"
        R"("milestone":null,"assignee":null,"assignees":null,"state":"closed",)"
        R"("is_locked":false,"comments":2,"created_at":"2025-02-03T08:15:00+01:00",)"
        R"("updated_at":"2025-03-04T17:40:21+01:00","closed_at":"2025-03-04T17:40:21+01:00",)"
        R"("due_date":null,"pull_request":null,"repository":{{"id":12,"name":"website",)"
        R"("owner":"acme","full_name":"acme/website"}},"pin_order":0}})",
        100000 + n, n, user, Text(fmt::format("Anmeldung mit Passkeys, Teil {}", n)),
        Text(Body(n)));
  }
  return page + "]";
}

void BM_DecodeIssues1000(benchmark::State& state) {
  const std::string page = Page();
  for (auto _ : state) {
    auto issues = tracker::DecodeIssues(page);
    // The count is checked as well as the result, so a decoder that drops records can't pass for a
    // fast one.
    if (!issues || issues->size() != 1000) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(issues);
  }
  // Total bytes are the iterations times the page size, from which the library derives bytes per
  // second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_DecodeIssues1000)->Unit(benchmark::kMillisecond);

}  // namespace
