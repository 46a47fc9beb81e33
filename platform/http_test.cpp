#include "platform/http.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback.hpp"
#include "tests/support/process.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(HttpTest, TellsWhatGoesInTheClearBeyondThisMachine) {
  struct Case {
    const char* url;
    bool clear;
  };
  const Case cases[] = {
      {"http://gitea.example.ch", true},   {"HTTP://10.0.0.7:3000/git", true},
      {"https://gitea.example.ch", false}, {"http://localhost:3000", false},
      {"http://127.0.0.1:3000", false},    {"http://127.8.9.10", false},
      {"http://[::1]:3000", false},        {"http://LOCALHOST", false},
      {"http://tracker.localhost", false}, {"http://127.0.0.1.example.ch", true},
  };
  for (const Case& c : cases) EXPECT_EQ(InTheClear(c.url), c.clear) << c.url;
}

TEST(HttpTest, KeepsTheFinalAnswerOfARedirectChain) {
  httplib::Server server;
  server.Get("/old",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
  server.Get("/new", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 404;
    res.set_header("X-Total-Count", "7");
    res.set_content(req.get_header_value("X-Probe"), "text/plain");
  });
  const testing_support::LoopbackServer running(server);
  const std::string base = running.url();

  const auto response = Send({.URL = base + "/old", .Headers = {"X-Probe: sent"}});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->Status, 404);
  EXPECT_EQ(response->StatusLine, "404 Not Found");
  EXPECT_FALSE(response->OK());
  EXPECT_EQ(response->Header("x-total-count"), "7");
  EXPECT_EQ(response->Header("Location"), std::nullopt);  // belonged to the redirect
  EXPECT_EQ(response->Body, "sent");
}

// The client's port as the server saw it, which tells connections apart.
void AnswerWithThePeerPort(httplib::Server& server) {
  server.Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.remote_port), "text/plain");
  });
}

// The ports of count requests in a row to /peer.
std::vector<std::string> PeerPorts(const std::string& base, int count) {
  std::vector<std::string> ports;
  for (int i = 0; i < count; ++i) {
    const auto response = i % 2 == 0
                              ? Send({.URL = base + "/peer"})
                              : SendRetrying({.URL = base + "/peer"}, RetryPolicy{.Waits = {}});
    EXPECT_TRUE(response) << response.error().message;
    ports.push_back(response ? response->Body : "");
  }
  return ports;
}

TEST(HttpTest, ReusesTheConnectionAndKeepsAnswersOpenAtOnceApart) {
  httplib::Server server;
  AnswerWithThePeerPort(server);
  // Larger than what a transfer holds while another is read.
  const auto pattern = [](char first) {
    std::string text(3 << 20, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(first + i % 23);
    return text;
  };
  server.Get("/a", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(pattern('a'), "text/plain");
  });
  server.Get("/b", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(pattern('A'), "text/plain");
  });
  const testing_support::LoopbackServer running(server);

  const auto ports = PeerPorts(running.url(), 4);
  EXPECT_THAT(ports, ::testing::Each(ports.front()));

  // Two answers whose bodies are on the way at once, the later one read first.
  auto a = Open(HttpRequest{.URL = running.url() + "/a"});
  ASSERT_TRUE(a) << a.error().message;
  auto b = Open(HttpRequest{.URL = running.url() + "/b"});
  ASSERT_TRUE(b) << b.error().message;
  const auto b_body = ReadAll(*b->Body);
  ASSERT_TRUE(b_body) << b_body.error().message;
  const auto a_body = ReadAll(*a->Body);
  ASSERT_TRUE(a_body) << a_body.error().message;
  EXPECT_TRUE(*a_body == pattern('a'));
  EXPECT_TRUE(*b_body == pattern('A'));
}

