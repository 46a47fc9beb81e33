#pragma once

#include <any>
#include <array>
#include <string>

#include "cmd/hourbook/cmd.hpp"
#include "cmd/hourbook/request.hpp"
#include "platform/flags.hpp"

namespace hourbook {

// The options of the create command.
struct createFlags {
  bool Email = false;
  std::string Output;

  static constexpr std::array<platform::OptionField<createFlags>, 2> options{{
      {.name = "email", .help = "send invoice by email", .member = &createFlags::Email},
      {.name = "o", .help = "output file", .member = &createFlags::Output},
  }};
};

// Reads the request file named by the first argument. Reports why and gives
// status 1 when there is none, it cannot be opened, or it holds no request.
OrExit<invoiceRequest> parseRequest(Arguments arguments);

// The create command: turns a request file into a PDF invoice.
ExitStatus create(Arguments arguments, std::any& config);

}  // namespace hourbook
