/*
 * Loads the request file for the create command and checks its repository entries. The flags are
 * checked first, then parseRequest supplies the request and GetRepos splits its entries; a failure
 * in any of these steps ends the process.
 */
#include "cmd/hourbook/create.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fatal.hpp"
#include "platform/reader.hpp"

namespace hourbook {

invoiceRequest parseRequest(Arguments arguments) {
  if (arguments.empty()) {
    fmt::print("please specify request file\n");
    std::exit(1);
  }
  const std::string& name = arguments.front();
  auto file = platform::FileReader::Open(name);
  // The result is dereferenced right after this, so the code relies on Fatal not returning.
  if (!file) platform::Fatal(fmt::format("can't open file: {} {}", name, file.error().message));
  auto request = FromJSON(*file);
  if (!request) {
    platform::Fatal(fmt::format("can't parse file: {} {}", name, request.error().message));
  }
  return std::move(*request);
}

void create(Arguments arguments, std::any& config) {
  // The pointer form of any_cast gives null for an empty or differently typed config instead of
  // throwing.
  auto* flags = std::any_cast<createFlags>(&config);
  if (flags == nullptr) {
    fmt::print(stderr, "invalid config injected\n");
    std::abort();
  }
  const invoiceRequest request = parseRequest(arguments);
  auto repos = request.GetRepos();
  if (!repos) {
    fmt::print("could not get repos: {}", repos.error().message);
    std::fflush(stdout);
    std::exit(1);
  }
  fmt::print(stderr, "hourbook create: invoice generation is not available in this build yet\n");
  std::exit(1);
}

}  // namespace hourbook