TEST(HttpTest, SendsTheMethodAndBodyAndRefusesLineBreaksInHeaders) {
  httplib::Server server;
  std::vector<std::string> seen;
  const auto record = [&](const httplib::Request& req, httplib::Response& res) {
    seen.push_back(req.method + " " + req.body + " " + req.get_header_value("Content-Length") +
                   (req.has_header("Expect") ? " expect" : ""));
    res.status = 201;
  };
  server.Post("/items", record);
  server.Put("/items", record);
  const testing_support::LoopbackServer running(server);
  const std::string url = running.url() + "/items";
  const std::string large(2 << 20, 'x');

  struct Case {
    const char* name;
    HttpRequest request;
    std::string seen;  // empty: refused before sending
  };
  const Case cases[] = {
      {"post", {.Method = "POST", .URL = url, .Body = "a=1"}, "POST a=1 3"},
      {"post without body", {.Method = "POST", .URL = url}, "POST  0"},
      {"put", {.Method = "PUT", .URL = url, .Body = "b"}, "PUT b 1"},
      {"large post",
       {.Method = "POST", .URL = url, .Headers = {"Content-Type: text/plain"}, .Body = large},
       "POST " + large + " " + std::to_string(large.size())},
      {"line break in a header",
       {.Method = "POST", .URL = url, .Headers = {"X-A: 1\r\nX-B: 2"}},
       ""},
      {"line feed in a header", {.Method = "POST", .URL = url, .Headers = {"X-A: 1\nX-B: 2"}}, ""},
      {"method with a blank", {.Method = "POST /x", .URL = url}, ""},
  };
  for (const Case& c : cases) {
    seen.clear();
    const auto response = Send(c.request);
    if (c.seen.empty()) {
      EXPECT_FALSE(response) << c.name;
      EXPECT_TRUE(seen.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(response) << c.name << ": " << response.error().message;
    EXPECT_EQ(response->Status, 201) << c.name;
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_TRUE(seen[0] == c.seen) << c.name << ": " << seen[0].substr(0, 40);
  }
}

TEST(HttpTest, SendsAFormPartByPartAndAgainAfterARedirect) {
  httplib::Server server;
  server.Post("/old", [](const httplib::Request&, httplib::Response& res) {
    res.status = 307;
    res.set_header("Location", "/new");
  });
  std::string seen;
  server.Post("/new", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.get_header_value("Content-Type");
    for (const auto& [key, file] : req.files) {
      seen += "|" + key + "=" + file.filename + "," + file.content_type + "," + file.content;
    }
    res.set_content("ok", "text/plain");
  });
  const testing_support::LoopbackServer running(server);

  std::string document(200000, 'x');
  document += "\r\n--not-the-boundary\r\n";
  const HttpRequest request{
      .Method = "POST",
      .URL = running.url() + "/old",
      .Form = {
          {.Name = "files", .FileName = "index.html", .ContentType = "text/html", .Data = document},
          {.Name = "paperWidth", .Data = "8.27in"},
          {.Name = "empty", .Data = ""}}};
  for (int i = 0; i < 2; ++i) {
    const auto response = Send(request);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->Body, "ok");
    EXPECT_THAT(seen, ::testing::StartsWith("multipart/form-data; boundary=-"));
    EXPECT_THAT(seen, HasSubstr("|files=index.html,text/html," + document + "|"));
    EXPECT_THAT(seen, HasSubstr("|paperWidth=,,8.27in"));
    EXPECT_THAT(seen, HasSubstr("|empty=,,"));
  }
  const std::string first = seen;
  ASSERT_TRUE(Send(request));
  // A boundary of its own for each request.
  EXPECT_NE(seen.substr(0, seen.find('|')), first.substr(0, first.find('|')));
}

TEST(HttpTest, TransportFailureShowsTheURLWithoutPassword) {
  const int port = testing_support::ClosedLoopbackPort();
  const auto response =
      Send({.URL = "http://hb:hunter2@127.0.0.1:" + std::to_string(port) + "/api"});
  ASSERT_FALSE(response);
  EXPECT_THAT(response.error().message,
              HasSubstr("GET http://hb:xxxxx@127.0.0.1:" + std::to_string(port) + "/api: "));
  EXPECT_THAT(response.error().message, ::testing::Not(HasSubstr("hunter2")));
}

// A server of numbered answers, /n/<i>, that records the order in which the
// requests arrived and how many were being answered at once. What a request
// gets is up to the test; by default "answer <i>". Handlers that wait end
// once the test is over.
class Numbered {
 public:
  using Answer = std::function<void(int i, int arrival, httplib::Response&)>;

