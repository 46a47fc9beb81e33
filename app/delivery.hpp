#pragma once

#include <optional>
#include <string>

#include "app/commands.hpp"
#include "app/wiring.hpp"
#include "invoice/request.hpp"
#include "platform/atomicfile.hpp"
#include "platform/reader.hpp"

namespace app {

// Where a finished invoice goes, chosen once from the options; the checks
// before the run and the delivery itself read this choice. A new channel is
// one more kind here, with its check and its delivery.
struct Delivery {
  enum class Channel { Mail, File, StandardOutput };
  Channel channel = Channel::StandardOutput;
  std::string path;                            // the output file, for Channel::File
  std::optional<platform::AtomicFile> file{};  // its write, prepared by CheckDelivery

  // By the first rule that applies: mail with -email, else the file of -o,
  // else standard output.
  static Delivery Choose(bool email, const std::string& output);
};

// Refuses, with the fatal line and status 1, what cannot be delivered, before
// anything is fetched: a PDF for a terminal, an output file that is the
// request file itself. Prepares the output file's write (platform::AtomicFile),
// which checks its folder; a failure is logged as "Error opening output file"
// and gives status 1.
OrExit<void> CheckDelivery(Delivery& delivery, const std::string& requestFile);

// Delivers the whole PDF: mailed as invoice.pdf to the request's address,
// put in place of the output file (whole or not at all), or copied to
// standard output. A failure is reported and gives status 1, or 5 when the
// mail gave up waiting or retrying.
ExitStatus Deliver(Delivery& delivery, Services& services, const invoice::Request& request,
                   platform::Reader& pdf);

}  // namespace app
