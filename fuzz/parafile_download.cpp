// Fuzz target for the parameter-file download: the input is [call][setup] and a parameter
// file, written to a directory of this process and applied over an in-memory link to a
// controller that acknowledges every request (an axis reads as idle, a setting as 1). A file
// refused by the checks must send nothing; whatever is sent must be what the checks let
// through; and a whole-file refusal must come from a section the per-section calls refuse.
// PARAFILE_TRACE=1 in the environment prints each call's result and request count.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/common.h"
#include "command/settings.h"
#include "pax/pax.h"
#include "transport/connection.h"
#include "transport/framing.h"
#include "scratch_dir.h"
#include "transport/link.h"

namespace {

constexpr uint16_t kConn = 202;
// The peer answers at once: only a loaded machine makes a reply take longer, and a call
// that gave up early would leave its request to be counted against the next input.
constexpr uint32_t kTimeoutMs = 1000;
constexpr uint16_t kCmdReadSetting = 1;
constexpr uint16_t kCmdWriteSetting = 2;
constexpr uint16_t kCmdCheckDone = 3;
constexpr int kArg = 2;
constexpr int kNotValid = 2104;

void require(bool ok, const char* what, int rc) {
  if (ok) return;
  std::fprintf(stderr, "parafile download: %s (result %d)\n", what, rc);
  std::abort();
}

// One request as the controller received it: command and the bytes after the packet head.
struct Request {
  uint16_t command;
  std::vector<uint8_t> payload;
};

// The controller's end: every request gets result 0, a done-state read an idle axis and a
// setting read the value 1; each request is kept for the checks. The peer takes whole
// frames off the link under the link's lock, so take() can tell when every request the
// library sent has been seen, even one whose call gave up waiting for its reply.
class Peer {
 public:
  Peer() : thread_([this] { loop(); }) {}
  ~Peer() {
    {
      std::lock_guard lock(link.mu);
      stop_ = true;
    }
    link.peer_close();
    thread_.join();
  }
  // The requests since the last take, once the link is quiet; replies nobody read are
  // dropped, so none can answer the next input.
  std::vector<Request> take() {
    {
      std::unique_lock lock(link.mu);
      link.changed.wait_for(lock, std::chrono::seconds(5), [this] { return link.to_peer.empty() && !in_flight_; });
      link.to_library.clear();
    }
    std::lock_guard lock(mu_);
    std::vector<Request> out;
    out.swap(seen_);
    return out;
  }
  pax::MemoryLink link;

 private:
  // The length of the whole frame at the head of the queue, or 0 while it is incomplete.
  size_t frame_ready() const {
    const auto& q = link.to_peer;
    if (q.size() < 4) return 0;
    const size_t n = 4 + static_cast<size_t>(q[2] | q[3] << 8);
    return q.size() >= n ? n : 0;
  }
  void loop() {
    std::unique_lock lock(link.mu);
    while (!stop_) {
      link.changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_ || frame_ready() != 0; });
      const size_t n = frame_ready();
      if (n == 0) continue;
      std::vector<uint8_t> frame(link.to_peer.begin(), link.to_peer.begin() + static_cast<long>(n));
      link.to_peer.erase(link.to_peer.begin(), link.to_peer.begin() + static_cast<long>(n));
      in_flight_ = true;
      lock.unlock();
      answer(frame);
      lock.lock();
      in_flight_ = false;
      link.changed.notify_all();
    }
  }
  void answer(const std::vector<uint8_t>& frame) {
    // [slave][function][packet: length, command, handle, payload][CRC]
    if (frame[1] != kFnCustom || frame.size() < 10) return;
    const uint16_t command = static_cast<uint16_t>(frame[4] | frame[5] << 8);
    {
      std::lock_guard lock(mu_);
      seen_.push_back({command, std::vector<uint8_t>(frame.begin() + 8, frame.end() - 2)});
    }
    std::vector<uint8_t> reply = {kModbusSlaveId, kFnCustom, 0, 0, frame[4], frame[5], frame[6], frame[7], 0, 0, 0, 0};
    if (command == kCmdCheckDone || command == kCmdReadSetting) reply.insert(reply.end(), {1, 0, 0, 0});
    const size_t length = reply.size() - 2;
    reply[2] = static_cast<uint8_t>(length);
    reply[3] = static_cast<uint8_t>(length >> 8);
    reply.resize(reply.size() + 2);
    pax::put_frame_crc(reply.data(), static_cast<uint32_t>(reply.size()));
    link.peer_write(reply.data(), reply.size());
  }
  std::mutex mu_;
  std::vector<Request> seen_;
  bool stop_ = false;       // under link.mu
  bool in_flight_ = false;  // under link.mu: a frame taken off the link and not yet answered
  std::thread thread_;
};