  explicit Numbered(httplib::Server& server) : server_(server) {
    server.Get(R"(/n/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      const int i = std::stoi(req.matches[1]);
      int arrival = 0;
      {
        const std::lock_guard lock(mutex_);
        arrived_.push_back(i);
        ports_[i] = req.remote_port;
        arrival = static_cast<int>(std::count(arrived_.begin(), arrived_.end(), i));
        most_ = std::max(most_, ++now_);
      }
      res.set_content("answer " + std::to_string(i), "text/plain");
      if (answer) answer(i, arrival, res);
      const std::lock_guard lock(mutex_);
      --now_;
    });
  }
  ~Numbered() {
    Stop();
    running_.reset();
  }

  // Serves once every handler is set; the waits end before the server stops.
  const testing_support::LoopbackServer& Serve() { return running_.emplace(server_); }

  // Set before requests come.
  Answer answer;

  std::vector<int> arrived() const {
    const std::lock_guard lock(mutex_);
    return arrived_;
  }
  int most_at_once() const {
    const std::lock_guard lock(mutex_);
    return most_;
  }
  int port_of(int i) const {
    const std::lock_guard lock(mutex_);
    return ports_.at(i);
  }
  // Waits that long, or less once the test is over; whether it was the whole wait.
  bool Wait(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  void Stop() { stopping_ = true; }

 private:
  mutable std::mutex mutex_;
  std::vector<int> arrived_;
  std::map<int, int> ports_;
  int now_ = 0;
  int most_ = 0;
  std::atomic<bool> stopping_ = false;
  httplib::Server& server_;
  std::optional<testing_support::LoopbackServer> running_;
};

std::function<HttpRequest(size_t)> NumberedRequests(const std::string& base) {
  return [base](size_t i) { return HttpRequest{.URL = base + "/n/" + std::to_string(i)}; };
}

// Every answer that the batch hands over, in order, up to its end or failure.
struct Taken {
  std::vector<std::string> bodies;
  std::optional<Error> error;
};

Taken TakeAll(HttpBatch& batch) {
  Taken taken;
  while (true) {
    auto next = batch.Next();
    if (!next) {
      taken.error = next.error();
      return taken;
    }
    if (!*next) return taken;
    taken.bodies.push_back((*next)->Body);
  }
}

std::vector<std::string> Answers(int from, int to) {
  std::vector<std::string> answers;
  for (int i = from; i < to; ++i) answers.push_back("answer " + std::to_string(i));
  return answers;
}

TEST(HttpBatchTest, AnswersComeInRequestOrderWithAtMostInFlightOnTheWay) {
  httplib::Server server;
  Numbered numbered(server);
  size_t arrivedBeforeTheFirstAnswer = 0;
  numbered.answer = [&](int i, int, httplib::Response&) {
    numbered.Wait(std::chrono::milliseconds(i == 0 ? 300 : 100));
    if (i == 0) arrivedBeforeTheFirstAnswer = numbered.arrived().size();
  };
  const auto& running = numbered.Serve();

  HttpBatch batch(NumberedRequests(running.url()), 9, RetryPolicy{.Waits = {}}, 3);
  const Taken taken = TakeAll(batch);
  ASSERT_FALSE(taken.error) << taken.error->message;
  EXPECT_EQ(taken.bodies, Answers(0, 9));
  const auto after = batch.Next();
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);

  // Three at a time while the slow first one kept its place; none beyond twice three
  // before it was taken.
  EXPECT_EQ(arrivedBeforeTheFirstAnswer, 6u);
  EXPECT_EQ(numbered.most_at_once(), 3);
  EXPECT_EQ(numbered.arrived().size(), 9u);

  HttpBatch none(NumberedRequests(running.url()), 0, RetryPolicy{}, 3);
  const auto nothing = none.Next();
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);
}

TEST(HttpBatchTest, ARequestWaitingForItsNextTryLetsTheOthersGoOn) {
  httplib::Server server;
  Numbered numbered(server);
  numbered.answer = [](int i, int arrival, httplib::Response& res) {
    if (i == 2 && arrival == 1) {
      res.status = 503;
      res.set_content("busy", "text/plain");
    }
  };
  const auto& running = numbered.Serve();

  std::vector<std::string> lines;
  RetryPolicy policy{.Waits = {std::chrono::milliseconds(400)},
                     .OnRetry = [&](std::string_view line) { lines.emplace_back(line); },
                     .Random = [] { return 0.5; }};
  HttpBatch batch(NumberedRequests(running.url()), 6, policy, 3);
  const Taken taken = TakeAll(batch);
  ASSERT_FALSE(taken.error) << taken.error->message;
  EXPECT_EQ(taken.bodies, Answers(0, 6));
  EXPECT_THAT(lines, ::testing::ElementsAre("GET " + running.url() +
                                            "/n/2: 503 Service Unavailable; try 2 of 2 in 0.4 s"));

  // The ones after it in the window were answered while it waited.
  const std::vector<int> arrived = numbered.arrived();
  const auto again = std::find(std::find(arrived.begin(), arrived.end(), 2) + 1, arrived.end(), 2);
  ASSERT_NE(again, arrived.end());
  for (const int i : {3, 4}) {
    EXPECT_LT(std::find(arrived.begin(), arrived.end(), i), again) << i;
  }
}

