// The configuration reader on an arbitrary file: its errors quote nothing of
// the file, and a configuration it reads, written out again, reads the same.
#include "app/config/config.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/check.hpp"

namespace {

// The file as /proc/self/fd/N of a memory file.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("config.json", MFD_CLOEXEC)) { FUZZ_CHECK(fd_ >= 0); }
  ~MemoryFile() { close(fd_); }
  std::string Write(std::string_view text) {
    FUZZ_CHECK(ftruncate(fd_, 0) == 0);
    FUZZ_CHECK(pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_;
};

std::string Written(const app::config::Config& c) {
  nlohmann::json file = {{"email",
                          {{"SMTP",
                            {{"Host", c.Mail.SMTP.Host},
                             {"Port", c.Mail.SMTP.Port},
                             {"User", c.Mail.SMTP.User},
                             {"Password", c.Mail.SMTP.Password}}},
                           {"From", c.Mail.From}}},
                         {"pdf", {{"hostname", c.Conversion.Hostname}}},
                         {"gitea", {{"url", c.Tracker.URL}, {"token", c.Tracker.Token}}}};
  return file.dump();
}

// No text of the file in the message: of each run between quotes (the text of
// a JSON string, roughly), no ten bytes in a row without a blank, apart from
// the reader's own long words, which the file may hold as well.
void CheckQuotesNothing(std::string_view file, std::string_view message) {
  constexpr std::string_view vocabulary =
      "ill-formed U+D800..U+DBFF U+DC00..U+DFFF fractional unexpected EOF hexadecimal "
      "beginning character expecting element literal numeric exponent decimal top-level "
      "key:value <uninitialized>";
  size_t at = 0;
  while ((at = file.find('"', at)) != file.npos) {
    const size_t end = file.find('"', at + 1);
    const std::string_view run = file.substr(at + 1, end == file.npos ? file.npos : end - at - 1);
    for (size_t i = 0; i + 10 <= run.size(); ++i) {
      const std::string_view piece = run.substr(i, 10);
      if (piece.find(' ') != piece.npos || vocabulary.find(piece) != vocabulary.npos) continue;
      FUZZ_CHECK(message.find(piece) == message.npos);
    }
    if (end == file.npos) break;
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name :
       {"EMAIL_SMTP_HOST", "EMAIL_SMTP_PORT", "EMAIL_SMTP_USER", "EMAIL_SMTP_PASSWORD",
        "EMAIL_FROM", "PDF_HOSTNAME", "PDF_CHROMIUM", "GITEA_URL", "GITEA_TOKEN"}) {
    unsetenv(name);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  const std::string_view text = fuzz::Text(data, size);
  auto loaded = app::config::Load(file.Write(text));
  if (!loaded) {
    CheckQuotesNothing(text, loaded.error().message);
    return 0;
  }
  auto again = app::config::Load(file.Write(Written(*loaded)));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *loaded);
  return 0;
}
