#include "mail/service.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/standins/smtp_standin.hpp"

namespace mail {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::SmtpOptions;
using testing_support::SmtpStandin;

// Returned for every Send of a service from ServiceFor, so the test can compose the same text a
// second time.
const Stamp kStamp{
    .Date = platform::Time{.instant = std::chrono::sys_seconds{std::chrono::seconds{1741075500}}},
    .Pid = 1,
    .Random = 2,
    .Host = "host.example",
    .Boundary = "b0undary"};

// Trusts the stand-in's certificate authority for the life of the object.
class Trusting {
 public:
  // The last argument replaces a value that is already set. The variable belongs to the whole
  // process and the destructor removes it, so two of these objects must not overlap.
  explicit Trusting(const SmtpStandin& server) {
    setenv("SSL_CERT_FILE", server.CAFile().c_str(), 1);
  }
  ~Trusting() { unsetenv("SSL_CERT_FILE"); }
};

Service ServiceFor(const SmtpStandin& server, std::string from = "Anna Muster <anna@example.com>",
                   std::string password = "secret") {
  SMTPServer smtp{.Host = "localhost",
                  .Port = server.Port(),
                  .User = "hourbook",
                  .Password = std::move(password)};
  return Service::New(std::move(smtp), std::move(from), [] { return kStamp; });
}

// A conversion stream that breaks off after its first bytes.
class BrokenReader final : public platform::Reader {
 public:
  // The first call delivers one byte and the second fails, so the error arrives in the middle of
  // the content and not at its start. The buffer must hold at least one character.
  platform::Result<size_t> Read(std::span<char> buffer) override {
    if (sent_) return platform::fail("conversion stream broke off");
    sent_ = true;
    buffer[0] = '%';
    return 1;
  }

 private:
  bool sent_ = false;
};

// The mail refers to pdf and does not own it, so the reader must outlive the mail. Send reads it
// to its end, which is why each mail to be sent needs a fresh reader. The three recipients sit in
// To, Cc and Bcc, two with display names and one bare.
Mail Invoice(platform::Reader& pdf) {
  return Mail{
      .To = {"Bob <bob@example.com>"},
      .Cc = {"carol@example.com"},
      .Bcc = {"\"Dave D.\" <dave@example.com>"},
      .Subject = "Invoice from Anna Muster <anna@example.com>",
      .Attachments = {{.Name = "invoice.pdf", .MimeType = "application/pdf", .Content = pdf}}};
}

TEST(Send, DeliversOverImplicitTLSWithPlainLogin) {
  const SmtpStandin server;
  const Trusting trust(server);
  const Service service = ServiceFor(server);

  for (int round = 0; round < 2; ++round) {
    platform::StringReader pdf("%PDF-1.7 invoice");
    const Mail mail = Invoice(pdf);
    // The part after << runs only when the check fails. In a passing test Send is called once per
    // round, as the counts below require.
    ASSERT_TRUE(service.Send(mail)) << service.Send(mail).error().message;
  }

  // One connection per Send, each greeted with EHLO localhost and logged in with PLAIN.
  EXPECT_EQ(server.Events("connect").size(), 2u);
  const auto ehlo = server.Events("ehlo");
  ASSERT_EQ(ehlo.size(), 2u);
  EXPECT_EQ(ehlo[0]["name"], "localhost");
  const auto auths = server.Events("auth");
  ASSERT_EQ(auths.size(), 2u);
  EXPECT_EQ(auths[0]["mechanism"], "PLAIN");
  EXPECT_EQ(auths[0]["authzid"], "hourbook");
  EXPECT_EQ(auths[0]["login"], "hourbook");
  EXPECT_EQ(auths[0]["password"], "secret");
  EXPECT_EQ(auths[0]["success"], true);

  const auto messages = server.Events("message");
  ASSERT_EQ(messages.size(), 2u);
  const auto& got = messages[0];
  EXPECT_EQ(got["mail_from"], "anna@example.com");
  // The envelope lists bare addresses in the order To, Cc, Bcc, without their display names.
  EXPECT_THAT(got["rcpt_tos"].get<std::vector<std::string>>(),
              ElementsAre("bob@example.com", "carol@example.com", "dave@example.com"));
  platform::StringReader pdf("%PDF-1.7 invoice");
  const Mail mail = Invoice(pdf);
  const File file{"invoice.pdf", "application/pdf", "%PDF-1.7 invoice"};
  // Compose takes the content from file and leaves the stream in mail unread.
  const std::string want = Compose("Anna Muster <anna@example.com>", mail, {&file, 1}, kStamp);
  EXPECT_EQ(got["data"], want);
  // The delivered data equals want, so this also shows that the Bcc recipient appears nowhere in
  // the message sent.
  EXPECT_THAT(want, Not(HasSubstr("dave")));
}

// A refused EHLO must not end the exchange: the client falls back to HELO with the same name and
// still delivers.
TEST(Send, HeloWhenEhloIsRefused) {
  SmtpOptions options;
  options.refuse_ehlo = true;
  const SmtpStandin server(options);
  const Trusting trust(server);
  platform::StringReader pdf("%PDF");
  const auto sent = ServiceFor(server).Send(Invoice(pdf));
  ASSERT_TRUE(sent) << sent.error().message;
  const auto helo = server.Events("helo");
  ASSERT_EQ(helo.size(), 1u);
  EXPECT_EQ(helo[0]["name"], "localhost");
  EXPECT_EQ(server.Events("message").size(), 1u);
}

// The service does have a user and a password here. When the server offers no login they must stay
// unsent, and the mail goes out without one.
TEST(Send, ServerWithoutAuthGetsNoCredentials) {
  SmtpOptions options;
  options.auth = "";
  const SmtpStandin server(options);
  const Trusting trust(server);
  platform::StringReader pdf("%PDF");
  const auto sent = ServiceFor(server).Send(Invoice(pdf));
  ASSERT_TRUE(sent) << sent.error().message;
  EXPECT_TRUE(server.Events("auth").empty());
  EXPECT_EQ(server.Events("message").size(), 1u);
}

TEST(Send, Failures) {
  struct Case {
    const char* name;
    SmtpOptions options;
    std::string password = "secret";
    std::string error;  // a part of the error
  };
  SmtpOptions base;
  // Works on a copy of base, so a case differs from the defaults in just the options it changes
  // and no case affects the next.
  const auto with = [&](auto change) {
    SmtpOptions o = base;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"certificate for another name", with([](SmtpOptions& o) { o.cert_name = "other.example"; }),
       "secret", "certificate"},
      {"AUTH without PLAIN", with([](SmtpOptions& o) { o.mechanisms = "CRAM-MD5 LOGIN"; }),
       "secret", "the server offers no PLAIN authentication (it offers CRAM-MD5 LOGIN)"},
      {"wrong password", base, "wrong", "535 5.7.8 Authentication credentials invalid"},
      {"MAIL FROM refused", with([](SmtpOptions& o) { o.reject_mail_from = true; }), "secret",
       "550 5.7.1 Sender rejected"},
      {"RCPT refused", with([](SmtpOptions& o) { o.reject_rcpt = {"carol@example.com"}; }),
       "secret", "RCPT failed: 550 5.1.1 <carol@example.com>: Recipient address rejected"},
      {"connection dropped during DATA", with([](SmtpOptions& o) { o.drop_data = true; }), "secret",
       "no confirmation of the message from the server"},
  };
  // Each case needs a server of its own, because the options are fixed at its start and the events
  // of an earlier case would spoil the check for messages.
  for (const auto& c : cases) {
    const SmtpStandin server(c.options);
    const Trusting trust(server);
    platform::StringReader pdf("%PDF");
    const auto sent = ServiceFor(server, "anna@example.com", c.password).Send(Invoice(pdf));
    ASSERT_FALSE(sent) << c.name;
    EXPECT_THAT(sent.error().message, HasSubstr(c.error)) << c.name;
    // The password must not show up in an error text, which may end up in a log. The case with the
    // wrong password checks this for the very value that was refused.
    EXPECT_THAT(sent.error().message, Not(HasSubstr(c.password))) << c.name;
    // Holds for the connection dropped during DATA too: the message was under way, but the server
    // never recorded it as received.
    EXPECT_TRUE(server.Events("message").empty()) << c.name;
  }
}