TEST(HttpBatchTest, AFailureEndsTheBatchAfterTheAnswersBeforeIt) {
  httplib::Server server;
  Numbered numbered(server);
  numbered.answer = [&](int i, int, httplib::Response& res) {
    // The first answer in time; then the third fails, then the second.
    if (i <= 2) numbered.Wait(std::chrono::milliseconds(150 - 50 * i));
    if (i == 1 || i == 2) res.set_content(std::string(4000, 'x'), "text/plain");
    if (i == 3) {
      // Half the answer, then the rest much later: not on a connection taken again.
      const auto body = std::make_shared<std::string>(100000, 'y');
      res.body.clear();
      res.set_content_provider(body->size(), "text/plain",
                               [&numbered, body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0 && !numbered.Wait(std::chrono::seconds(3))) {
                                   return false;
                                 }
                                 const size_t n =
                                     offset == 0 ? body->size() / 2 : body->size() - offset;
                                 return sink.write(body->data() + offset, n);
                               });
    }
  };
  AnswerWithThePeerPort(server);
  const auto& running = numbered.Serve();

  const auto make = [&](size_t i) {
    HttpRequest request = NumberedRequests(running.url())(i);
    if (i == 1 || i == 2) request.Limits.MaxBody = 1000;  // fails for good
    return request;
  };
  const auto start = std::chrono::steady_clock::now();
  HttpBatch batch(make, 8, RetryPolicy{.Waits = {std::chrono::milliseconds(10)}}, 4);
  const Taken taken = TakeAll(batch);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(taken.bodies, Answers(0, 1));
  ASSERT_TRUE(taken.error);
  EXPECT_THAT(taken.error->message,
              ::testing::StartsWith("GET " + running.url() + "/n/1: the answer is larger than"));
  const auto again = batch.Next();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, taken.error->message);

  // Those after the failure were cancelled or never sent.
  const std::vector<int> arrived = numbered.arrived();
  EXPECT_THAT(arrived, ::testing::UnorderedElementsAre(0, 1, 2, 3));
  const auto peer = Send({.URL = running.url() + "/peer"});
  ASSERT_TRUE(peer) << peer.error().message;
  EXPECT_NE(peer->Body, std::to_string(numbered.port_of(3)));
}

TEST(HttpBatchTest, AStalledRequestEndsByItsBounds) {
  struct Case {
    const char* name;
    bool headers;  // sent before the stall
    std::function<void(HttpLimits&)> limit;
    std::string reason;
  };
  const auto at = [](auto&& set) { return std::function<void(HttpLimits&)>(set); };
  const Case cases[] = {
      {"half the body, then nothing", true, at([](HttpLimits& l) {
         l.Idle = {std::chrono::milliseconds(300), "limits.idle"};
       }),
       "fewer than 1024 bytes came in 300ms (limits.idle)"},
      {"no answer", false, at([](HttpLimits& l) {
         l.Total = {std::chrono::milliseconds(400), "limits.request"};
       }),
       "no complete answer within 400ms (limits.request)"},
      {"the run ends", true, at([](HttpLimits& l) {
         l.End = Steady::now() + std::chrono::milliseconds(400);
         l.EndLimit = {std::chrono::seconds(9), "limits.run"};
       }),
       "the time limit of 9s (limits.run) ran out"},
  };
  for (const Case& c : cases) {
    httplib::Server server;
    Numbered numbered(server);
    numbered.answer = [&](int i, int, httplib::Response& res) {
      if (i != 1) return;
      if (!c.headers) {
        numbered.Wait(std::chrono::seconds(10));
        return;
      }
      res.body.clear();
      res.set_content_provider(4000, "text/plain",
                               [&numbered](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) {
                                   numbered.Wait(std::chrono::seconds(10));
                                   return false;
                                 }
                                 const std::string half(2000, 'z');
                                 return sink.write(half.data(), half.size());
                               });
    };
    const auto& running = numbered.Serve();
    const auto make = [&](size_t i) {
      HttpRequest request = NumberedRequests(running.url())(i);
      c.limit(request.Limits);
      return request;
    };
    const auto start = std::chrono::steady_clock::now();
    HttpBatch batch(make, 3, RetryPolicy{}, 3);
    const Taken taken = TakeAll(batch);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    EXPECT_EQ(taken.bodies, Answers(0, 1)) << c.name;
    ASSERT_TRUE(taken.error) << c.name;
    EXPECT_TRUE(taken.error->gaveUp) << c.name;
    EXPECT_THAT(taken.error->message,
                ::testing::MatchesRegex("GET " + running.url() +
                                        "/n/1: gave up after 1 try and [0-9.]+ s: .+"))
        << c.name;
    EXPECT_THAT(taken.error->message, ::testing::EndsWith(c.reason)) << c.name;
  }
}

