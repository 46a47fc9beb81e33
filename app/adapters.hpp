#pragma once

#include <memory>
#include <string>

#include "convert/chromium.hpp"
#include "convert/gotenberg.hpp"
#include "invoice/service.hpp"
#include "tracker/client.hpp"

namespace app {

// The fields of a tracker issue that an invoice bills, its duration not read yet.
invoice::Issue FromTracker(tracker::Issue issue);

// The tracker client as the invoice service lists issues through it: the
// present entries of each page, as billable issues, with the count so far on
// the status line. The client must outlive the adapter.
class TrackerAdapter final : public invoice::Tracker {
 public:
  explicit TrackerAdapter(const tracker::Client& client) : client_(client) {}
  platform::Result<void> ClosedIssues(const invoice::Repo& repo, const platform::Time& since,
                                      const platform::Time& before, const Page& onPage) override;

 private:
  const tracker::Client& client_;
};

// The conversion service, or the local browser, as the invoice service
// converts through it, with the document's size and where it goes (where) on
// the status line. Either must outlive the adapter.
class ConverterAdapter final : public invoice::Converter {
 public:
  explicit ConverterAdapter(const convert::Service& service, std::string where = {})
      : service_(&service), where_(std::move(where)) {}
  explicit ConverterAdapter(const convert::Chromium& browser, std::string where = {})
      : browser_(&browser), where_(std::move(where)) {}
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(
      invoice::Document document) override;

 private:
  const convert::Service* service_ = nullptr;
  const convert::Chromium* browser_ = nullptr;
  std::string where_;
};

// The converter of a run that converts nothing: every conversion fails.
class NoConverter final : public invoice::Converter {
 public:
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(
      invoice::Document document) override;
};

// A size in bytes as the status line shows it: "980 bytes", "3.3 MB".
std::string SizeText(size_t bytes);

}  // namespace app
