#include "app/create.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/wiring.hpp"
#include "platform/fatal.hpp"
#include "platform/reader.hpp"
#include "qrbill/rules.hpp"

namespace app {

namespace {

// Writes the fatal line; the status of the run it ends.
ExitStatus Fatal(std::string_view message) {
  platform::WriteFatalLine(message);
  return ExitStatus{1};
}

std::string SystemError(std::string_view operation, std::string_view name) {
  return fmt::format("{} {}: {}", operation, name, std::strerror(errno));
}

// Copies what is left of the stream to the descriptor; the first read or write error.
platform::Result<void> Copy(platform::Reader& from, int fd, std::string_view name) {
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const size_t n = HB_TRY(from.Read(chunk));
    if (n == 0) return {};
    for (size_t done = 0; done < n;) {
      const ssize_t written = ::write(fd, chunk.data() + done, n - done);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return platform::fail(SystemError("write", name));
      done += static_cast<size_t>(written);
    }
  }
}

// Mails the PDF as invoice.pdf to the request's address. Send reads the whole
// stream before it connects, so a stream that breaks off sends nothing.
ExitStatus Mail(Services& s, const invoice::Request& request, platform::Reader& pdf) {
  mail::Mail message;
  message.To = {request.MailTo};
  message.Subject = fmt::format("Invoice from {}", s.Config.Email.From);
  message.Attachments.push_back(
      {.Name = "invoice.pdf", .MimeType = "application/pdf", .Content = pdf});
  if (auto sent = s.Mail->Send(message); !sent) {
    s.Log.Error("Error while sending mail: " + sent.error().message);
    return ExitStatus{1};
  }
  return ExitStatus{0};
}

ExitStatus WriteFile(platform::Logger& log, const std::string& path, platform::Reader& pdf) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    log.Error("Error opening output file: " + SystemError("open", path));
    return ExitStatus{1};
  }
  auto copied = Copy(pdf, fd, path);
  if (::close(fd) != 0 && copied) copied = platform::fail(SystemError("close", path));
  if (!copied) {
    log.Error("Error while writing to output file: " + copied.error().message);
    return ExitStatus{1};
  }
  return ExitStatus{0};
}

// The parties as the QR bill must carry them; refused before the tracker is asked.
platform::Result<void> CheckParties(const invoice::Request& request) {
  HB_TRY(qrbill::CheckParty(request.Creditor, qrbill::Role::Creditor));
  if (request.Debtor) HB_TRY(qrbill::CheckParty(*request.Debtor, qrbill::Role::Debtor));
  return {};
}

ExitStatus WriteStandardOutput(platform::Reader& pdf) {
  // A closed pipe is a failed write to report, not a signal that ends the run unseen.
  std::signal(SIGPIPE, SIG_IGN);
  std::fflush(stdout);
  if (auto copied = Copy(pdf, STDOUT_FILENO, "/dev/stdout"); !copied) {
    return Fatal("Error while writing to standard output: " + copied.error().message);
  }
  return ExitStatus{0};
}

// Whether both names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

OrExit<invoice::Request> parseRequest(Arguments arguments) {
  if (arguments.empty()) {
    fmt::print("please specify request file\n");
    return std::unexpected(ExitStatus{1});
  }
  const std::string& name = arguments.front();
  auto file = platform::FileReader::Open(name);
  if (!file) {
    return std::unexpected(
        Fatal(fmt::format("can't open file: {} {}", name, file.error().message)));
  }
  auto request = invoice::FromJSON(*file);
  if (!request) {
    return std::unexpected(
        Fatal(fmt::format("can't parse file: {} {}", name, request.error().message)));
  }
  return std::move(*request);
}

ExitStatus create(Arguments arguments, std::any& config) {
  const auto* flags = std::any_cast<createFlags>(&config);
  if (flags == nullptr) platform::Abort("invalid config injected");
  const auto request = parseRequest(arguments);
  if (!request) return request.error();
  const bool toStandardOutput = !flags->Email && flags->Output.empty();
  if (toStandardOutput && ::isatty(STDOUT_FILENO)) {
    return Fatal(
        "the PDF is not written to a terminal: give -o invoice.pdf or redirect standard output");
  }
  // Truncating the output file would lose the request.
  if (!flags->Email && !flags->Output.empty() && SameFile(flags->Output, arguments.front())) {
    return Fatal(
        fmt::format("the output file {} is the request file: give -o another name", flags->Output));
  }
  auto services = inject();
  if (!services) return services.error();
  Services& s = **services;

  const auto repos = request->GetRepos();
  if (!repos) {
    fmt::print("could not get repos: {}", repos.error().message);
    return ExitStatus{1};
  }
  if (auto ok = CheckParties(*request); !ok) {
    s.Log.Error("Error while generating invoice: " + ok.error().message);
    return ExitStatus{1};
  }
  auto generated =
      s.Invoice->Generate(request->Creditor, request->Debtor ? &*request->Debtor : nullptr,
                          request->DurationThreshold, request->HourlyRate, *repos);
  if (!generated) {
    s.Log.Error("Error while generating invoice: " + generated.error().message);
    return ExitStatus{1};
  }
  if (generated->Report.TotalDuration() <= platform::Duration::zero()) {
    s.Log.Info("no suitable issues to be billed");
    return ExitStatus{0};
  }
  platform::Reader& pdf = *generated->Document;
  if (flags->Email) return Mail(s, *request, pdf);
  if (!flags->Output.empty()) return WriteFile(s.Log, flags->Output, pdf);
  return WriteStandardOutput(pdf);
}

}  // namespace app
