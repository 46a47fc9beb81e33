#include "app/delivery.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>

#include "app/console.hpp"
#include "invoice/labels.hpp"
#include "platform/file.hpp"

namespace app {

namespace {

// Copies what is left of the stream into the file; the first read or write error.
template <class To>
platform::Result<void> Copy(platform::Reader& from, To& to) {
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const size_t n = HB_TRY(from.Read(chunk));
    if (n == 0) return {};
    HB_TRY(to.Write({chunk.data(), n}));
  }
}

// The subject in the request's language; in English when it names none.
std::string Subject(const invoice::Request& request, std::string_view from) {
  const std::string_view words = request.Terms.Language
                                     ? invoice::LabelsOf(*request.Terms.Language).MailSubject
                                     : invoice::kEnglish.MailSubject;
  return fmt::format("{} {}", words, from);
}

// Mails the PDF as invoice.pdf to the request's address. Send reads the whole
// stream before it connects, so a stream that breaks off sends nothing.
ExitStatus SendMail(Services& s, const invoice::Request& request, platform::Reader& pdf) {
  mail::Mail message;
  message.To = {request.MailTo};
  message.Subject = Subject(request, s.Config.Mail.From);
  message.Attachments.push_back(
      {.Name = "invoice.pdf", .MimeType = "application/pdf", .Content = pdf});
  if (auto sent = s.Mail->Send(message); !sent) {
    Log().Error("Error while sending mail: " + sent.error().message);
    return ExitStatus{sent.error().gaveUp ? kGaveUp : 1};
  }
  return ExitStatus{0};
}

ExitStatus WriteFile(platform::AtomicFile& file, platform::Reader& pdf) {
  auto copied = Copy(pdf, file);
  if (copied) copied = file.Commit();
  if (!copied) {
    Log().Error("Error while writing to output file: " + copied.error().message);
    return ExitStatus{1};
  }
  return ExitStatus{0};
}

ExitStatus WriteStandardOutput(platform::Reader& pdf) {
  // A closed pipe is a failed write to report, not a signal that ends the run unseen.
  std::signal(SIGPIPE, SIG_IGN);
  std::fflush(stdout);
  platform::File out = platform::File::Borrow(STDOUT_FILENO, "/dev/stdout");
  if (auto copied = Copy(pdf, out); !copied) {
    return Fatal("Error while writing to standard output: " + copied.error().message);
  }
  return ExitStatus{0};
}

}  // namespace

Delivery Delivery::Choose(bool email, const std::string& output) {
  if (email) return {.channel = Channel::Mail, .path = {}};
  if (!output.empty()) return {.channel = Channel::File, .path = output};
  return {.channel = Channel::StandardOutput, .path = {}};
}

OrExit<void> CheckDelivery(Delivery& delivery, const std::string& requestFile) {
  switch (delivery.channel) {
    case Delivery::Channel::StandardOutput:
      if (::isatty(STDOUT_FILENO)) {
        return std::unexpected(
            Fatal("the PDF is not written to a terminal: give -o invoice.pdf or redirect standard "
                  "output"));
      }
      return {};
    case Delivery::Channel::File:
      // Truncating the output file would lose the request.
      if (platform::SameFile(delivery.path, requestFile)) {
        return std::unexpected(Fatal(fmt::format(
            "the output file {} is the request file: give -o another name", delivery.path)));
      }
      if (auto file = platform::AtomicFile::Create(delivery.path); file) {
        delivery.file.emplace(std::move(*file));
      } else {
        Log().Error("Error opening output file: " + file.error().message);
        return std::unexpected(ExitStatus{1});
      }
      return {};
    case Delivery::Channel::Mail:
      return {};
  }
  return {};
}

ExitStatus Deliver(Delivery& delivery, Services& services, const invoice::Request& request,
                   platform::Reader& pdf) {
  switch (delivery.channel) {
    case Delivery::Channel::Mail:
      return SendMail(services, request, pdf);
    case Delivery::Channel::File:
      if (!delivery.file) return ExitStatus{1};  // CheckDelivery prepares it
      return WriteFile(*delivery.file, pdf);
    case Delivery::Channel::StandardOutput:
      return WriteStandardOutput(pdf);
  }
  return ExitStatus{1};
}

}  // namespace app
