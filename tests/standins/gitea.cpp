/*
 * Serves an imitation of Gitea's REST API from an httplib server and spoils answers on request.
 * Each request is first logged and has its token checked, then goes to the version or the listing
 * handler. A handler builds the correct JSON, asks take() whether this answer gets its fault, and
 * leaves the sending to respond(). The mutex guards only the request log and the counters;
 * handlers read the public settings without it, so these must be in place before clients call.
 * SampleIssues at the end makes up repeatable data for the listings.
 */
#include "tests/standins/gitea.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/timepoint.hpp"

namespace standins {

namespace {

using nlohmann::json;
namespace chr = std::chrono;

// Only fills in the response, so callers return straight after it. It counts nothing itself: a
// 401, 404 or 422 leaves the faulty_answers budget alone.
void Fail(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(json{{"message", message}, {"url", "https://gitea.example/api/swagger"}}.dump(),
                  "application/json");
}

// A query number as Gitea reads it: anything unreadable is the default.
int Number(const std::string& text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "20" gives 20, while "", "20x", "+5" and a value too large
  // for int give the fallback. Negative numbers pass, so callers clamp the result.
  return error == std::errc{} && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

Gitea::Gitea(std::string token, int port) : token_(std::move(token)) {
  // As Go servers do; without it small answers wait for the delayed ACK.
  server_.set_tcp_nodelay(true);
  // Go's server keeps a connection for any number of requests, httplib for 5,
  // and serves each connection on a goroutine: a thread each here, for the
  // pages a client fetches side by side and the connections it keeps.
  server_.set_keep_alive_max_count(1 << 20);
  // A kept-alive connection holds its thread while it is idle too, so a 33rd connection waits
  // until one of the 32 ends. httplib owns the pool returned here.
  server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Gitea answers uncompressed unless ENABLE_GZIP is set; httplib would
    // compress, with brotli at its slowest setting.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    {
      // Logged ahead of the token check, so that refused requests show up in seen() as well.
      const std::lock_guard lock(mutex_);
      seen_.push_back({req.method + " " + req.target + " " + req.version,
                       req.get_header_value("Authorization"),
                       req.get_header_value("Content-Type")});
    }
    // Compares the whole header value, so another scheme such as Bearer gets the 401 too.
    if (req.has_header("Authorization") &&
        req.get_header_value("Authorization") != "token " + token_) {
      Fail(res, 401, "invalid username, password or token");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_.Get("/api/v1/version", [this](const httplib::Request&, httplib::Response& res) {
    respond(res, take(version_fault), json{{"version", version}}.dump());
  });
  server_.Get(R"(/api/v1/repos/([^/]+)/([^/]+)/issues)",
              [this](const httplib::Request& req, httplib::Response& res) {
                {
                  const std::lock_guard lock(mutex_);
                  // Counts this request before taking the maximum. The lock must end before list()
                  // runs, because list() reaches take(), which locks the same non-recursive mutex.
                  // A body sent piecemeal by a content provider goes out after the handler returns
                  // and is no longer counted.
                  mostListings_ = std::max(mostListings_, ++listings_);
                }
                list(req, res);
                const std::lock_guard lock(mutex_);
                --listings_;
              });
  // Comes after all the registration, since requests can arrive from here on.
  running_.emplace(server_, port);
}

Gitea::~Gitea() {
  // Ends the waits first, so that handlers held in stall_ can return before the server they run on
  // is torn down.
  stall_.Stop();
  running_.reset();
}

// Version and listing answers share one budget. With faulty_answers = 2 the first two answers that
// ask for a fault get it and the third is correct; a negative value sets no limit. Test and
// increment happen under one lock, so parallel requests cannot overrun the budget.
Fault Gitea::take(Fault fault) {
  const std::lock_guard lock(mutex_);
  if (fault == Fault::None || (faulty_answers >= 0 && faulted_ >= faulty_answers)) {
    return Fault::None;
  }
  ++faulted_;
  return fault;
}

void Gitea::respond(httplib::Response& res, Fault fault, const std::string& body_json) {
  // Parsed again so that a fault can change the structure and not just the text.
  json body = json::parse(body_json);
  switch (fault) {
    case Fault::Status500:
      return Fail(res, 500, "");
    case Fault::Status503:
    case Fault::Status429:
      res.status = fault == Fault::Status503 ? 503 : 429;
      if (!retry_after.empty()) res.set_header("Retry-After", retry_after);
      res.set_content(fault == Fault::Status503 ? "<html><body>503 Service Temporarily "
                                                  "Unavailable</body></html>"
                                                : "Too Many Requests",
                      "text/html");
      return;
    case Fault::Silent:
      // Holds the handler's thread; the 500 is filled in only once the wait is over.
      stall_.Forever();
      return Fail(res, 500, "");
    case Fault::WrongShape:
      // Still valid JSON, so a client that only checks whether the text parses does not notice: a
      // list moves under "data", and the version object becomes the one element of a list.
      body = body.is_array() ? json{{"data", body}, {"ok", true}} : json::array({body});
      break;
    case Fault::NumberForText:
      if (body.is_array()) {
        for (json& issue : body) issue["title"] = issue["number"];
      } else {
        body["version"] = 1.21;
      }
      break;
    default:
      break;
  }
  std::string text = body.dump();
  // Cut before the length is set, so the HTTP answer is complete and only the JSON is broken: the
  // 20 characters of {"version":"1.21.4"} become {"version".
  if (fault == Fault::MalformedJSON) text.resize(text.size() / 2);
  if (fault == Fault::None || fault == Fault::MalformedJSON || fault == Fault::WrongShape ||
      fault == Fault::NumberForText) {
    return res.set_content(text, "application/json");
  }
  // Taken before the text moves into the lambda below.
  const size_t size = text.size();
  // The full size is announced up front, and httplib calls the provider with a growing offset
  // until that many bytes are written. Returning false drops the connection.
  res.set_content_provider(
      size, "application/json",
      [this, fault, text = std::move(text)](size_t offset, size_t, httplib::DataSink& sink) {
        // For 20 bytes the cut is 10: the first call sends bytes 0 to 9, the next one, at offset
        // 10, breaks off or stalls. A cut of 0 stalls before any body byte.
        const size_t cut = fault == Fault::HeadersStall ? 0 : text.size() / 2;
        switch (fault) {
          case Fault::BreakMidPage:
            if (offset >= cut) return false;  // closes the connection before the end
            return sink.write(text.data() + offset, cut - offset);
          case Fault::Drip:
            // At one byte per call, 20 bytes take 4 seconds. A false from Pause ends the body
            // early.
            return stall_.Pause(std::chrono::milliseconds(200)) &&
                   sink.write(text.data() + offset, 1);
          default:  // a stall, after the cut
            if (offset < cut) return sink.write(text.data() + offset, cut - offset);
            stall_.Forever();
            return false;
        }
      });
}

int Gitea::most_listings_at_once() const {
  const std::lock_guard lock(mutex_);
  return mostListings_;
}

// Returns a copy, so a caller can go through it while further requests are logged.
std::vector<SeenRequest> Gitea::seen() const {
  const std::lock_guard lock(mutex_);
  return seen_;
}

void Gitea::list(const httplib::Request& req, httplib::Response& res) {
  const std::string owner = req.matches[1];
  const std::string name = req.matches[2];
  // The target starts with a slash and includes the query, so both carry over. A redirect comes
  // before the repository lookup and uses up no fault.
  if (!redirect_listing.empty()) return res.set_redirect(redirect_listing + req.target);
  const auto repo = repos.find(owner + "/" + name);
  if (repo == repos.end()) return Fail(res, 404, "The target couldn't be found.");
  const auto param = [&](const char* key) { return req.get_param_value(key); };
  // An empty parameter counts as a missing one.
  const std::string state = param("state").empty() ? "open" : param("state");
  if (state != "open" && state != "closed" && state != "all") {
    return Fail(res, 422, "invalid state");
  }
  std::optional<platform::Time> since, before;
  for (auto [key, target] : {std::pair{"since", &since}, std::pair{"before", &before}}) {
    if (param(key).empty()) continue;
    const auto t = platform::ParseRFC3339(param(key));
    if (!t) return Fail(res, 422, std::string("invalid ") + key);
    *target = *t;
  }
  // A limit of 1000 becomes 50 and 0 becomes 1; page 0 becomes 1. With ignore_page the delay and
  // the fault below go by page 1 as well.
  const int limit = std::clamp(Number(param("limit"), 30), 1, 50);
  const int page = ignore_page ? 1 : std::max(Number(param("page"), 1), 1);
  if (const auto delay = page_delays.find(page); delay != page_delays.end()) {
    stall_.Pause(delay->second);
  }

  // Points into repos, which must not change while a listing is being answered.
  std::vector<const TrackerIssue*> matching;
  for (const TrackerIssue& issue : repo->second) {
    // value() throws on a time that does not parse, so each issue needs a valid `updated`.
    // Instants are compared, so 12:00+02:00 equals 10:00Z, and both bounds are inclusive.
    const auto updated = platform::ParseRFC3339(issue.updated).value().instant;
    if ((state == "all" || issue.state == state) && (!since || updated >= since->instant) &&
        (!before || updated <= before->instant)) {
      matching.push_back(&issue);
    }
  }
  json answer = json::array();
  // At limit 50 page 2 starts at index 50, or at 49 with overlap_pages, which sends issue 49 on
  // pages 1 and 2. A page past the end gives an empty list, not an error.
  size_t first = static_cast<size_t>(page - 1) * static_cast<size_t>(limit);
  // As when an issue closes between two page requests and the listing shifts by one.
  if (overlap_pages && first > 0) --first;
  for (size_t i = first; i < matching.size() && i < first + static_cast<size_t>(limit); ++i) {
    const TrackerIssue& issue = *matching[i];
    const std::string number = std::to_string(issue.number);
    const bool closed = issue.state == "closed" && issue.closed_at_set;
    answer.push_back({
        {"id", 1000 + issue.number},
        {"url", url() + "/api/v1/repos/" + owner + "/" + name + "/issues/" + number},
        {"html_url", url() + "/" + owner + "/" + name + "/issues/" + number},
        {"number", issue.number},
        {"user", {{"id", 1}, {"login", owner}}},
        {"title", issue.title.empty() ? "Issue " + number : issue.title},
        {"body", issue.body},
        {"labels", json::array()},
        {"state", issue.state},
        {"comments", 0},
        {"created_at", issue.updated},
        {"updated_at", issue.updated},
        {"closed_at", closed ? json(issue.updated) : json(nullptr)},
        {"pull_request", nullptr},
        {"repository",
         {{"id", 7}, {"name", name}, {"owner", owner}, {"full_name", owner + "/" + name}}},
    });
  }
  // Counts all matches, not those on this page: with 120 matches page 3 holds 20 issues and the
  // header still says 120. It is set before respond(), so faulty answers carry it too.
  if (send_total) res.set_header("X-Total-Count", std::to_string(matching.size()));
  // With fault_page = 2 page 1 stays correct; passing None to take() uses up nothing.
  const bool faulty = fault_page_only ? page == fault_page : page >= fault_page;
  respond(res, take(faulty ? listing_fault : Fault::None), answer.dump());
}

namespace {

// Paragraphs people write into issue descriptions, cycled to the wanted size.
constexpr const char* kParagraphs[] = {
    "## Ausgangslage\n\nDas Kontaktformular auf der Startseite verschickt keine Bestätigung mehr. "
    "Kundinnen melden, dass sie nach dem Absenden eine leere Seite sehen.\n",
    "## Erledigt\n\n- [x] Fehler im Log gefunden (`SMTP 421` beim Versand)\n"
    "- [x] Zeitüberschreitung für den Mailversand erhöht\n"
    "- [ ] Rückmeldung an Frau Müller schicken\n",
    "| Seite | Vorher | Nachher |\n|---|---:|---:|\n| Startseite | 3,2 s | 0,9 s |\n"
    "| Shop | 4,1 s | 1,3 s |\n| Über uns | 1,0 s | 0,4 s |\n",
    "Die Anpassung in der Konfiguration:\n\n```yaml\nmail:\n  timeout: 30s\n  retries: 3\n```\n",
    "Details stehen im [Betriebshandbuch](https://wiki.example.ch/betrieb/mail) und im "
    "Ticket <https://support.example.ch/t/4711>. Getestet mit *Firefox* und **Safari**.\n",
    "> Bitte vor dem Monatsende deployen, damit die Rechnungsläufe nicht betroffen sind.\n",
};

constexpr const char* kTitles[] = {
    "Kontaktformular verschickt keine Bestätigung",
    "Ladezeit der Startseite verbessern",
    "Rechnungs-PDF: Umlaute in der Adresse",
    "Backup der Datenbank prüfen",
    "Neue Seite «Über uns»",
    "Newsletter-Anmeldung mit Double-Opt-in",
};

// As many as there are titles, so the two cycle in step and a title keeps its duration.
constexpr const char* kDurations[] = {"1h 30min", "45min", "2h", "3h 15min", "20min", "1h"};

}  // namespace

std::map<std::string, std::vector<TrackerIssue>> SampleIssues(const std::vector<std::string>& repos,
                                                              int count, size_t body_bytes,
                                                              const std::string& newest) {
  std::map<std::string, std::vector<TrackerIssue>> out;
  // Enters each repository even when count is 0, so that its listing is empty instead of a 404.
  for (const auto& repo : repos) out[repo];
  // Without repositories the division and the modulo below would be by zero.
  if (repos.empty()) return out;
  const auto start = platform::ParseRFC3339(newest).value();
  for (int i = 0; i < count; ++i) {
    TrackerIssue issue;
    // With two repositories, i = 0, 2, 4 become numbers 1, 2, 3 of the first and i = 1, 3 numbers
    // 1, 2 of the second, so number 1 is the newest in each.
    issue.number = i / static_cast<int>(repos.size()) + 1;
    issue.title = kTitles[i % std::size(kTitles)];
    issue.body =
        std::string("```info\nduration: ") + kDurations[i % std::size(kDurations)] + "\n```\n\n";
    // Adds whole paragraphs until the size is reached, so a body can overshoot by part of one; the
    // info block counts towards it. Starting at i gives neighbouring issues different texts.
    for (size_t p = static_cast<size_t>(i); issue.body.size() < body_bytes; ++p) {
      issue.body += kParagraphs[p % std::size(kParagraphs)];
      issue.body += '\n';
    }
    // One minute apart: issue 90 is dated an hour and a half before `newest`, in the same UTC
    // offset.
    issue.updated = platform::FormatRFC3339({start.instant - chr::minutes{i}, start.offset});
    out[repos[static_cast<size_t>(i) % repos.size()]].push_back(std::move(issue));
  }
  return out;
}

}  // namespace standins
