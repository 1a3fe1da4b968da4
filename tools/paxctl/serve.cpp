// paxctl serve: the HTTP side of the console. The page, the state as JSON and as server-sent
// events, and the POST commands; every request passes the Host and Origin checks first, every
// POST must be JSON and carry the token when one is set.
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include <httplib.h>

#include "path.h"
#include "report.h"
#include "serve.h"
#include "serve_api.h"

namespace paxctl {

// Puts a Console behind HTTP. The pre-routing check sees each request first; then a GET returns
// the page, the latest snapshot or an event stream, and a POST body is parsed and handed to a
// Console method whose Reply becomes the response. Each stream registers a viewer and removes it
// at its end, which also stops that viewer's jogs. bind must come before serve, because the Host
// check compares against the bound port. run_serve owns the parts and takes them down in order:
// HTTP first, then the poll cycle.
extern const char* const kServePage;  // serve_page.html, embedded at build time

namespace {

using console::Console;
using console::Json;
using console::Reply;

constexpr size_t kMaxBody = 64 * 1024;  // the largest command is a few hundred bytes
// Event streams hold a worker each, and so does an idle kept-alive connection until its
// time-out; the rest serve the commands.
constexpr size_t kThreads = 128;
// With 48 streams open, 80 of the 128 workers remain for pages and commands.
constexpr size_t kMaxViewers = 48;
// Kept short so that an idle connection soon gives its worker back.
constexpr time_t kKeepAliveSeconds = 2;
// The longest a stream waits for a snapshot before it writes an idle line. It also bounds how late
// a waiting stream notices that the server is stopping.
constexpr auto kStreamIdle = std::chrono::milliseconds(1000);
constexpr int64_t kMaxPreviewCount = 1000;
constexpr double kMaxPreviewCoordinate = 1e6;
const char* const kTokenHeader = "X-Pax-Token";

struct Listen {
  std::string host;
  int port = 0;
  bool loopback = false;  // 127.0.0.1, the one address served without a token
  bool any = false;       // 0.0.0.0
};

Listen parse_listen(const std::string& text) {
  Listen l;
  const size_t colon = text.rfind(':');
  in_addr addr{};
  if (colon == std::string::npos || inet_pton(AF_INET, text.substr(0, colon).c_str(), &addr) != 1)
    throw UsageError("--listen must be a.b.c.d:port, not \"" + text + "\"");
  l.host = text.substr(0, colon);
  l.port = static_cast<int>(parse_integer(text.substr(colon + 1), "the --listen port", 0, 65535));
  l.loopback = l.host == "127.0.0.1";
  l.any = addr.s_addr == 0;
  return l;
}

std::string make_token() {
  std::random_device device;
  char text[33];
  // Each pass writes 8 hex digits and a terminator that the next pass overwrites. Four passes give
  // 32 digits, with the last terminator in text[32].
  for (int k = 0; k < 4; ++k) std::snprintf(text + 8 * k, 9, "%08x", device());
  return text;
}

// A Host the console answers to: its own port, with an address literal (ours, or any of
// ours when listening on all of them) or "localhost" on a loopback listener. A name that
// merely resolves to us is refused: that is how DNS rebinding reaches a local server.
bool host_allowed(const Listen& l, int port, const std::string& host) {
  const size_t colon = host.rfind(':');
  if (colon == std::string::npos || host.substr(colon + 1) != std::to_string(port)) return false;
  const std::string name = host.substr(0, colon);
  if (name == "localhost") return l.loopback || l.any;
  in_addr addr{};
  if (inet_pton(AF_INET, name.c_str(), &addr) != 1) return false;
  return l.any || name == l.host;
}

// A difference in length is noted first, and the loop still covers the whole of a, reading 0 where
// b has ended.
bool same_text(const std::string& a, const std::string& b) {
  // The time taken does not tell how much of the token was right.
  unsigned diff = a.size() == b.size() ? 0 : 1;
  for (size_t k = 0; k < a.size(); ++k) diff |= static_cast<unsigned char>(a[k]) ^ (k < b.size() ? b[k] : 0);
  return diff == 0;
}

void send_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Returns void so that handlers can write "return refuse(...)" as their last step.
void refuse(httplib::Response& res, int status, const std::string& message) {
  send_json(res, status, {{"error", message}});
}

// Words for path_svg from a JSON preview request: numbers checked here, so no text of the
// request reaches the word parser unchecked.
std::vector<std::string> preview_words(const Json& body) {
  auto number = [](const Json& v, const char* what) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > kMaxPreviewCoordinate)
      throw UsageError(std::string("\"") + what + "\" must hold finite numbers up to 1e6 in size");
    char text[64];
    // Seventeen significant digits bring the same double back when parsed: 0.1 becomes
    // "0.10000000000000001".
    std::snprintf(text, sizeof text, "%.17g", v.get<double>());
    return std::string(text);
  };
  auto point = [&](const char* key) {
    const Json& v = body.at(key);
    if (!v.is_array() || v.size() != 2) throw UsageError(std::string("\"") + key + "\" must be [x, y]");
    return number(v[0], key) + "," + number(v[1], key);
  };
  auto whole = [&](const char* key, int64_t low, int64_t high) {
    const Json& v = body.at(key);
    // 5.0 is stored as a floating-point number and is refused, even though its value is whole.
    if (!v.is_number_integer() || v.get<int64_t>() < low || v.get<int64_t>() > high)
      throw UsageError(std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high));
    return std::to_string(v.get<int64_t>());
  };
  auto shape = body.find("shape");
  if (shape == body.end() || !shape->is_string()) throw UsageError("\"shape\" must be \"rect\" or \"spiral\"");
  std::vector<std::string> words{shape->get<std::string>()};
  struct Key {
    const char* name;
    char kind;  // p point, c count, m mode, d direction
  };
  // The words come out in this order whatever the order in the request. With shape "rect",
  // "target" [10, 5] and "count" 3 the result is: rect --target 10,5 --count 3.
  static const Key kKeys[] = {{"mark", 'p'}, {"target", 'p'}, {"start", 'p'}, {"count", 'c'},
                              {"mode", 'm'}, {"circle", 'c'}, {"dir", 'd'}};
  for (const Key& key : kKeys) {
    // An absent key adds no words, which leaves defaults and missing options to the path command's
    // own rules. Keys not in the table are ignored.
    if (!body.contains(key.name)) continue;
    words.push_back(std::string("--") + key.name);
    switch (key.kind) {
      case 'p': words.push_back(point(key.name)); break;
      case 'c': words.push_back(whole(key.name, 1, kMaxPreviewCount)); break;
      case 'm': words.push_back(whole(key.name, 0, 1)); break;
      default: words.push_back(whole(key.name, 0, 1)); break;
    }
  }
  // contains comes first because operator[] on a const object must not be used with a missing key.
  // The option is a bare flag, so false adds nothing.
  if (body.contains("abs")) {
    if (!body["abs"].is_boolean()) throw UsageError("\"abs\" must be true or false");
    if (body["abs"].get<bool>()) words.push_back("--abs");
  }
  return words;
}

