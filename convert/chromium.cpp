#include "convert/chromium.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "convert/pdfcheck.hpp"
#include "platform/bytesize.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"

namespace convert {

namespace {

namespace fs = std::filesystem;

// The browser's options beside the document and the folders: what the
// Gotenberg route does (headless, no header or footer lines; the document's
// own @page rules give A4 without margins), and nothing from the network. The
// host resolver rule fails every host, IP literals included, before any
// connection is tried; the rest switches off what a browser fetches by itself.
constexpr const char* kOptions[] = {
    "--headless",
    "--no-pdf-header-footer",
    "--disable-gpu",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-dev-shm-usage",
    "--host-resolver-rules=MAP * ~NOTFOUND",
    "--no-proxy-server",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--disable-default-apps",
    "--disable-domain-reliability",
    "--disable-breakpad",
    "--no-pings",
};

// A fresh private folder below the system's temporary folder, removed with
// the object, and what was written into it.
class TempFolder {
 public:
  static platform::Result<TempFolder> Make() {
    std::error_code failed;
    fs::path base = fs::temp_directory_path(failed);
    if (failed) base = "/tmp";
    std::string pattern = (base / "hourbook-print-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return platform::fail(fmt::format("temporary folder {}: {}", pattern, std::strerror(errno)));
    }
    return TempFolder(std::move(pattern));
  }
  TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempFolder& operator=(TempFolder&&) = delete;
  TempFolder(const TempFolder&) = delete;
  ~TempFolder() {
    if (path_.empty()) return;
    // A browser helper killed a moment ago may not be gone yet.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::error_code failed;
      fs::remove_all(path_, failed);
      if (!failed) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  explicit TempFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// A file URL for an absolute path: bytes outside the unreserved set and "/"
// percent-encoded.
std::string FileURL(std::string_view path) {
  std::string url = "file://";
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '/' ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      url += c;
    } else {
      url += fmt::format("%{:02X}", b);
    }
  }
  return url;
}

platform::Result<void> WritePrivate(const std::string& path, std::span<const std::string> pieces) {
  auto file = HB_TRY(platform::File::Open(path, O_WRONLY | O_CREAT | O_EXCL, 0600));
  for (const std::string& piece : pieces) HB_TRY(file.Write(piece));
  return file.Close();
}

// The error text with the browser's last lines behind it, when it left any.
std::string WithTail(std::string text, const std::string& tail) {
  if (!tail.empty()) text += ": " + tail;
  return text;
}

// The environment of one run: home and settings in the temporary folder, so
// that nothing of the browser stays in the user's home; the user's fonts stay
// where fontconfig finds them.
std::vector<std::pair<std::string, std::string>> Environment(const TempFolder& folder) {
  std::vector<std::pair<std::string, std::string>> env = {
      {"HOME", folder / "home"},
      {"XDG_CONFIG_HOME", folder / "config"},
      {"XDG_CACHE_HOME", folder / "cache"},
  };
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if ((data == nullptr || *data == '\0') && home != nullptr && *home != '\0') {
    env.emplace_back("XDG_DATA_HOME", std::string(home) + "/.local/share");
  }
  return env;
}

}  // namespace

std::optional<Chromium> Chromium::Find(const std::string& path, platform::Duration deadline,
                                       uint64_t maxPdf, std::string maxPdfName) {
  if (!path.empty()) {
    if (!platform::IsExecutable(path)) return std::nullopt;
    return Chromium(path, deadline, maxPdf, std::move(maxPdfName));
  }
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (auto found = platform::LookPath(name)) {
      return Chromium(std::move(*found), deadline, maxPdf, std::move(maxPdfName));
    }
  }
  return std::nullopt;
}

platform::Result<std::unique_ptr<platform::Reader>> Chromium::HtmlToPdf(
    const std::string& html) const {
  return HtmlToPdf(std::span<const std::string>(&html, 1));
}

platform::Result<std::unique_ptr<platform::Reader>> Chromium::HtmlToPdf(
    std::span<const std::string> pieces) const {
  if (std::ranges::all_of(pieces, &std::string::empty)) {
    return platform::fail("index.html: empty content passed");
  }
  // Declared first, so that a stop signal takes effect after the folder is gone.
  const platform::SignalHold hold;
  const TempFolder folder = HB_TRY(TempFolder::Make());
  const std::string document = folder / "index.html";
  const std::string pdf = folder / "index.pdf";
  HB_TRY(WritePrivate(document, pieces));

  platform::Command command{
      .Argv = {program_}, .Environment = Environment(folder), .Deadline = deadline_};
  command.Argv.insert(command.Argv.end(), std::begin(kOptions), std::end(kOptions));
  command.Argv.push_back("--user-data-dir=" + (folder / "profile"));
  command.Argv.push_back("--print-to-pdf=" + pdf);
  // The sandbox refuses to start as root.
  if (::geteuid() == 0) command.Argv.push_back("--no-sandbox");
  command.Argv.push_back(FileURL(document));

  const auto ended = platform::Run(command);
  if (!ended) return std::unexpected(ended.error());
  if (!ended->Succeeded()) {
    return platform::fail(WithTail(
        fmt::format("{}: {}", program_, platform::Describe(*ended, deadline_)), ended->ErrorTail));
  }
  struct stat info {};
  if (::stat(pdf.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    return platform::fail(WithTail(program_ + ": printed no PDF", ended->ErrorTail));
  }
  if (static_cast<uint64_t>(info.st_size) > maxPdf_) {
    return platform::fail(fmt::format("{}: the PDF is larger than {}{}", program_,
                                      platform::FormatSize(maxPdf_),
                                      maxPdfName_.empty() ? "" : " (" + maxPdfName_ + ")"));
  }
  auto printed = HB_TRY(platform::ReadFileIfExists(pdf));
  std::string bytes = printed.value_or("");
  if (const std::string wrong = CheckPDF(bytes); !wrong.empty()) {
    return platform::fail(fmt::format("{} printed {} instead of the invoice: first bytes {}",
                                      program_, wrong, FirstBytes(bytes)));
  }
  return std::make_unique<platform::StringReader>(std::move(bytes));
}

}  // namespace convert
