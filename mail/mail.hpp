#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/reader.hpp"

namespace mail {

// A file sent with a mail.
struct Attachment {
  std::string Name;      // the file name the recipient sees
  std::string MimeType;  // "application/octet-stream" when empty
  // The file's bytes. The caller owns the stream; Send reads it to its end and
  // does not close it.
  std::reference_wrapper<platform::Reader> Content;
};

// One message to send. Address entries are RFC 5322 mailboxes: "Name <address>"
// or a bare address. Bcc recipients are named in no header.
struct Mail {
  std::vector<std::string> To{};
  std::vector<std::string> Cc{};
  std::vector<std::string> Bcc{};
  std::string Subject{};
  std::string Body{};  // plain text
  std::vector<Attachment> Attachments{};
};

}  // namespace mail
