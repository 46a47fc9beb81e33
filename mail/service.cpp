/*
 * Turns a Mail into one SMTP delivery. Send first reads the attachments into memory, then parses
 * the addresses, composes the text and hands it to TryMail under the retry policy. Everything that
 * can fail locally comes before the first connection, and the first failure ends the call.
 */
#include "mail/service.hpp"

#include <fmt/format.h>

#include <vector>

#include "mail/address.hpp"
#include "mail/smtp.hpp"
#include "platform/quote.hpp"

namespace mail {

namespace {

// The type goes into a header field as it is.
bool ValidMimeType(std::string_view type) {
  for (const char c : type) {
    // Refuses line breaks, tabs and non-ASCII but allows blanks, as in "text/plain;
    // charset=UTF-8". An empty type passes.
    if (c != ' ' && (c < 0x21 || c > 0x7e)) return false;
  }
  return true;
}

platform::Result<std::vector<File>> ReadAttachments(const std::vector<Attachment>& attachments) {
  std::vector<File> files;
  files.reserve(attachments.size());
  for (const Attachment& a : attachments) {
    const std::string what = fmt::format("attachment {}", platform::Quote(a.Name));
    auto content = platform::ReadAll(a.Content.get());
    if (!content) return platform::wrap(what, content.error());
    if (!ValidMimeType(a.MimeType)) {
      return platform::fail(
          fmt::format("{}: invalid MIME type {}", what, platform::Quote(a.MimeType)));
    }
    files.push_back(File{.Name = a.Name, .MimeType = a.MimeType, .Content = std::move(*content)});
  }
  return files;
}

}  // namespace

Service Service::New(SMTPServer server, std::string from) {
  // The stamp is made when Send calls the function, so each mail gets its own date and boundary.
  return New(std::move(server), std::move(from), [] { return NewStamp(platform::Now); });
}

Service Service::New(SMTPServer server, std::string from, std::function<Stamp()> stamps) {
  return Service(std::move(server), std::move(from), std::move(stamps));
}

Service Service::New(SMTPServer server, std::string from, Waits waits,
                     platform::RetryPolicy retry) {
  Service service = New(std::move(server), std::move(from));
  service.waits_ = std::move(waits);
  service.retry_ = std::move(retry);
  return service;
}

platform::Result<void> Service::Send(const Mail& mail) const {
  const std::vector<File> files = HB_TRY(ReadAttachments(mail.Attachments));

  std::vector<std::string> recipients;
  // Bcc addresses join the envelope here. Order and duplicates are kept.
  for (const auto* list : {&mail.To, &mail.Cc, &mail.Bcc}) {
    for (const std::string& entry : *list) {
      recipients.push_back(HB_TRY(mail::ParseMailAddress(entry)).Address);
    }
  }
  // Comes after parsing, so a malformed recipient is reported before a missing sender.
  if (from_.empty() || recipients.empty()) {
    return platform::fail("Must specify at least one From address and one To address");
  }
  const mail::MailAddress sender = HB_TRY(mail::ParseMailAddress(from_));

  // Composed once, outside the retry, so repeated attempts carry the same Message-Id.
  const std::string message = Compose(from_, mail, files, stamps_());
  const std::string where = fmt::format("smtps://{}:{}", server_.Host, server_.Port);
  return platform::Retry(
      retry_, where, waits_.End.value_or(platform::Steady::time_point::max()),
      [&] { return TryMail(server_, sender.Address, recipients, message, waits_); });
}

}  // namespace mail