// A throwaway self-signed certificate for 127.0.0.1 and its key, as PEM files,
// and a hashed directory holding the certificate as OpenSSL looks it up.
class SelfSigned {
 public:
  SelfSigned() : dir_(temp_.path()) {
    fs::create_directory(dir_ / "roots");

    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("hourbook test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, "IP:127.0.0.1"},
    };
    for (const auto& [nid, value] : extensions) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());

    const auto write = [](const fs::path& path, auto&& pem) {
      FILE* f = std::fopen(path.c_str(), "w");
      pem(f);
      std::fclose(f);
    };
    write(cert_file(), [&](FILE* f) { PEM_write_X509(f, cert); });
    write(key_file(),
          [&](FILE* f) { PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr); });
    char hashed[16];
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(cert));
    fs::copy_file(cert_file(), cert_dir() / hashed);
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  fs::path cert_file() const { return dir_ / "cert.pem"; }
  fs::path key_file() const { return dir_ / "key.pem"; }
  fs::path cert_dir() const { return dir_ / "roots"; }

 private:
  testing_support::TempDir temp_;
  fs::path dir_;
};

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(TlsTest, VerifiesAgainstTheRootsNamedByTheEnvironment) {
  const SelfSigned roots;
  httplib::SSLServer server(roots.cert_file().c_str(), roots.key_file().c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  AnswerWithThePeerPort(server);
  const testing_support::LoopbackServer running(server);
  const std::string port = std::to_string(running.port());
  {
    // One connection, one handshake, for requests in a row.
    const ScopedEnv file("SSL_CERT_FILE", roots.cert_file());
    const auto ports = PeerPorts(running.url("https"), 3);
    EXPECT_THAT(ports, ::testing::Each(ports.front()));
  }

  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> dir;
    std::string host;
    bool trusted;
  };
  const Case cases[] = {
      {"file", roots.cert_file(), std::nullopt, "127.0.0.1", true},
      {"dir", std::nullopt, roots.cert_dir(), "127.0.0.1", true},
      {"empty variables", "", "", "127.0.0.1", false},
      {"system roots", "/etc/ssl/certs/ca-certificates.crt", std::nullopt, "127.0.0.1", false},
      {"wrong host name", roots.cert_file(), std::nullopt, "localhost", false},
  };
  // Each case after a trusted one: a connection made under other roots is not taken again.
  for (const auto& c : cases) {
    const ScopedEnv file("SSL_CERT_FILE", c.file);
    const ScopedEnv dir("SSL_CERT_DIR", c.dir);
    const auto response = Send({.URL = "https://" + c.host + ":" + port + "/"});
    if (c.trusted) {
      ASSERT_TRUE(response) << c.name << ": " << response.error().message;
      EXPECT_EQ(response->Body, "hello") << c.name;
    } else {
      ASSERT_FALSE(response) << c.name;
      EXPECT_THAT(response.error().message, HasSubstr("certificate")) << c.name;
    }
  }
}

TEST(TlsTest, ABatchKeepsSeveralConnectionsInFlight) {
  const SelfSigned roots;
  httplib::SSLServer server(roots.cert_file().c_str(), roots.key_file().c_str());
  ASSERT_TRUE(server.is_valid());
  Numbered numbered(server);
  numbered.answer = [&](int, int, httplib::Response&) {
    numbered.Wait(std::chrono::milliseconds(150));
  };
  const auto& running = numbered.Serve();
  const ScopedEnv file("SSL_CERT_FILE", roots.cert_file());

  HttpBatch batch(NumberedRequests(running.url("https")), 12, RetryPolicy{.Waits = {}}, 4);
  const Taken taken = TakeAll(batch);
  ASSERT_FALSE(taken.error) << taken.error->message;
  EXPECT_EQ(taken.bodies, Answers(0, 12));
  EXPECT_EQ(numbered.most_at_once(), 4);
  std::set<int> ports;
  for (int i = 0; i < 12; ++i) ports.insert(numbered.port_of(i));
  EXPECT_EQ(ports.size(), 4u);  // each connection kept for the next request
}

}  // namespace
}  // namespace platform
