// The message composer with arbitrary field values: every header line of
// the message and of its parts is a field the composer writes or one of its
// own folds, so no CR or LF of a value starts a line of its own.
#include "mail/compose.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <set>
#include <string>
#include <vector>

#include "fuzz/check.hpp"

namespace {

// A boundary that neither quoted-printable nor Base64 text can hold ("=_").
constexpr std::string_view kBoundary = "=_fuzz_=";

// Splits at CRLF pairs only, leaving a lone CR or LF inside its line for CheckHeader to find. The
// text after the last pair is always added, so "a\r\nb" gives two lines and an empty block gives
// one empty line. The views point into block.
std::vector<std::string_view> Lines(std::string_view block) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  for (size_t end; (end = block.find("\r\n", at)) != block.npos; at = end + 2) {
    lines.push_back(block.substr(at, end - at));
  }
  lines.push_back(block.substr(at));
  return lines;
}

// Checks the header block and returns the names of its fields.
std::multiset<std::string> CheckHeader(std::string_view header) {
  // The transparent comparison lets contains take a string_view without building a string. It is
  // case-sensitive, so a field must be spelled exactly as listed.
  static const std::set<std::string, std::less<>> names = {"From",
                                                           "To",
                                                           "Cc",
                                                           "Subject",
                                                           "Date",
                                                           "Message-Id",
                                                           "Mime-Version",
                                                           "Content-Type",
                                                           "Content-Transfer-Encoding",
                                                           "Content-Disposition",
                                                           "Content-Id"};
  // A multiset keeps repeated names, which lets the caller notice a field written twice.
  std::multiset<std::string> fields;
  for (std::string_view line : Lines(header)) {
    FUZZ_CHECK(line.find_first_of("\r\n") == line.npos);
    // A line starting with a blank continues the field above it. Only these two parameters may be
    // folded, and the line adds no name.
    if (line.starts_with(' ')) {
      FUZZ_CHECK(line.starts_with(" boundary=") || line.starts_with(" filename="));
      continue;
    }
    // The first colon and blank end the name, so colons later in the value do not matter.
    const size_t colon = line.find(": ");
    FUZZ_CHECK(colon != line.npos);
    const std::string_view name = line.substr(0, colon);
    FUZZ_CHECK(names.contains(name));
    fields.emplace(name);
  }
  return fields;
}

// Gives zero to three entries of at most 60 bytes each. They may be empty or hold line breaks and
// other control bytes.
std::vector<std::string> Entries(FuzzedDataProvider& in) {
  std::vector<std::string> entries(in.ConsumeIntegralInRange<size_t>(0, 3));
  for (auto& entry : entries) entry = in.ConsumeRandomLengthString(60);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The order of the Consume calls decides which input bytes become which field; changing it gives
  // a saved input another meaning.
  const std::string from = in.ConsumeRandomLengthString(60);
  mail::Mail mail;
  mail.To = Entries(in);
  mail.Cc = Entries(in);
  mail.Bcc = Entries(in);
  mail.Subject = in.ConsumeRandomLengthString(120);
  std::vector<mail::File> files(in.ConsumeIntegralInRange<size_t>(0, 2));
  for (auto& file : files) {
    file.Name = in.ConsumeRandomLengthString(60);
    file.MimeType = in.ConsumeRandomLengthString(40);
    file.Content = in.ConsumeRandomLengthString(200);
  }
  // Takes whatever input is left, so it has to come after the other fields.
  mail.Body = in.ConsumeRemainingBytesAsString();
  // Fixed values make the message depend on the input alone, and the known boundary lets the
  // checks below find the parts.
  const mail::Stamp stamp{.Date = platform::Time{},
                          .Pid = 1,
                          .Random = 2,
                          .Host = "host.example",
                          .Boundary = std::string(kBoundary)};
  const std::string message = mail::Compose(from, mail, files, stamp);

  // The first empty line ends the message's header; what follows is body or parts.
  const size_t end = message.find("\r\n\r\n");
  FUZZ_CHECK(end != message.npos);
  const auto fields = CheckHeader(std::string_view(message).substr(0, end));
  FUZZ_CHECK(fields.count("From") == 1);
  // What counts is whether the list has entries, not what they hold: a list with one empty string
  // still calls for a To field.
  FUZZ_CHECK(fields.count("To") == (mail.To.empty() ? 0 : 1));
  FUZZ_CHECK(fields.count("Cc") == (mail.Cc.empty() ? 0 : 1));
  FUZZ_CHECK(fields.count("Subject") == (mail.Subject.empty() ? 0 : 1));
  // Content-Type is required with or without files, whereas Content-Disposition may appear only in
  // the header of a part.
  FUZZ_CHECK(fields.count("Content-Type") == 1 && fields.count("Content-Disposition") == 0);
  // The checks below look for a message in parts, which is expected only when there are files.
  if (files.empty()) return 0;

  // The parts: each begins after a delimiter line with its own header block.
  const std::string delimiter = "\r\n--" + std::string(kBoundary) + "\r\n";
  size_t parts = 0;
  // Searching again from at + 1 also finds a delimiter that shares its leading CRLF with the end
  // of the one before.
  for (size_t at = message.find(delimiter); at != message.npos;
       at = message.find(delimiter, at + 1)) {
    const size_t start = at + delimiter.size();
    // Each part needs an empty line after its header, even if its content is empty.
    const size_t blank = message.find("\r\n\r\n", start);
    FUZZ_CHECK(blank != message.npos);
    const auto part = CheckHeader(std::string_view(message).substr(start, blank - start));
    FUZZ_CHECK(part.count("Content-Type") == 1 && part.count("From") == 0);
    ++parts;
  }
  // A body that is not empty is a part of its own: two files with a body make three parts, without
  // one two. An exact count also shows that no field value produced a delimiter line.
  FUZZ_CHECK(parts == files.size() + (mail.Body.empty() ? 0 : 1));
  // The closing line has two more hyphens before its CRLF, so the loop above does not count it as
  // a part.
  FUZZ_CHECK(message.ends_with("\r\n--" + std::string(kBoundary) + "--\r\n"));
  return 0;
}
