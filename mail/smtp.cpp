#include "mail/smtp.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/ascii.hpp"
#include "platform/duration.hpp"
#include "platform/quote.hpp"
#include "platform/tls.hpp"

namespace mail {

using platform::ConfigureTLS;
using platform::fail;
using platform::IsAlnum;
using platform::IsDigit;
using platform::Quote;
using platform::Result;

namespace {

using platform::Steady;

// What the exchange waits for; each has its own time limit.
enum class Step { Greeting, Command, DataStart, Block, DataEnd };

// What the callbacks share during one exchange.
struct Exchange {
  const Waits* waits = nullptr;
  Step step = Step::Greeting;
  std::string command = "greeting";  // what is waited for, for messages
  Steady::time_point since = Steady::now();
  bool dataSent = false;  // DATA went out: nothing cuts the exchange but its waits
  std::optional<std::string> timedOut;
  bool abandoned = false;  // QUIT after a message that was not accepted
  curl_off_t uploaded = 0;

  std::string_view message;
  size_t sent = 0;
  bool message_done = false;      // the whole message has been handed to libcurl
  bool message_accepted = false;  // and the server answered it with 2xx
  std::string last_reply;         // the last reply line, without CR LF
  std::string auth;               // the mechanisms of the AUTH line of EHLO
};

platform::Duration Limit(const Waits& w, Step step) {
  switch (step) {
    case Step::Greeting:
      return w.Greeting;
    case Step::Command:
      return w.Command;
    case Step::DataStart:
      return w.DataStart;
    case Step::Block:
      return w.Block;
    case Step::DataEnd:
      return w.DataEnd;
  }
  return w.Command;
}

void Await(Exchange& x, Step step, std::string what) {
  x.step = step;
  x.command = std::move(what);
  x.since = Steady::now();
}

bool NegativeReply(std::string_view line);

// Sees the commands that libcurl sends, to know what it waits for.
int Watch(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    // Only the command word: AUTH carries the credentials.
    const std::string_view word = text.substr(0, text.find_first_of(" \r\n"));
    if (word == "QUIT" && x.message_done && !x.message_accepted && !NegativeReply(x.last_reply)) {
      // The exchange failed already; its goodbye is not waited for.
      x.abandoned = true;
    } else if (word == "DATA") {
      x.dataSent = true;
      Await(x, Step::DataStart, "answer to DATA");
    } else if (word == "MAIL" || word == "RCPT") {
      Await(x, Step::Command,
            fmt::format("answer to {}", word == "MAIL" ? "MAIL FROM" : "RCPT TO"));
    } else if (!word.empty()) {
      Await(x, Step::Command, fmt::format("answer to {}", word));
    }
  } else if (type == CURLINFO_HEADER_IN) {
    x.since = Steady::now();
  }
  return 0;
}

// Ends the exchange when the current wait has run out, or the outer end has
// come before DATA.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto& x = *static_cast<Exchange*>(user);
  if (x.timedOut || x.abandoned) return 1;  // nothing more to wait for
  const Steady::time_point now = Steady::now();
  if (uploaded != x.uploaded) {
    x.uploaded = uploaded;
    if (x.step == Step::Block) x.since = now;
  }
  const platform::Duration limit = Limit(*x.waits, x.step);
  if (now - x.since >= limit) {
    x.timedOut = fmt::format("no {} within {} ({})", x.command, platform::FormatDuration(limit),
                             x.waits->Name);
    return 1;
  }
  if (!x.dataSent && x.waits->End && now >= *x.waits->End) {
    x.timedOut = fmt::format("the time limit of {} ran out while waiting for the {}",
                             x.waits->EndName, x.command);
    return 1;
  }
  return 0;
}

size_t ReadMessage(char* buffer, size_t size, size_t count, void* data) {
  auto& x = *static_cast<Exchange*>(data);
  if (x.step != Step::Block) Await(x, Step::Block, "progress with the message");
  x.since = Steady::now();
  const size_t n = std::min(size * count, x.message.size() - x.sent);
  std::memcpy(buffer, x.message.data() + x.sent, n);
  x.sent += n;
  if (x.sent == x.message.size()) {
    x.message_done = true;
    Await(x, Step::DataEnd, "reply to the end of the message");
  }
  return n;
}

