// Fuzz target playing a hostile controller: one exported call that reads a reply is picked
// from a table and every request it sends is answered with a fuzzed reply packet (any length
// up to 2044, any count fields) over an in-memory link. Whatever arrives, the call must leave
// its outputs as they were when it does not return 0 and must never write past them.
// HOSTILE_REPORT=1 in the environment prints a finding and goes on instead of aborting;
// HOSTILE_TRACE=1 prints each call, its result and how long it took.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/common.h"
#include "pax/pax.h"
#include "scratch_dir.h"
#include "transport/connection.h"
#include "transport/framing.h"
#include "transport/link.h"

namespace {

constexpr uint16_t kConn = 201;
constexpr uint8_t kFill = 0xEE;    // what outputs hold before the call
constexpr uint8_t kCanary = 0xA5;  // what lies right behind each output
constexpr size_t kCanaryBytes = 16;
constexpr uint32_t kTimeoutMs = 40;  // only a reply the library refuses waits this long

using Rc = double;  // holds every code and every value a call returns

// Output and input buffers of one call, each with canary bytes behind it.
class Outs {
 public:
  explicit Outs(uint8_t setup) : setup_(setup) {}

  template <class T>
  T* out(size_t n = 1) {
    return reinterpret_cast<T*>(add(n * sizeof(T), nullptr));
  }
  // An output whose value on entry the call reads (a capacity or a selector).
  template <class T>
  T* inout(T v) {
    return reinterpret_cast<T*>(add(sizeof v, &v));
  }
  template <class T>
  const T* in(size_t n) {
    inputs_.emplace_back(n * sizeof(T), uint8_t{0});
    return reinterpret_cast<const T*>(inputs_.back().data());
  }
  // One axis, or every axis (255) when the setup byte asks for it.
  uint16_t axis() const { return (setup_ & 0x10) ? 255 : 0; }

  bool canaries_intact() const {
    for (const Buffer& b : bufs_) {
      for (size_t i = 0; i < kCanaryBytes; ++i) {
        if (b.bytes[b.size + i] != kCanary) return false;
      }
    }
    return true;
  }
  bool untouched() const {
    for (const Buffer& b : bufs_) {
      if (std::memcmp(b.bytes.get(), b.before.data(), b.size) != 0) return false;
    }
    return true;
  }

 private:
  struct Buffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    std::vector<uint8_t> before;
  };
  uint8_t* add(size_t size, const void* init) {
    Buffer b{std::make_unique<uint8_t[]>(size + kCanaryBytes), size, {}};
    std::memset(b.bytes.get(), kFill, size);
    if (init) std::memcpy(b.bytes.get(), init, size);
    std::memset(b.bytes.get() + size, kCanary, kCanaryBytes);
    b.before.assign(b.bytes.get(), b.bytes.get() + size);
    bufs_.push_back(std::move(b));
    return bufs_.back().bytes.get();
  }
  uint8_t setup_;
  std::vector<Buffer> bufs_;
  std::vector<std::vector<uint8_t>> inputs_;
};

// How a row's result reads: a code (outputs untouched unless 0), a value (not a code), or a
// code whose outputs are documented to be written on failure too: the getters of settings
// (all-ones values), the five-axis getters (zeros after a failed exchange) and the few whose
// comment says "in every case" or "whatever the result", and uploads and the message
// read-out, which keep what arrived before a later piece failed. Only their canaries count.
enum Kind { kCode, kValue, kWritesOnFailure };

struct Call {
  const char* name;
  Rc (*run)(Outs&);
  Kind kind = kCode;
};

// A file a row's call reads (its text) or writes (text null), in the process's scratch
// directory; a file to read is written the first time a row asks for it.
const char* scratch_file(const char* name, const char* text) {
  static ScratchDir dir("hostile");
  static std::map<std::string, std::string> made;
  auto [it, fresh] = made.try_emplace(name, dir / name);
  if (fresh && text != nullptr) {
    if (std::FILE* f = std::fopen(it->second.c_str(), "wb")) {
      std::fputs(text, f);
      std::fclose(f);
    }
  }
  return it->second.c_str();
}

const Call kCalls[] = {
#include "hostile_controller_calls.h"
#include "hostile_controller_calls_coord.h"
#include "hostile_controller_calls_tables.h"
#include "hostile_controller_calls_bus.h"
};

