/*
 * Turns the configured limits into the time and size bounds and the retry policies for one run's
 * tracker requests, conversion and mail. One deadline, taken from the clock when Bounds is called,
 * is shared by all three, so time spent on one leaves less for the others.
 */
#include "app/bounds.hpp"

#include <string>

#include "app/console.hpp"
#include "platform/duration.hpp"

namespace app {

RunBounds Bounds(const config::Limits& limits) {
  const platform::Steady::time_point end = platform::Steady::now() + limits.Run;
  platform::HttpLimits common;
  common.Connect = {limits.Connect, "limits.connect"};
  common.Idle = {limits.Idle, "limits.idle"};
  common.End = end;
  common.EndLimit = {limits.Run, "limits.run"};

  platform::RetryPolicy retry;
  retry.OnRetry = [](std::string_view line) { Log().Info("trying again: " + std::string(line)); };

  RunBounds b;
  b.Tracker.Limits = common;
  b.Tracker.Limits.Total = {limits.Request, "limits.request"};
  b.Tracker.Limits.MaxBody = limits.MaxAnswer;
  b.Tracker.Limits.MaxBodyName = "limits.maxAnswer";
  b.Tracker.Retry = retry;

  b.Conversion.Limits = common;
  b.Conversion.Limits.Total = {limits.Conversion, "limits.conversion"};
  b.Conversion.Limits.MaxBody = limits.MaxPdf;
  b.Conversion.Limits.MaxBodyName = "limits.maxPdf";
  b.Conversion.Retry = retry;

  // This replaces the whole of b.Mail, so the connection limit and the deadline must be set after
  // it.
  if (limits.MailReply) b.Mail = mail::Waits::All(*limits.MailReply, "limits.mailReply");
  b.Mail.Connect = limits.Connect;
  b.Mail.End = end;
  b.Mail.EndName = platform::FormatDuration(limits.Run) + " (limits.run)";
  b.MailRetry = retry;
  return b;
}

}  // namespace app
