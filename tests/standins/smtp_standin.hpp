#pragma once

// Test support: the stand-in SMTP server of smtp_server.py, with a throwaway
// certificate authority whose file goes into SSL_CERT_FILE.

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace testing_support {

// A fresh certificate authority; issues server certificates for a DNS name.
class TestCA {
 public:
  explicit TestCA(std::string dir);
  const std::string& CertFile() const { return certFile_; }
  // Writes <dir>/<name>.pem and <name>.key, a certificate for the DNS name and its key.
  void Issue(const std::string& name) const;

 private:
  std::string dir_;
  std::string certFile_;
  std::string keyFile_;
};

struct SmtpOptions {
  std::string cert_name = "localhost";   // the name on the server's certificate
  std::string auth = "hourbook:secret";  // USER:PASS offered and accepted; empty: no AUTH
  std::string mechanisms = "CRAM-MD5 LOGIN PLAIN";
  bool reject_mail_from = false;
  std::vector<std::string> reject_rcpt;
  bool refuse_ehlo = false;
  bool drop_data = false;
  std::string stall;      // "greeting", "mail" or "data-end": never answers there
  int tempfail_mail = 0;  // the first MAIL FROM answered with 451
};

// Runs smtp_server.py on 127.0.0.1 until destroyed.
class SmtpStandin {
 public:
  explicit SmtpStandin(const SmtpOptions& options = {});
  SmtpStandin(const SmtpStandin&) = delete;
  SmtpStandin& operator=(const SmtpStandin&) = delete;
  ~SmtpStandin();

  std::string Port() const { return std::to_string(port_); }
  // The certificate authority to trust through SSL_CERT_FILE.
  const std::string& CAFile() const { return ca_.CertFile(); }
  // What the server recorded so far, one object per event (see smtp_server.py).
  std::vector<nlohmann::json> Events() const;
  // The events of one kind: "connect", "ehlo", "helo", "auth", "message".
  std::vector<nlohmann::json> Events(const std::string& kind) const;

 private:
  TempDir dir_;
  TestCA ca_;
  std::string record_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