// One scripted reply: the packet bytes and how its head is formed.
struct Reply {
  uint8_t mode;
  std::vector<uint8_t> packet;
};
enum : uint8_t {
  kResultOk = 1,       // result field 0
  kRawHead = 2,        // length, command and handle as fuzzed (else those of the request)
  kUnsolicited = 4,    // an unsolicited frame goes first
  kBadCrc = 8,         // the CRC is left as fuzzed
  kException = 16,     // register requests: an exception reply, its code the first byte
};

// The controller's end of the link: answers each request with the next scripted reply, and
// with result 17 once the script is used up.
class Peer {
 public:
  Peer() : thread_([this] { loop(); }) {}
  ~Peer() {
    stop_ = true;
    link.peer_close();
    thread_.join();
  }
  // Ends an input: neither the bytes of a refused or late reply nor a request nobody waits
  // for any more may reach the next input, and the peer must not still be answering one
  // (waiting for the library to take bytes that were just dropped, it would hold up the
  // next input's first request past its time-out).
  void settle() {
    for (int spins = 0; spins < 100000; ++spins) {
      {
        std::lock_guard lock(link.mu);
        link.to_library.clear();
        link.to_peer.clear();
      }
      link.changed.notify_all();
      if (answering_ == 0) return;
      std::this_thread::yield();
    }
  }
  void script(std::vector<Reply> replies) {
    std::lock_guard lock(mu_);
    replies_ = std::move(replies);
    next_ = 0;
  }
  pax::MemoryLink link;

 private:
  void loop() {
    uint8_t frame[kModbusFrameMax + 64];
    while (!stop_) {
      const size_t got = link.peer_read(frame, 4, 4, 50);
      if (got < 4) continue;
      const Answering busy(answering_);
      if (frame[1] != kFnCustom) {
        // A register request: each goes out in one piece, so the rest is already queued.
        link.peer_read(frame + 4, sizeof frame - 4, 0, 0);
        answer_register(frame[1], frame);
        continue;
      }
      const size_t rest = static_cast<size_t>(frame[2] | frame[3] << 8);
      if (rest + 4 > sizeof frame || link.peer_read(frame + 4, rest, rest, 200) < rest) continue;
      answer(frame);
    }
  }
  // The next scripted reply; once the script is used up, result 17 (custom) or an
  // exception 1 (register requests).
  Reply next_reply() {
    std::lock_guard lock(mu_);
    if (next_ < replies_.size()) return replies_[next_++];
    Reply r{kResultOk | kException, std::vector<uint8_t>(10, 0)};
    r.packet[0] = 1;
    r.packet[6] = 17;
    return r;
  }
  void send_frame(std::vector<uint8_t>& f, uint8_t mode, bool refused) {
    f.resize(f.size() + 2);
    if (!(mode & kBadCrc)) pax::put_frame_crc(f.data(), static_cast<uint32_t>(f.size()));
    link.peer_write(f.data(), f.size());
    // A reply the framing refuses would cost the call its whole time-out: once the library
    // has taken it, end the wait as a caller's StopTimer would (result 502).
    if (refused || (mode & kBadCrc)) {
      link.wait_taken(50);
      ModbusMConnect_StopTimer(&HovDll_m_pConnect[kConn].m_Modbus);
    }
  }
  // Register replies: reads carry the scripted bytes under a byte count that matches them
  // (or, raw, the bytes as scripted, count included); writes are echoed; or an exception.
  void answer_register(uint8_t fn, const uint8_t* request) {
    Reply r = next_reply();
    const std::vector<uint8_t>& p = r.packet;
    std::vector<uint8_t> f = {kModbusSlaveId, fn};
    bool refused = false;
    if (r.mode & kException) {
      f[1] = static_cast<uint8_t>(fn | kFnException);
      f.push_back(p.empty() ? 1 : p[0]);
    } else if (r.mode & kRawHead) {
      f.insert(f.end(), p.begin(), p.begin() + static_cast<long>(std::min<size_t>(p.size(), kMaxRegisterFrame)));
      refused = true;
    } else if (fn == kFnReadCoils || fn == kFnReadRegisters) {
      const size_t n = std::min<size_t>(p.size(), 250);
      f.push_back(static_cast<uint8_t>(n));
      f.insert(f.end(), p.begin(), p.begin() + static_cast<long>(n));
    } else {
      f.insert(f.end(), request + 2, request + 6);
    }
    send_frame(f, r.mode, refused);
  }
  void answer(const uint8_t* request) {
    Reply r = next_reply();
    std::vector<uint8_t>& p = r.packet;
    if (!(r.mode & kRawHead) && p.size() >= 6) {
      p[0] = static_cast<uint8_t>(p.size());
      p[1] = static_cast<uint8_t>(p.size() >> 8);
      std::memcpy(p.data() + 2, request + 4, 4);  // command and handle
    }
    if ((r.mode & kResultOk) && p.size() >= 10) std::memset(p.data() + 6, 0, 4);
    if (r.mode & kUnsolicited) {
      std::vector<uint8_t> u = {kModbusSlaveId, kFnUnsolicited, 6, 0, 9, 0, 0, 0, 0, 0};
      pax::put_frame_crc(u.data(), static_cast<uint32_t>(u.size()));
      link.peer_write(u.data(), u.size());
    }
    std::vector<uint8_t> f = {kModbusSlaveId, kFnCustom};
    f.insert(f.end(), p.begin(), p.end());
    send_frame(f, r.mode, (r.mode & kRawHead) || p.size() < kModbusPacketHead);
  }