// Holds the routes and the HTTP server around a Console it does not own. The handlers capture
// this, so the object must stay in place while requests run.
class Server {
 public:
  Server(Console& console, Listen listen, std::string token)
      : console_(console), listen_(std::move(listen)), token_(std::move(token)) {
    // httplib takes ownership of the pool and deletes it.
    http_.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    http_.set_payload_max_length(kMaxBody);
    http_.set_keep_alive_timeout(kKeepAliveSeconds);
    // Handled ends the request with the response admitted has filled in, so a refused request
    // reaches no route.
    http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return admitted(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                : httplib::Server::HandlerResponse::Handled;
    });
    http_.Get("/", [](const httplib::Request&, httplib::Response& res) {
      // The page carries its script and style inline, hence 'unsafe-inline'; apart from data: and
      // blob: images it may load from and connect to this server only, and no site may frame it.
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
                     "img-src 'self' data: blob:; frame-ancestors 'none'; form-action 'none'; base-uri 'none'");
      res.set_header("X-Frame-Options", "DENY");
      res.set_content(kServePage, "text/html; charset=utf-8");
    });
    http_.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
      // There is a snapshot even before the first poll, since the Console constructor publishes
      // one.
      res.set_content(*console_.snapshot(), "application/json");
    });
    http_.Get("/events", [this](const httplib::Request&, httplib::Response& res) { stream(res); });
    post("/api/move", [this](const Json& body) { return console_.move(body); });
    post("/api/jog", [this](const Json& body) { return console_.jog(body); });
    post("/api/jog/stop", [this](const Json& body) { return console_.jog_stop(body); });
    post("/api/out", [this](const Json& body) { return console_.out(body); });
    post("/api/stop", [this](const Json&) { return console_.stop_all(); });
    // A pure computation that touches neither the Console nor the controller. Both kinds of
    // exception stem from the request's content, so they become a 400 reply.
    post("/api/path", [](const Json& body) {
      try {
        return Reply{200, {{"svg", path_svg(preview_words(body))}}};
      } catch (const UsageError& error) {
        return console::bad_request(error.what());
      } catch (const Json::exception& error) {
        return console::bad_request(error.what());
      }
    });
  }

  // Binds; the port actually bound (listen port 0 picks one).
  int bind() {
    // port_ has to hold the real port before requests are served, because host_allowed compares
    // with it. A failed bind leaves it at 0 or below, which run_serve tests for.
    port_ = listen_.port == 0 ? http_.bind_to_any_port(listen_.host) : listen_.port;
    if (listen_.port != 0 && !http_.bind_to_port(listen_.host, listen_.port)) port_ = -1;
    return port_;
  }
  // Blocks until stop is called, so it needs a thread of its own.
  void serve() { http_.listen_after_bind(); }
  void stop() {
    // Cleared before the HTTP server is stopped, so that streams end at their next wake-up instead
    // of holding their workers.
    serving_ = false;
    http_.stop();
  }

 private:
  bool admitted(const httplib::Request& req, httplib::Response& res) {
    // Set before the checks, so refusals carry these headers too.
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    const std::string host = req.get_header_value("Host");
    if (!host_allowed(listen_, port_, host)) {
      refuse(res, 403, "Host \"" + host + "\" is not this console's address");
      return false;
    }
    // Clients other than browsers usually send no Origin and pass. When there is one, it must
    // match the scheme and the Host just checked.
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
      refuse(res, 403, "requests from another origin are refused");
      return false;
    }
    // Reads are done here; the token and JSON checks below concern POST.
    if (req.method == "GET" || req.method == "HEAD") return true;
    if (req.method != "POST") {
      refuse(res, 405, "only GET and POST");
      return false;
    }
    if (!token_.empty() && !same_text(req.get_header_value(kTokenHeader), token_)) {
      refuse(res, 401, std::string("this console needs its token in the ") + kTokenHeader + " header");
      return false;
    }
    // A parameter is allowed, as in "application/json; charset=utf-8". An HTML form cannot send
    // this type.
    const std::string type = req.get_header_value("Content-Type");
    if (type != "application/json" && type.rfind("application/json;", 0) != 0) {
      refuse(res, 415, "commands are JSON (Content-Type: application/json)");
      return false;
    }
    return true;
  }

  template <typename F>
  void post(const char* path, F handler) {
    http_.Post(path, [handler](const httplib::Request& req, httplib::Response& res) {
      // With exceptions turned off, bad JSON yields a discarded value, which is tested next.
      Json body = Json::parse(req.body, nullptr, false);
      if (body.is_discarded()) return refuse(res, 400, "the body is not well-formed JSON");
      if (!body.is_object()) return refuse(res, 400, "the body must be a JSON object");
      Reply reply = handler(body);
      send_json(res, reply.status, reply.body);
    });
  }

  // One event stream: its viewer id first, then every snapshot of the shared poll cycle.
  // When the stream ends (the browser went, the write failed) its jogs are stopped.
  void stream(httplib::Response& res) {
    if (console_.viewer_count() >= kMaxViewers) return refuse(res, 503, "too many viewers");
    const uint64_t viewer = console_.open_viewer();
    // The provider is called again for every event, so its progress lives in shared state outside
    // the lambda. Starting from 0 makes the first wait return at once, as published numbers begin
    // at 1.
    auto seq = std::make_shared<uint64_t>(0);
    auto hello = std::make_shared<bool>(false);
    // Asks a proxy that honours this header to pass events on without buffering.
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, viewer, seq, hello](size_t, httplib::DataSink& sink) {
          if (!serving_) return false;
          if (!*hello) {
            *hello = true;
            const std::string first = "event: hello\ndata: {\"viewer\":" + std::to_string(viewer) + "}\n\n";
            return sink.write(first.data(), first.size());
          }
          // Preset to the old number, so a wait that times out leaves the position unchanged.
          uint64_t next = *seq;
          // Delivers the newest snapshot only: if 6, 7 and 8 appear during a slow write, the
          // stream goes from 5 straight to 8.
          auto text = console_.wait_snapshot(*seq, kStreamIdle, &next);
          if (!serving_) return false;
          // The compact JSON has no line breaks, so one data line holds it. A line starting with a
          // colon is an event-stream comment that browsers ignore, but writing it can reveal a
          // closed connection.
          std::string event = text ? "data: " + *text + "\n\n" : ": idle\n\n";
          *seq = next;
          return sink.write(event.data(), event.size());
        },
        [this, viewer](bool) { console_.close_viewer(viewer); });
  }

  Console& console_;
  Listen listen_;
  std::string token_;
  int port_ = 0;
  // Atomic because workers read it while stop, on another thread, clears it.
  std::atomic<bool> serving_{true};
  httplib::Server http_;
};

}  // namespace

