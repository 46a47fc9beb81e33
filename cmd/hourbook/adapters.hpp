#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "internal/gitea/client.hpp"
#include "internal/pdf/pdf.hpp"
#include "pkg/invoice/resource.hpp"

namespace hourbook {

// The tracker client as the invoice service lists issues through it. The
// client must outlive the adapter.
class giteaAdapter final : public invoice::giteaClient {
 public:
  explicit giteaAdapter(const gitea::Client& client) : client_(client) {}
  platform::Result<std::vector<std::optional<gitea::Issue>>> ListRepoIssues(
      std::string_view owner, std::string_view repo,
      const gitea::ListIssueOptions& options) override;

 private:
  const gitea::Client& client_;
};

// The PDF service as the invoice service converts through it. The service
// must outlive the adapter.
class pdfAdapter final : public invoice::pdfGenerator {
 public:
  explicit pdfAdapter(const pdf::Service& service) : service_(service) {}
  platform::Result<std::unique_ptr<platform::Reader>> HtmlToPdf(std::string html) override;

 private:
  const pdf::Service& service_;
};

}  // namespace hourbook