// libcurl hands every server reply line to the header callback.
size_t KeepReply(char* buffer, size_t size, size_t count, void* data) {
  auto& x = *static_cast<Exchange*>(data);
  std::string_view line(buffer, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // The answer to QUIT, sent while the connection closes, explains nothing.
  if (line.starts_with("221")) return size * count;
  x.last_reply = line;
  if (line.size() > 4 && (line.substr(4).starts_with("AUTH ") || line.substr(4) == "AUTH")) {
    x.auth = line.substr(std::min<size_t>(line.size(), 9));
  }
  if (x.message_done && line.starts_with('2')) x.message_accepted = true;
  return size * count;
}

bool NegativeReply(std::string_view line) {
  return line.size() >= 3 && (line[0] == '4' || line[0] == '5') &&
         std::all_of(line.begin(), line.begin() + 3, IsDigit);
}

// Host names, IPv4 and IPv6 literals; nothing that could change the URL.
bool ValidHost(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return IsAlnum(c) || c == '-' || c == '.' || c == ':' || c == '_';
  });
}

bool ValidPort(std::string_view port) {
  int value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  return ec == std::errc() && end == port.data() + port.size() && value > 0 && value <= 65535;
}

// An envelope address goes into a command line of its own.
bool ValidEnvelopeAddress(std::string_view address) {
  return std::none_of(address.begin(), address.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '<' || c == '>';
  });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

constexpr std::string_view kMaybeDelivered =
    "the mail may have been delivered: check with the recipient or in the sent mail before "
    "sending it again";

// The reply that explains a failure replaces libcurl's bare code ("RCPT failed:
// 550" becomes "RCPT failed: 550 5.1.1 <x@y>: unknown user").
std::string Explain(CURLcode code, const char* detail, const Exchange& x) {
  std::string text = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  // libcurl leaves its error text empty when the login fails, and also when no
  // offered mechanism is PLAIN; only the first comes with a reply of the server.
  if (code == CURLE_LOGIN_DENIED && detail[0] == '\0') {
    if (NegativeReply(x.last_reply)) return "login failed: " + x.last_reply;
    return fmt::format("the server offers no PLAIN authentication (it offers {})",
                       x.auth.empty() ? "none" : x.auth);
  }
  if (x.message_done && !x.message_accepted && !NegativeReply(x.last_reply)) {
    return "no confirmation of the message from the server: " + text + "; " +
           std::string(kMaybeDelivered);
  }
  if (NegativeReply(x.last_reply)) {
    const std::string code_suffix = ": " + x.last_reply.substr(0, 3);
    if (text.ends_with(code_suffix)) text.resize(text.size() - code_suffix.size());
    text += ": " + x.last_reply;
  }
  return text;
}

}  // namespace

Waits Waits::All(platform::Duration wait, std::string name) {
  Waits w;
  w.Greeting = w.Command = w.DataStart = w.Block = w.DataEnd = wait;
  w.Name = std::move(name);
  return w;
}

Result<void> SendMail(const SMTPServer& server, std::string_view sender,
                      std::span<const std::string> recipients, std::string_view message,
                      const Waits& waits) {
  return TryMail(server, sender, recipients, message, waits).result;
}

