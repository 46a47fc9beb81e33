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
// present entries of the complete listing, as billable issues. The client
// must outlive the adapter.
class TrackerAdapter final : public invoice::Tracker {
 public:
  explicit TrackerAdapter(const tracker::Client& client) : client_(client) {}
  platform::Result<std::vector<invoice::Issue>> ClosedIssues(const invoice::Repo& repo,
                                                             const platform::Time& since,
                                                             const platform::Time& before) override;

 private:
  const tracker::Client& client_;
};

// The conversion service, or the local browser, as the invoice service
// converts through it. Either must outlive the adapter.
class ConverterAdapter final : public invoice::Converter {
 public:
  explicit ConverterAdapter(const convert::Service& service) : service_(&service) {}
  explicit ConverterAdapter(const convert::Chromium& browser) : browser_(&browser) {}
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(std::string html) override;

 private:
  const convert::Service* service_ = nullptr;
  const convert::Chromium* browser_ = nullptr;
};

}  // namespace app
