#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mail/mail.hpp"
#include "platform/timepoint.hpp"

namespace mail {

// What differs from one message to the next: the date and the parts of the
// Message-Id and the multipart boundary. Tests fix them.
struct Stamp {
  platform::Time Date;  // shown as it is; the Message-Id takes its nanoseconds since 1970
  int64_t Pid = 0;
  int64_t Random = 0;  // 0 to 2^63 - 2
  std::string Host;    // "localhost.localdomain" when the host name cannot be read
  std::string Boundary;
};

// A stamp for now: the clock's time, this process, a fresh random number and
// boundary, the machine's host name.
Stamp NewStamp(const platform::Clock& clock);

// An attachment read into memory.
struct File {
  std::string Name;
  std::string MimeType;
  std::string Content;
};

// The whole message text with CR LF line ends: the header fields with the
// address entries in canonical form, and a quoted-printable text part or a
// multipart/mixed body with the files in Base64. There is no Bcc field.
// The files stand for mail.Attachments, whose streams Compose does not touch.
std::string Compose(std::string_view from, const Mail& mail, std::span<const File> files,
                    const Stamp& stamp);

}  // namespace mail