// Each case fails in a step of Send that comes before the connection. An entry "" counts as a
// recipient and fails in parsing, whereas an empty list reaches the check for missing addresses.
// An empty sender is caught by that same check, before its own parsing.
TEST(Send, NothingLeavesBeforeEverythingIsRead) {
  struct Case {
    const char* name;
    std::string from;
    std::vector<std::string> to, bcc;
    bool broken_attachment;
    std::string error;
    std::string mime_type = "";
  };
  const Case cases[] = {
      {"attachment breaks off",
       "anna@example.com",
       {"bob@example.com"},
       {},
       true,
       "attachment \"invoice.pdf\": conversion stream broke off"},
      {"an empty recipient", "anna@example.com", {""}, {}, false, "mail address \"\": no address"},
      {"a Bcc that does not parse",
       "anna@example.com",
       {"bob@example.com"},
       {"dave@"},
       false,
       "mail address \"dave@\": no domain after the @"},
      {"a sender that does not parse",
       "Anna <anna@example.com",
       {"bob@example.com"},
       {},
       false,
       "mail address \"Anna <anna@example.com\": missing > after the address"},
      {"no recipient",
       "anna@example.com",
       {},
       {},
       false,
       "Must specify at least one From address and one To address"},
      {"no sender",
       "",
       {"bob@example.com"},
       {},
       false,
       "Must specify at least one From address and one To address"},
  };
  // One server serves all cases, since none of them may reach it.
  const SmtpStandin server;
  const Trusting trust(server);
  for (const auto& c : cases) {
    platform::StringReader good("%PDF");
    BrokenReader broken;
    // The two readers are different classes, so one side is cast to the base for the conditional
    // to have a common type. Without the cast it would not compile.
    platform::Reader& pdf = c.broken_attachment ? static_cast<platform::Reader&>(broken) : good;
    const Mail mail{
        .To = c.to,
        .Bcc = c.bcc,
        .Subject = "s",
        .Attachments = {{.Name = "invoice.pdf", .MimeType = c.mime_type, .Content = pdf}}};
    const auto sent = ServiceFor(server, c.from).Send(mail);
    ASSERT_FALSE(sent) << c.name;
    // Compares the whole text, which shows that the first failing step is reported and names the
    // attachment or address concerned.
    EXPECT_EQ(sent.error().message, c.error) << c.name;
  }
  // Checked once after the loop: a connect by a single case would be enough to fail it.
  EXPECT_TRUE(server.Events("connect").empty());
}

}  // namespace
}  // namespace mail
