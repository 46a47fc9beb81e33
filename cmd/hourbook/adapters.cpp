/*
 * Forwards the invoice service's issue listing and HTML conversion to the tracker client and PDF
 * service, returning their results and errors unchanged.
 */
#include "cmd/hourbook/adapters.hpp"

namespace hourbook {

platform::Result<std::vector<std::optional<gitea::Issue>>> giteaAdapter::ListRepoIssues(
    std::string_view owner, std::string_view repo, const gitea::ListIssueOptions& options) {
  return client_.ListRepoIssues(owner, repo, options);
}

platform::Result<std::unique_ptr<platform::Reader>> pdfAdapter::HtmlToPdf(std::string html) {
  return service_.HtmlToPdf(std::move(html));
}

}  // namespace hourbook
