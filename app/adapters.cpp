#include "app/adapters.hpp"

namespace app {

platform::Result<std::vector<std::optional<tracker::Issue>>> giteaAdapter::ListRepoIssues(
    std::string_view owner, std::string_view repo, const tracker::ListIssueOptions& options) {
  return client_.ListRepoIssues(owner, repo, options);
}

platform::Result<std::unique_ptr<platform::Reader>> pdfAdapter::HtmlToPdf(std::string html) {
  return service_.HtmlToPdf(std::move(html));
}

}  // namespace app
