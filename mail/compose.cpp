/*
 * Builds the complete text of a mail, headers and body, with CRLF line ends. NewStamp gathers what
 * differs from one message to the next, such as time, random number and boundary, and Compose
 * takes it as an argument, so that a fixed stamp gives repeatable text. Compose writes the headers
 * through Field and then either a single text body or a multipart body with the files in base64.
 * Values are made fit for a header before they reach Field, which writes them unchanged.
 */
#include "mail/compose.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <limits>
#include <random>

#include "mail/address.hpp"
#include "mail/mime.hpp"
#include "platform/base64.hpp"

namespace mail {

namespace {

namespace chr = std::chrono;

// RFC 5322 date: "Tue, 04 Mar 2025 09:05:00 +0100".
std::string FormatDate(const platform::Time& t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const platform::CivilTime c = platform::Civil(t);
  // The offset is added first so that the weekday belongs to the local date, as the other fields
  // do. Just after local midnight the UTC day can still be the one before.
  const chr::weekday day{chr::floor<chr::days>(t.instant + t.offset)};
  const auto minutes = chr::floor<chr::minutes>(t.offset).count();
  // The sign is written separately, so hours and minutes are taken from the absolute value: -90
  // minutes gives "-0130".
  const auto offset = minutes < 0 ? -minutes : minutes;
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} {}{:02}{:02}", kDays[day.c_encoding()],
                     c.day, kMonths[c.month - 1], c.year, c.hour, c.minute, c.second,
                     minutes < 0 ? '-' : '+', offset / 60, offset % 60);
}

// A value as written, with blanks for its line breaks: Send refuses such
// values before composing, but no value may end a header line.
std::string OneLine(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// An address entry in canonical form; one that does not parse stays as written.
std::string Canonical(const std::string& entry) {
  const auto parsed = mail::ParseMailAddress(entry);
  return parsed ? mail::FormatMailAddress(*parsed) : OneLine(entry);
}

std::string AddressList(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& entry : entries) {
    if (!out.empty()) out += ", ";
    out += Canonical(entry);
  }
  return out;
}

// A line break inside value is passed on, which Compose uses to fold long fields: the next line
// then has to begin with a blank.
void Field(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

// A file name fit for a quoted parameter and a Content-Id: a name of printable
// ASCII as it is, any other name (one with a line break, say) as encoded words.
std::string SafeName(std::string_view name) {
  if (mail::PrintableASCII(name)) return std::string(name);
  return mail::EncodeWord(name, mail::WordContext::Phrase);
}

// MIME allows at most 76 characters on an encoded line. 60 bytes encode to 80 characters, written
// as lines of 76 and 4; empty content writes nothing.
void Base64Lines(std::string& out, std::string_view content) {
  constexpr size_t kLine = 76;
  const std::string encoded = platform::EncodeBase64(content);
  for (size_t i = 0; i < encoded.size(); i += kLine) {
    out.append(encoded, i, kLine);
    out += "\r\n";
  }
}

std::string Hostname() {
  // The last byte is held back and stays zero, since gethostname need not terminate a name it cuts
  // short.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost.localdomain";
  return name;
}

}  // namespace

Stamp NewStamp(const platform::Clock& clock) {
  std::random_device random;
  std::uniform_int_distribution<int64_t> number(0, std::numeric_limits<int64_t>::max() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string boundary;
  // 30 bytes give 60 hex digits, within the 70 characters MIME allows for a boundary, and they
  // need no quotes in the parameter.
  for (int i = 0; i < 30; ++i) boundary += fmt::format("{:02x}", byte(random));
  return Stamp{.Date = clock(),
               .Pid = static_cast<int64_t>(getpid()),
               .Random = number(random),
               .Host = Hostname(),
               .Boundary = std::move(boundary)};
}

std::string Compose(std::string_view from, const Mail& mail, std::span<const File> files,
                    const Stamp& stamp) {
  std::string out;
  Field(out, "From", Canonical(std::string(from)));
  if (!mail.To.empty()) Field(out, "To", AddressList(mail.To));
  if (!mail.Cc.empty()) Field(out, "Cc", AddressList(mail.Cc));
  // An empty subject leaves the field out, as empty To and Cc lists do.
  if (!mail.Subject.empty()) {
    Field(out, "Subject",
          mail::PrintableASCII(mail.Subject)
              ? mail.Subject
              : mail::EncodeWord(mail.Subject, mail::WordContext::Text));
  }
  Field(out, "Date", FormatDate(stamp.Date));
  Field(out, "Message-Id",
        fmt::format("<{}.{}.{}@{}>", stamp.Date.instant.time_since_epoch().count(), stamp.Pid,
                    stamp.Random, stamp.Host));
  Field(out, "Mime-Version", "1.0");

  constexpr std::string_view kText = "text/plain; charset=UTF-8";
  // Without files the body is the whole content, so no boundary is needed. The empty line ends the
  // headers and is written even for an empty body.
  if (files.empty()) {
    Field(out, "Content-Type", kText);
    Field(out, "Content-Transfer-Encoding", "quoted-printable");
    out += "\r\n";
    out += mail::EncodeQuotedPrintable(mail.Body);
    return out;
  }

  Field(out, "Content-Type", "multipart/mixed;\r\n boundary=" + stamp.Boundary);
  out += "\r\n";
  const std::string delimiter = "--" + stamp.Boundary + "\r\n";
  bool first = true;
  // Every delimiter after the first begins on a line of its own.
  const auto part = [&] {
    // This line break belongs to the delimiter, not to the part before it, so readers do not add
    // it to that part's content.
    if (!first) out += "\r\n";
    first = false;
    out += delimiter;
  };
  // An empty body gets no part of its own; the first file then opens the message.
  if (!mail.Body.empty()) {
    part();
    Field(out, "Content-Transfer-Encoding", "quoted-printable");
    Field(out, "Content-Type", kText);
    out += "\r\n";
    out += mail::EncodeQuotedPrintable(mail.Body);
  }
  for (const File& file : files) {
    part();
    // Made once, so that the file name and the Content-Id agree.
    const std::string name = SafeName(file.Name);
    Field(out, "Content-Disposition", "attachment;\r\n filename=" + mail::QuotedString(name));
    Field(out, "Content-Id", "<" + name + ">");
    Field(out, "Content-Transfer-Encoding", "base64");
    Field(out, "Content-Type",
          file.MimeType.empty() ? "application/octet-stream" : OneLine(file.MimeType));
    out += "\r\n";
    Base64Lines(out, file.Content);
  }
  // The two dashes after the boundary mark the end of the last part.
  out += "\r\n--" + stamp.Boundary + "--\r\n";
  return out;
}

}  // namespace mail
