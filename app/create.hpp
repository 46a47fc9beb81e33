#pragma once

#include <any>
#include <array>
#include <string>

#include "app/commands.hpp"
#include "app/questionnaire.hpp"
#include "invoice/request.hpp"
#include "platform/flags.hpp"

namespace app {

// The options of the create command.
struct CreateFlags {
  bool Email = false;
  std::string Output;

  static constexpr std::array<platform::OptionField<CreateFlags>, 2> kOptions{{
      {.name = "email", .help = "send invoice by email", .member = &CreateFlags::Email},
      {.name = "o", .help = "output file", .member = &CreateFlags::Output},
  }};
};

// Reads the request file named by the first argument. Reports why and gives
// status 1 when there is none, it cannot be opened, or it holds no request.
OrExit<invoice::Request> parseRequest(Arguments arguments);

// The create command: turns a request file into a PDF invoice.
ExitStatus create(Arguments arguments, std::any& config);

}  // namespace app
