/*
 * Creates a short-lived certificate authority with OpenSSL and runs a Python SMTP server as a
 * child process that presents a certificate signed by it. The constructor issues the certificate,
 * turns the options into command-line flags, forks, and returns only once the child has reported
 * its port through a pipe. From then on the child's record file is the only channel back: the
 * server appends to it and Events parses it.
 */
#include "tests/standins/smtp_standin.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace testing_support {

namespace {

EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

// Returns an unsigned certificate that the caller owns; issuer, extensions and signature must
// follow, the signature last because it covers the rest.
X509* NewCert(EVP_PKEY* key, const char* common_name, long serial) {
  X509* cert = X509_new();
  // X.509 counts versions from zero, so 2 means v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Starting an hour in the past keeps a slightly slow clock from rejecting the certificate as not
  // yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

void AddExtensions(X509* cert, X509* issuer,
                   std::initializer_list<std::pair<int, std::string>> extensions) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context tells the extension code whose key to use: "hash" reads the subject's, "keyid" the
  // issuer's.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) throw std::runtime_error("bad certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
  }
}

void WritePEM(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  if (cert != nullptr) PEM_write_X509(f, cert);
  if (key != nullptr) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

// Frees the OpenSSL object at scope exit, also when a later step throws; copying one would free
// the pointer twice.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  ~Owned() { Free(p); }
};

}  // namespace

TestCA::TestCA(std::string dir)
    : dir_(std::move(dir)), certFile_(dir_ + "/ca.pem"), keyFile_(dir_ + "/ca.key") {
  const Owned<EVP_PKEY, EVP_PKEY_free> key{NewKey()};
  const Owned<X509, X509_free> cert{NewCert(key.p, "hourbook test CA", 1)};
  // Issuer equals subject and the key signs its own certificate, which makes this a self-signed
  // root.
  X509_set_issuer_name(cert.p, X509_get_subject_name(cert.p));
  AddExtensions(cert.p, cert.p,
                {{NID_basic_constraints, "critical,CA:TRUE"},
                 {NID_key_usage, "critical,keyCertSign,cRLSign"},
                 {NID_subject_key_identifier, "hash"}});
  X509_sign(cert.p, key.p, EVP_sha256());
  WritePEM(certFile_, cert.p, nullptr);
  WritePEM(keyFile_, nullptr, key.p);
}

void TestCA::Issue(const std::string& name) const {
  FILE* f = std::fopen(certFile_.c_str(), "r");
  const Owned<X509, X509_free> ca{PEM_read_X509(f, nullptr, nullptr, nullptr)};
  std::fclose(f);
  f = std::fopen(keyFile_.c_str(), "r");
  const Owned<EVP_PKEY, EVP_PKEY_free> ca_key{PEM_read_PrivateKey(f, nullptr, nullptr, nullptr)};
  std::fclose(f);

  const Owned<EVP_PKEY, EVP_PKEY_free> key{NewKey()};
  const Owned<X509, X509_free> cert{NewCert(key.p, name.c_str(), 2)};
  X509_set_issuer_name(cert.p, X509_get_subject_name(ca.p));
  // "keyid" copies the subject key identifier that the CA certificate received in the constructor;
  // without that one this extension could not be built.
  AddExtensions(cert.p, ca.p,
                {{NID_basic_constraints, "critical,CA:FALSE"},
                 {NID_ext_key_usage, "serverAuth"},
                 {NID_authority_key_identifier, "keyid"},
                 {NID_subject_alt_name, "DNS:" + name}});
  X509_sign(cert.p, ca_key.p, EVP_sha256());
  WritePEM(dir_ + "/" + name + ".pem", cert.p, nullptr);
  WritePEM(dir_ + "/" + name + ".key", nullptr, key.p);
}

SmtpStandin::SmtpStandin(const SmtpOptions& options)
    : ca_(dir_.path()), record_(dir_.path() + "/record.jsonl") {
  ca_.Issue(options.cert_name);
  std::vector<std::string> args = {
      "/usr/bin/python3",
      HOURBOOK_SOURCE_DIR "/tests/standins/smtp_server.py",
      "--cert",
      dir_.path() + "/" + options.cert_name + ".pem",
      "--key",
      dir_.path() + "/" + options.cert_name + ".key",
      "--record",
      record_,
      "--mechanisms",
      options.mechanisms,
  };
  if (!options.auth.empty()) args.insert(args.end(), {"--auth", options.auth});
  if (options.reject_mail_from) args.push_back("--reject-mail-from");
  for (const auto& address : options.reject_rcpt)
    args.insert(args.end(), {"--reject-rcpt", address});
  if (options.refuse_ehlo) args.push_back("--refuse-ehlo");
  if (options.drop_data) args.push_back("--drop-data");
  if (!options.stall.empty()) args.insert(args.end(), {"--stall", options.stall});
  if (options.tempfail_mail > 0) {
    args.insert(args.end(), {"--tempfail-mail", std::to_string(options.tempfail_mail)});
  }

  int out[2];
  // Close-on-exec drops both pipe ends in the child at execv; only the dup2 copy on descriptor 1
  // survives, as dup2 clears the flag.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  // These pointers borrow from args, which must not change or go away before execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], 1);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers inherited from
    // the parent.
    _exit(127);
  }
  // With the parent's write end closed, a child that dies early gives end of file below instead of
  // a wait until the deadline.
  close(out[1]);

  // Waits for "READY <port>"; a server that never gets there fails the test.
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{out[0], POLLIN, 0};
    // The short poll lets the loop check the deadline every 100 ms even if the child prints
    // nothing.
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (std::sscanf(said.c_str(), "READY %d", &port_) != 1) {
    // A constructor that throws never gets its destructor run, so the child has to be killed and
    // reaped here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("the SMTP stand-in did not start: " + said);
  }
}

// Runs before the members are destroyed, so the server is gone before the directory holding its
// files; waitpid leaves no zombie.
SmtpStandin::~SmtpStandin() {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// Reads the whole file afresh on each call, one JSON object per line; a file that cannot be opened
// gives an empty list.
std::vector<nlohmann::json> SmtpStandin::Events() const {
  std::vector<nlohmann::json> events;
  std::ifstream file(record_);
  for (std::string line; std::getline(file, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

std::vector<nlohmann::json> SmtpStandin::Events(const std::string& kind) const {
  std::vector<nlohmann::json> events;
  for (auto& e : Events()) {
    if (e["event"] == kind) events.push_back(std::move(e));
  }
  return events;
}

}  // namespace testing_support
