#pragma once

#include "app/config/config.hpp"
#include "convert/gotenberg.hpp"
#include "mail/smtp.hpp"
#include "platform/retry.hpp"
#include "tracker/client.hpp"

namespace app {

// How long the services of one run may take and how much they may take in,
// from the configuration's limits: each tracker request (its retries
// included) within limits.request, the conversion within limits.conversion,
// every connection within limits.connect, an answer whose body flows never
// idle for limits.idle, the mail with RFC 5321's waits (or limits.mailReply), and all
// of it until limits.run after now, except a mail once its DATA is sent.
// Each retry is an INFO line in the log.
struct RunBounds {
  tracker::Requests Tracker;
  convert::Requests Conversion;
  mail::Waits Mail;
  platform::RetryPolicy MailRetry;
};

RunBounds Bounds(const config::Limits& limits);

}  // namespace app
