#include "cmd/hourbook/create.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/fatal.hpp"
#include "platform/jsonbind.hpp"

namespace hourbook {

namespace {

std::unexpected<ExitStatus> fatal(std::string_view message) {
  platform::WriteFatalLine(message);
  return std::unexpected(ExitStatus{1});
}

}  // namespace

OrExit<invoiceRequest> parseRequest(Arguments arguments) {
  if (arguments.empty()) {
    fmt::print("please specify request file\n");
    return std::unexpected(ExitStatus{1});
  }
  const std::string& name = arguments.front();
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    return fatal(fmt::format("can't open file: {} open {}: {}", name, name, std::strerror(errno)));
  }
  auto json = platform::ReadFirstJSON(file);
  if (!json) return fatal(fmt::format("can't parse file: {} {}", name, json.error().message));
  auto request = FromJSON(*json);
  if (!request) return fatal(fmt::format("can't parse file: {} {}", name, request.error().message));
  return std::move(*request);
}

ExitStatus create(Arguments arguments, std::any& config) {
  if (std::any_cast<createFlags>(&config) == nullptr) platform::Abort("invalid config injected");
  const auto request = parseRequest(arguments);
  if (!request) return request.error();
  auto repos = request->GetRepos();
  if (!repos) {
    fmt::print("could not get repos: {}", repos.error().message);
    return ExitStatus{1};
  }
  fmt::print(stderr, "hourbook create: invoice generation is not available in this build yet\n");
  return ExitStatus{1};
}

}  // namespace hourbook