Peer& peer() {
  static Peer* p = [] {
    auto* made = new Peer;  // lives as long as the process: the connection uses its link
    pax_set_debug_mode(2);  // no trace line for every refused file
    strModbusMConnect* c = &HovDll_m_pConnect[kConn];
    if (pax::open_memory_connection(c, &made->link) != 0) std::abort();
    c->m_uiTimeOutms = kTimeoutMs;
    return made;
  }();
  return *p;
}

// The card record as board start-up would leave it; the setup byte picks the model, how
// many axes (and of them how many the controller's own) and coordinate systems.
struct Card {
  uint16_t axes;
  uint16_t coords;
};

Card set_card(uint8_t setup) {
  strCardHandle& card = pax::card(kConn);
  card = strCardHandle{};
  card.link_type = 2;
  card.axis_count = static_cast<uint16_t>(1 + (setup & 3));
  card.local_axis_count = (setup & 4) ? 0 : card.axis_count;
  card.input_count = card.output_count = 32;
  card.input_port_count = card.output_port_count = 2;
  static constexpr uint16_t kCoords[] = {0, 1, 2, 4};
  card.coord_count = kCoords[(setup >> 3) & 3];
  const uint32_t level = (setup & 0x20) ? 5000 : 0;
  for (uint32_t& w : card.card_info) w = level;
  for (double& f : card.axis_factor) f = 1;
  static constexpr uint32_t kModels[] = {0, 260};
  card.firmware_id = kModels[(setup >> 6) & 1];
  return {card.axis_count, card.coord_count};
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr && std::fwrite(data, 1, size, f) == size && std::fclose(f) == 0, "the file was not written",
          0);
}

template <class T>
T field(const Request& r, size_t at) {
  T v{};
  require(r.payload.size() >= at + sizeof v, "a request shorter than its fields", r.command);
  std::memcpy(&v, r.payload.data() + at, sizeof v);
  return v;
}

// What the checks let through, as the controller receives it: a pulse equivalent and a
// backlash as finite f32 (the equivalent not 0), for an axis of the card.
void check_sent(const std::vector<Request>& sent, uint16_t axes) {
  for (const Request& r : sent) {
    if (r.command != kCmdWriteSetting) continue;
    const auto id = field<uint16_t>(r, 0);
    if (id != pax::setting::kPulseEquPara && id != pax::setting::kCompensation) continue;
    const auto index = field<uint16_t>(r, 2);
    const auto value = field<float>(r, 4);
    require(index < axes, "a setting written for an axis past the card", id);
    require(std::isfinite(value), "a value sent that is not finite", id);
    require(id != pax::setting::kPulseEquPara || value != 0, "a pulse equivalent of 0 sent", id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ScratchDir dir("para");
  static const std::string file = dir / "para.ini";
  Peer& p = peer();
  const uint8_t call = data[0];
  const Card card = set_card(data[1]);
  write_file(file, data + 2, size - 2);
  const char* path = file.c_str();
  const uint16_t section = static_cast<uint16_t>((call >> 2) & 7);

  int rc = 0;
  switch (call & 3) {
    case 0: rc = pax_download_parafile(kConn, path); break;
    case 1: rc = pax_download_parafile_ex(kConn, path); break;
    case 2: rc = RVPAXReadParaFromFileToCard(kConn, section, path); break;
    default: rc = ReadLinerParaFromFileToCard(kConn, section, path); break;
  }
  const std::vector<Request> sent = p.take();
  static const bool trace_calls = std::getenv("PARAFILE_TRACE") != nullptr;
  if (trace_calls) std::fprintf(stderr, "call %d: %d, %zu requests\n", call & 3, rc, sent.size());
  if (rc == kArg || rc == kNotValid) require(sent.empty(), "a refused file sent requests", rc);
  check_sent(sent, card.axes);

  // A whole file refused by its checks has a section the per-section calls refuse too.
  if ((call & 3) <= 1 && rc == kArg) {
    bool refused = false;
    for (uint16_t a = 0; a < card.axes && !refused; ++a) refused = RVPAXReadParaFromFileToCard(kConn, a, path) == kArg;
    for (uint16_t c = 0; c < card.coords && c < 4 && !refused; ++c) {
      refused = ReadLinerParaFromFileToCard(kConn, c, path) == kArg;
    }
    require(refused, "a whole file refused with no section refused", rc);
    check_sent(p.take(), card.axes);
  }
  return 0;
}
