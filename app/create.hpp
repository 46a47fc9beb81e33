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
  bool DryRun = false;  // -n, -dry-run: the preview table instead of a PDF
  std::string HTML;     // the file for the HTML document instead of a PDF
  std::string Month;    // YYYY-MM: that calendar month instead of the month before the run

  static constexpr std::array<platform::OptionField<CreateFlags>, 6> kOptions{{
      {.name = "email", .help = "send invoice by email", .member = &CreateFlags::Email},
      {.name = "o", .help = "output file", .member = &CreateFlags::Output},
      {.name = "n",
       .help = "show what would be billed, as a table on standard output; converts, writes and "
               "sends nothing",
       .member = &CreateFlags::DryRun},
      {.name = "dry-run", .help = "the same as -n", .member = &CreateFlags::DryRun},
      {.name = "html",
       .help = "write the invoice's HTML document into this file instead of a PDF",
       .member = &CreateFlags::HTML},
      {.name = "month",
       .help = "bill this calendar month, such as 2026-11, instead of the month before the run",
       .member = &CreateFlags::Month},
  }};
};

// Reads the request file named by the first argument. Without one, says
// "please specify request file" and gives status 2; gives status 1 when it
// cannot be opened or holds no request.
OrExit<invoice::Request> parseRequest(Arguments arguments);

// The create command: turns a request file into a PDF invoice, or with -n
// into a preview table and with -html into the HTML document.
ExitStatus create(Arguments arguments, std::any& config);

}  // namespace app