int run_serve(const Options& options) {
  Listen listen = parse_listen(options.listen);
  std::string token = options.token;
  const bool made_token = token.empty() && !listen.loopback;
  if (made_token) token = make_token();

  // Locals are destroyed in reverse order, so the server goes before the console it refers to, and
  // the console before the board.
  Board board(link_from(options));
  Console console(kConnectNo, board.card(), board.link_text(), options.period_ms);
  Server server(console, listen, token);
  // Bound before polling starts, so a port already in use ends the command without a poll thread
  // to stop.
  const int port = server.bind();
  if (port <= 0) throw ToolFailed("cannot listen on " + options.listen);
  console.start();
  std::thread http([&] { server.serve(); });
  // Browsers keep the part after "#" to themselves, so the token in this address is not sent with
  // the page request.
  std::printf("paxctl serve: console of %s on http://%s:%d/%s\n", board.link_text().c_str(), listen.host.c_str(),
              port, token.empty() ? "" : ("#token=" + token).c_str());
  if (made_token) std::printf("paxctl serve: made the token %s (POST requests carry it as %s)\n", token.c_str(), kTokenHeader);
  std::printf("paxctl serve: Ctrl-C ends\n");
  std::fflush(stdout);
  while (!interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The HTTP side ends first, so no request can start a jog after console.stop has stopped the
  // remaining ones.
  server.stop();
  http.join();
  console.stop();
  return 0;
}

}  // namespace paxctl
