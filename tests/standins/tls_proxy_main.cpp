// tls-standin: serves https on a loopback port and hands every request on to
// an http stand-in, so that benchmarks meet a tracker on https. Prints its
// port, serves until SIGINT or SIGTERM.

#include <httplib.h>

#include <cstdio>
#include <thread>

#include "tests/standins/serve.hpp"

int main(int argc, char** argv) {
  std::map<std::string, std::string> options{{"port", "0"}};
  if (!standins::ReadOptions(argc, argv,
                             {{"port", "N"},
                              {"cert", "CERT.pem"},
                              {"key", "KEY.pem"},
                              {"to", "http://127.0.0.1:PORT"}},
                             options)) {
    return 2;
  }
  if (!options.contains("cert") || !options.contains("key") || !options.contains("to")) {
    std::fprintf(stderr, "%s: --cert, --key and --to are needed\n", argv[0]);
    return 2;
  }
  standins::BlockStopSignals();
  httplib::SSLServer server(options["cert"].c_str(), options["key"].c_str());
  if (!server.is_valid()) {
    std::fprintf(stderr, "%s: cannot use the certificate and key\n", argv[0]);
    return 1;
  }
  // As Gitea behind a proxy: connections stay open for as many requests as come.
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(60);
  // Gitea answers uncompressed unless ENABLE_GZIP is set; httplib would
  // compress each answer, with brotli at its slowest setting.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const std::string to = options["to"];
  const auto forward = [&](const httplib::Request& req, httplib::Response& res) {
    httplib::Client client(to);
    httplib::Headers headers;
    for (const auto& [name, value] : req.headers) {
      if (name != "Host" && name != "Content-Length" && name != "REMOTE_ADDR" &&
          name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
        headers.emplace(name, value);
      }
    }
    const std::string target = req.target;
    auto answer = req.method == "POST"
                      ? client.Post(target, headers, req.body, req.get_header_value("Content-Type"))
                      : client.Get(target, headers);
    if (!answer) {
      res.status = 502;
      return;
    }
    res.status = answer->status;
    for (const auto& [name, value] : answer->headers) {
      if (name != "Content-Length" && name != "Transfer-Encoding" && name != "Connection" &&
          name != "Keep-Alive") {
        res.set_header(name, value);
      }
    }
    res.body = std::move(answer->body);
  };
  server.Get(".*", forward);
  server.Post(".*", forward);
  const int port = std::stoi(options["port"]);
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%d\n", argv[0], port);
    return 1;
  }
  std::thread serving([&] { server.listen_after_bind(); });
  standins::ServeUntilStopped(bound);
  server.stop();
  serving.join();
  return 0;
}
