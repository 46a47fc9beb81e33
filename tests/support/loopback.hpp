#pragma once

// Test support: serves an httplib server on an ephemeral loopback port.

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_support {

// Runs the server with its handlers already set until destroyed, on the given
// loopback port or, with 0, on one the system picks.
class LoopbackServer {
 public:
  explicit LoopbackServer(httplib::Server& server, int port = 0) : server_(server) {
    // Clients keep their connections for later requests; an idle one is let
    // go after a second, so that stopping the server waits no longer for it.
    server_.set_keep_alive_timeout(1);
    port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1")
                      : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", or with another scheme.
  std::string url(const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  httplib::Server& server_;
  int port_ = 0;
  std::thread thread_;
};

// A loopback port that was in use a moment ago and is closed now.
inline int ClosedLoopbackPort() {
  httplib::Server server;
  const LoopbackServer running(server);
  return running.port();
}

}  // namespace testing_support