platform::Attempt TryMail(const SMTPServer& server, std::string_view sender,
                          std::span<const std::string> recipients, std::string_view message,
                          const Waits& waits) {
  using platform::Attempt;
  if (!ValidHost(server.Host)) {
    return {.result = fail(fmt::format("invalid SMTP host {}", Quote(server.Host)))};
  }
  if (!ValidPort(server.Port)) {
    return {.result = fail(fmt::format("invalid SMTP port {}", Quote(server.Port)))};
  }
  const bool ipv6 = server.Host.find(':') != std::string::npos;
  const std::string where = ipv6 ? fmt::format("[{}]:{}", server.Host, server.Port)
                                 : fmt::format("{}:{}", server.Host, server.Port);
  const auto failed = [&](std::string text) {
    return Attempt{.result = fail(fmt::format("smtps://{}: {}", where, text)), .reason = text};
  };
  for (std::string_view address : recipients) {
    if (!ValidEnvelopeAddress(address)) {
      return failed(fmt::format("invalid recipient address {}", Quote(address)));
    }
  }
  if (!ValidEnvelopeAddress(sender)) {
    return failed(fmt::format("invalid sender address {}", Quote(sender)));
  }

  // Declared before the handle, so that they outlive its callbacks.
  Exchange x;
  x.waits = &waits;
  x.message = message;
  char detail[CURL_ERROR_SIZE] = {};
  // The path names the EHLO host; otherwise libcurl sends the machine's name.
  const std::string url = fmt::format("smtps://{}/localhost", where);
  const std::string from(sender);
  std::unique_ptr<curl_slist, SlistDeleter> rcpt;
  for (const std::string& address : recipients) {
    curl_slist* head = curl_slist_append(rcpt.get(), address.c_str());
    if (head == nullptr) return failed("out of memory");
    if (!rcpt) rcpt.reset(head);
  }
  const std::unique_ptr<CURL, CurlDeleter> owner(curl_easy_init());
  if (!owner) return failed("cannot create a libcurl handle");
  CURL* curl = owner.get();
  if (auto tls = ConfigureTLS(curl); !tls) return {.result = std::unexpected(tls.error())};
  const auto ms = [](platform::Duration d) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  // libcurl's own wait for each reply. It alone bounds the wait for the reply
  // to the end of the message, which libcurl waits for without calling back,
  // and counts from the answer to DATA.
  const platform::Duration longest =
      std::max({waits.Greeting, waits.Command, waits.DataStart, waits.DataEnd});
  bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtps") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.get()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_READDATA, &x) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                             static_cast<curl_off_t>(message.size())) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepReply) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, &x) == CURLE_OK &&
            // The connection ends, with QUIT, before curl_easy_perform returns.
            curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms(waits.Connect)) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                             std::max(1L, ms(longest) / 1000)) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Watch) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &x) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  if (ok && !server.User.empty()) {
    // PLAIN only: libcurl would otherwise pick the strongest mechanism offered.
    ok = curl_easy_setopt(curl, CURLOPT_USERNAME, server.User.c_str()) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_PASSWORD, server.Password.c_str()) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_SASL_AUTHZID, server.User.c_str()) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN") == CURLE_OK;
  }
  if (!ok) return failed("cannot set up libcurl for SMTP");

  x.since = Steady::now();
  const CURLcode code = curl_easy_perform(curl);
  if (x.timedOut || code == CURLE_OPERATION_TIMEDOUT) {
    std::string reason;
    if (x.timedOut) {
      reason = *x.timedOut;
    } else if (x.message_done) {
      reason = fmt::format("no reply to the end of the message within {} ({})",
                           platform::FormatDuration(longest), waits.Name);
    } else if (x.step == Step::Greeting) {
      reason = fmt::format("no connection within {}", platform::FormatDuration(waits.Connect));
    } else {
      reason = fmt::format("no {} within {} ({})", x.command,
                           platform::FormatDuration(Limit(waits, x.step)), waits.Name);
    }
    if (x.message_done && !x.message_accepted) reason += fmt::format("; {}", kMaybeDelivered);
    return {.result = platform::gaveUp(fmt::format("smtps://{}: {}", where, reason)),
            .reason = reason};
  }
  if (code != CURLE_OK) {
    Attempt a = failed(Explain(code, detail, x));
    // A temporary refusal before the server took the message: worth another try.
    a.transient = !x.message_accepted && NegativeReply(x.last_reply) && x.last_reply[0] == '4';
    return a;
  }
  // Only a 2xx answer to the message means the server took it. libcurl reports
  // a connection that ends before that answer as an error; this check makes sure
  // of it should libcurl ever return success without one.
  if (!x.message_accepted) {
    return failed(
        fmt::format("no confirmation of the message from the server; {}", kMaybeDelivered));
  }
  return {.result = {}};
}

}  // namespace mail
