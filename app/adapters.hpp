#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "convert/gotenberg.hpp"
#include "invoice/service.hpp"
#include "tracker/client.hpp"

namespace app {

// The tracker client as the invoice service lists issues through it. The
// client must outlive the adapter.
class giteaAdapter final : public invoice::giteaClient {
 public:
  explicit giteaAdapter(const tracker::Client& client) : client_(client) {}
  platform::Result<std::vector<std::optional<tracker::Issue>>> ListRepoIssues(
      std::string_view owner, std::string_view repo,
      const tracker::ListIssueOptions& options) override;

 private:
  const tracker::Client& client_;
};

// The PDF service as the invoice service converts through it. The service
// must outlive the adapter.
class pdfAdapter final : public invoice::pdfGenerator {
 public:
  explicit pdfAdapter(const convert::Service& service) : service_(service) {}
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(std::string html) override;

 private:
  const convert::Service& service_;
};

}  // namespace app