  // Counts the peer as busy from a request's first bytes until its answer is out.
  struct Answering {
    explicit Answering(std::atomic<int>& n) : n_(n) { ++n_; }
    ~Answering() { --n_; }
    std::atomic<int>& n_;
  };

  std::atomic<int> answering_{0};
  std::mutex mu_;
  std::vector<Reply> replies_;
  size_t next_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Peer& peer() {
  static Peer* p = [] {
    // Short wait slices, so a wait ended by StopTimer returns at once.
    pax::transport_timing().wait_slice_ms = 2;
    auto* made = new Peer;  // lives as long as the process: the connection uses its link
    pax_set_debug_mode(2);
    strModbusMConnect* c = &HovDll_m_pConnect[kConn];
    if (pax::open_memory_connection(c, &made->link) != 0) std::abort();
    c->m_uiTimeOutms = kTimeoutMs;
    c->m_ucAxisCount = 8;
    return made;
  }();
  return *p;
}

// The card record as board start-up would leave it: 8 axes, newer or older command forms.
void set_card(uint8_t setup) {
  strCardHandle& card = pax::card(kConn);
  card = strCardHandle{};
  card.link_type = 2;
  card.axis_count = 8;
  card.local_axis_count = 8;
  card.input_count = card.output_count = 32;
  card.input_port_count = card.output_port_count = 2;
  card.coord_count = 16;
  const uint32_t level = (setup & 1) ? 5000 : 0;
  for (uint32_t& w : card.card_info) w = level;
  static constexpr double kFactors[] = {1, 1000, 0.001, 3};
  for (double& f : card.axis_factor) f = kFactors[(setup >> 1) & 3];
  static constexpr uint32_t kModels[] = {0, 1542, 258, 260, 4660, 1544, 0, 0};
  card.firmware_id = kModels[(setup >> 5) & 7];
}

bool report_only() {
  static const bool report = std::getenv("HOSTILE_REPORT") != nullptr;
  return report;
}

void finding(const Call& call, const char* what, Rc rc) {
  std::fprintf(stderr, "hostile controller: %s: %s (result %g)\n", call.name, what, rc);
  if (!report_only()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Peer& p = peer();
  constexpr size_t kCallCount = sizeof kCalls / sizeof kCalls[0];
  const Call& call = kCalls[(data[0] | data[1] << 8) % kCallCount];
  const uint8_t setup = data[2];
  // The rest: replies of [mode][length lo][length hi][bytes], the bytes zero-padded.
  std::vector<Reply> replies;
  for (size_t at = 3; at + 3 <= size && replies.size() < 64;) {
    Reply r{data[at], {}};
    const size_t len = (data[at + 1] | data[at + 2] << 8) % (kModbusPacketMax + 1);
    at += 3;
    const size_t take = len < size - at ? len : size - at;
    r.packet.assign(data + at, data + at + take);
    r.packet.resize(len);
    at += take;
    replies.push_back(std::move(r));
  }
  p.script(std::move(replies));
  set_card(setup);

  Outs outs(setup);
  const auto started = std::chrono::steady_clock::now();
  const Rc rc = call.run(outs);
  static const bool trace_calls = std::getenv("HOSTILE_TRACE") != nullptr;
  if (trace_calls) {
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    std::fprintf(stderr, "%s: %g (%.1f ms)\n", call.name, rc, took.count());
  }
  if (!outs.canaries_intact()) finding(call, "wrote past an output", rc);
  if (call.kind == kCode && rc != 0 && !outs.untouched()) finding(call, "changed an output and failed", rc);
  p.settle();
  return 0;
}
