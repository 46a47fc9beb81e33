/*
 * Pins down the exact text that Compose builds, so a change to one header field, line end or part
 * shows up as a failed comparison. A fixed stamp takes the place of the clock, the process number
 * and the random parts, and the expected messages are put together from the same shared header
 * pieces. Beside the whole-message table, narrower tests look at Base64 line lengths, dates in
 * other offsets and values that carry line breaks. The last test covers NewStamp, whose result
 * differs from call to call.
 */
#include "mail/compose.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace mail {
namespace {

using namespace std::chrono_literals;

// The instant is the same for every offset, 08:05:00 UTC, and the offset changes just the local
// time shown. At(1h) reads 09:05 +0100, At(0s) reads 08:05 +0000, and both give the same
// nanoseconds in a Message-Id.
platform::Time At(std::chrono::seconds offset) {
  // 2025-03-04 09:05:00 in +01:00.
  return platform::Time{.instant = std::chrono::sys_seconds{1741075500s}, .offset = offset};
}

// The Message-Id in kDate is made from these values: nanoseconds since 1970, then Pid, Random and
// Host. Changing one of them here means changing kDate, and changing the boundary means changing
// the expected multipart texts too.
const Stamp kStamp{
    .Date = At(1h), .Pid = 4242, .Random = 7, .Host = "host.example", .Boundary = "b0undary"};

std::string Repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// The header fields every message shares, after Subject.
const std::string kDate =
    "Date: Tue, 04 Mar 2025 09:05:00 +0100\r\n"
    "Message-Id: <1741075500000000000.4242.7@host.example>\r\n"
    "Mime-Version: 1.0\r\n";

// The end of the header of a text-only message and of a multipart one.
const std::string kPlain =
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n";
// The blank at the start of the second line folds the field: the boundary parameter still belongs
// to Content-Type.
const std::string kMixed =
    "Content-Type: multipart/mixed;\r\n"
    " boundary=b0undary\r\n"
    "\r\n";

// Compares whole messages, so field order, folding and the empty lines between parts are all
// fixed. The files are passed beside the mail and mail.Attachments stays empty; a file alone is
// enough to turn the message into a multipart one. Each Base64 line has its own CR LF, and one
// more CR LF belongs to the boundary that follows. The file "hi" therefore ends in "aGk=" and two
// line ends, while an empty file leaves just the boundary's own.
TEST(Compose, MessageTexts) {
  struct Case {
    const char* name;
    std::string from;
    Mail mail;
    std::vector<File> files;
    // The complete message. A header field without a value, such as an empty subject or Cc, is
    // left out altogether rather than written empty.
    std::string want;
  };
  const Case cases[] = {
      {"no attachment and an empty body",
       "Anna Muster <anna@example.com>",
       {.To = {"bob@example.com"}, .Subject = "Invoice from Anna Muster <anna@example.com>"},
       {},
       "From: \"Anna Muster\" <anna@example.com>\r\n"
       "To: <bob@example.com>\r\n"
       "Subject: Invoice from Anna Muster <anna@example.com>\r\n" +
           kDate + kPlain},
      {"text only, quoted-printable; Cc and no subject",
       "anna@example.com",
       {.To = {"bob@example.com", "Carol <carol@example.com>"},
        .Cc = {"dave@example.com"},
        .Body = "Grüezi\nPreis = 10\t"},
       {},
       "From: <anna@example.com>\r\n"
       "To: <bob@example.com>, \"Carol\" <carol@example.com>\r\n"
       "Cc: <dave@example.com>\r\n" +
           kDate + kPlain +
           "Gr=C3=BCezi\r\n"
           "Preis =3D 10=09"},
      {"one attachment and an empty body",
       "anna@example.com",
       {.To = {"bob@example.com"}, .Subject = "Invoice"},
       {{"invoice.pdf", "application/pdf", "%PDF-1.7"}},
       "From: <anna@example.com>\r\n"
       "To: <bob@example.com>\r\n"
       "Subject: Invoice\r\n" +
           kDate + kMixed +
           "--b0undary\r\n"
           "Content-Disposition: attachment;\r\n"
           " filename=\"invoice.pdf\"\r\n"
           "Content-Id: <invoice.pdf>\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Type: application/pdf\r\n"
           "\r\n"
           "JVBERi0xLjc=\r\n"
           "\r\n"
           "--b0undary--\r\n"},
      {"body and attachments; Bcc only in the envelope",
       "anna@example.com",
       {.To = {"bob@example.com"},
        .Bcc = {"secret@example.com"},
        .Subject = "Hours",
        .Body = "Hello,\nsee attached \xE2\x80\x93 thanks."},
       {{"notes.txt", "", "hi"}, {"empty.bin", "application/x-empty", ""}},
       "From: <anna@example.com>\r\n"
       "To: <bob@example.com>\r\n"
       "Subject: Hours\r\n" +
           kDate + kMixed +
           "--b0undary\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "\r\n"
           "Hello,\r\n"
           "see attached =E2=80=93 thanks.\r\n"
           "--b0undary\r\n"
           "Content-Disposition: attachment;\r\n"
           " filename=\"notes.txt\"\r\n"
           "Content-Id: <notes.txt>\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Type: application/octet-stream\r\n"
           "\r\n"
           "aGk=\r\n"
           "\r\n"
           "--b0undary\r\n"
           "Content-Disposition: attachment;\r\n"
           " filename=\"empty.bin\"\r\n"
           "Content-Id: <empty.bin>\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Type: application/x-empty\r\n"
           "\r\n"
           "\r\n"
           "--b0undary--\r\n"},
      {"non-ASCII subject and display names",
       "Zoë Müller <zoe@example.ch>",
       {.To = {"\"Muster, Anna\" <anna@example.com>",
               "=?ISO-8859-1?Q?Andr=E9?= <andre@example.com>"},
        .Cc = {"Müller, Hans <hans@example.ch>"},
        .Subject = "Rechnung für März"},
       {},
       "From: =?UTF-8?q?Zo=C3=AB_M=C3=BCller?= <zoe@example.ch>\r\n"
       "To: \"Muster, Anna\" <anna@example.com>, =?UTF-8?q?Andr=C3=A9?= <andre@example.com>\r\n"
       // Does not parse (the comma): written as it is.
       "Cc: Müller, Hans <hans@example.ch>\r\n"
       "Subject: =?UTF-8?q?Rechnung_f=C3=BCr_M=C3=A4rz?=\r\n" +
           kDate + kPlain},
      {"a subject with a tab and a line break",
       "anna@example.com",
       {.To = {"bob@example.com"}, .Subject = "a\tb\r\nBcc: x@example.com"},
       {},
       "From: <anna@example.com>\r\n"
       "To: <bob@example.com>\r\n"
       "Subject: =?UTF-8?q?a=09b=0D=0ABcc:_x@example.com?=\r\n" +
           kDate + kPlain},
      {"57 bytes: one Base64 line of 76",
       "anna@example.com",
       {.To = {"bob@example.com"}},
       {{"a", "text/plain", std::string(57, 'x')}},
       "From: <anna@example.com>\r\n"
       "To: <bob@example.com>\r\n" +
           kDate + kMixed +
           "--b0undary\r\n"
           "Content-Disposition: attachment;\r\n"
           " filename=\"a\"\r\n"
           "Content-Id: <a>\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Type: text/plain\r\n"
           "\r\n" +
           Repeat("eHh4", 19) +
           "\r\n"
           "\r\n"
           "--b0undary--\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compose(c.from, c.mail, c.files, kStamp), c.want) << c.name;
  }
}

// Base64 turns 3 bytes into 4 characters, so 57 bytes fill a line of 76 exactly. 58 bytes spill
// one byte over, which is padded to a second line of 4, and 114 bytes make two full lines with no
// empty third one.
TEST(Compose, Base64LinesOf76) {
  struct Case {
    size_t bytes;
    std::vector<size_t> lines;
  };
  const Case cases[] = {{57, {76}}, {58, {76, 4}}, {114, {76, 76}}, {1, {4}}};
  for (const auto& c : cases) {
    const File file{"a", "", std::string(c.bytes, 'x')};
    const std::string text =
        Compose("a@example.com", {.To = {"b@example.com"}}, {&file, 1}, kStamp);
    // An empty MIME type is written as application/octet-stream, so this search passes over the
    // multipart/mixed field of the message header and lands in the attachment's own header. The
    // content begins after the empty line there, 4 characters past the match.
    const size_t start = text.find("\r\n\r\n", text.find("Content-Type: application")) + 4;
    // Points just past the CR LF of the last Base64 line, because the line end matched here is the
    // one that belongs to the closing boundary.
    const size_t end = text.find("\r\n--b0undary--");
    std::vector<size_t> lines;
    // Steps from line to line and stops exactly at end. A superfluous line end after a full line
    // would be recorded as a line of length 0 and fail the comparison.
    for (size_t i = start; i < end;) {
      const size_t eol = text.find("\r\n", i);
      lines.push_back(eol - i);
      i = eol + 2;
    }
    EXPECT_EQ(lines, c.lines) << c.bytes << " bytes";
  }
}

// One instant shown in four offsets. At -03:30 the minutes take the sign of the hours, 08:05 less
// 3:30 being 04:35 with "-0330". At -09:00 the local time falls on the day before, so the weekday
// and the day of the month have to move as well.
TEST(Compose, DateInItsOwnOffset) {
  struct Case {
    platform::Time date;
    std::string want;
  };
  const Case cases[] = {
      {At(1h), "Date: Tue, 04 Mar 2025 09:05:00 +0100\r\n"},
      {At(0s), "Date: Tue, 04 Mar 2025 08:05:00 +0000\r\n"},
      {At(-(3h + 30min)), "Date: Tue, 04 Mar 2025 04:35:00 -0330\r\n"},
      {At(-9h), "Date: Mon, 03 Mar 2025 23:05:00 -0900\r\n"},
  };
  for (const auto& c : cases) {
    Stamp stamp = kStamp;
    stamp.Date = c.date;
    const std::string text = Compose("a@example.com", {.To = {"b@example.com"}}, {}, stamp);
    EXPECT_NE(text.find(c.want), std::string::npos) << text;
  }
}

// A printable name becomes a quoted string with its quotes escaped, and other names become an
// encoded word inside the quotes. The word follows the phrase rules, so the dot and the colon are
// encoded too, as =2E and =3A, and the line break turns into =0D=0A.
TEST(Compose, AttachmentNamesStayInsideTheirFields) {
  const File files[] = {{"a \"b\".pdf", "", ""}, {"Rechnung März.pdf\r\nX: y", "", ""}};
  const std::string text = Compose("a@example.com", {.To = {"b@example.com"}}, files, kStamp);
  EXPECT_NE(text.find(" filename=\"a \\\"b\\\".pdf\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" filename=\"=?UTF-8?q?Rechnung_M=C3=A4rz=2Epdf=0D=0AX=3A_y?=\"\r\n"),
            std::string::npos)
      << text;
  // The name's second line must not begin a header line of its own.
  EXPECT_EQ(text.find("\r\nX: y"), std::string::npos) << text;
}

// Covers values that go into the header without being encoded: addresses that do not parse and the
// MIME type. Each CR and each LF becomes one blank, so CR LF leaves two blanks and a lone CR or LF
// leaves one.
TEST(Compose, UnreadableValuesStayInsideTheirFields) {
  const File files[] = {{"a.pdf", "application/pdf\r\nX-Type: y", ""}};
  const std::string text = Compose(
      "a@b\r\nBcc: evil@example.com",
      {.To = {"b@example.com", "c@x\nBcc: evil@example.com"}, .Cc = {"d@x\r"}}, files, kStamp);
  EXPECT_NE(text.find("From: a@b  Bcc: evil@example.com\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("To: <b@example.com>, c@x Bcc: evil@example.com\r\nCc: d@x \r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Content-Type: application/pdf  X-Type: y\r\n"), std::string::npos) << text;
  // Searching from the LF alone finds a new field after a bare LF as well as after CR LF.
  EXPECT_EQ(text.find("\nBcc:"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nX-Type:"), std::string::npos) << text;
}

// The clock stands still, so a difference between the two stamps cannot come from the time. The
// boundaries must differ because a boundary separates the parts of one message; their 60
// characters stay within the 70 that MIME allows.
TEST(NewStamp, FreshPartsEachTime) {
  const platform::Clock clock = [] { return At(1h); };
  const Stamp a = NewStamp(clock), b = NewStamp(clock);
  EXPECT_EQ(a.Date, At(1h));
  EXPECT_EQ(a.Pid, static_cast<int64_t>(getpid()));
  EXPECT_FALSE(a.Host.empty());
  EXPECT_EQ(a.Boundary.size(), 60u);
  EXPECT_NE(a.Boundary, b.Boundary);
  EXPECT_GE(a.Random, 0);
}

}  // namespace
}  // namespace mail
