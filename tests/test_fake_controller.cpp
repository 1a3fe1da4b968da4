// Self-test of the fake controller fixture: its frame encoder against golden bytes, and its
// decoder, recording and scripted answers through a plain client socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/fake_controller.h"

namespace paxtest {
namespace {

using namespace std::chrono_literals;

// Address 0x08, function 0x46 (70), then little-endian words: length 8, command 66, handle 5,
// payload 3, and the CRC last. The length counts itself, command, handle and payload (2 + 2 + 2 +
// 2), but not the first two bytes or the CRC.
const Bytes kGoldenRequest{0x08, 0x46, 0x08, 0x00, 0x42, 0x00, 0x05, 0x00, 0x03, 0x00, 0xE5, 0x36};
// A reply puts a 4-byte result between handle and payload, so one payload byte gives length 2 + 2
// + 2 + 4 + 1 = 11 (0x0B).
const Bytes kGoldenReply{0x08, 0x46, 0x0B, 0x00, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x8C, 0xD3};
const Bytes kKeepAlive{0x08, 0x46, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x0F};

// The 6 covers the length, command and handle words. frame_custom puts the address and function in
// front and the CRC behind, so a frame is the payload plus 10 bytes.
Bytes custom_request(uint16_t command, uint16_t handle, const Bytes& payload = {}) {
  Bytes p = le(static_cast<uint16_t>(6 + payload.size()), command, handle);
  p.insert(p.end(), payload.begin(), payload.end());
  return frame_custom(70, p);
}

// A blocking client socket whose reads end after a bounded wait.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a closed peer into a failed assertion; without it SIGPIPE would
  // end the whole test program. The ASSERT leaves only this function, so the calling test runs on.
  void send_bytes(const Bytes& b) { ASSERT_EQ(send(fd_, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
  // Reads until n bytes arrived, the peer closed, or nothing came for `quiet`.
  Bytes read(size_t n, std::chrono::milliseconds quiet = 2000ms) {
    Bytes out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      // The wait starts afresh for each piece, so a slow but steady reply may take longer than
      // `quiet` in total. A timeout leaves eof_ false, which lets a test tell silence from a
      // close.
      if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
      uint8_t buf[4096];
      // Asks for no more than is still missing, so bytes beyond n stay in the socket for the next
      // read(); ScriptedAnswers reads one reply in two parts this way.
      const ssize_t got = recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) {
        eof_ = true;
        break;
      }
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }
  bool eof() const { return eof_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
};

TEST(FakeControllerFrames, GoldenBytesAndTheCrcCoverRule) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // These nine digits are the customary check input for CRC algorithms, and 0x4B37 is the result
  // for the Modbus CRC-16.
  EXPECT_EQ(crc16(digits, 9), 0x4B37);
  EXPECT_EQ(custom_request(66, 5, {0x03, 0x00}), kGoldenRequest);
  EXPECT_EQ(custom_request(0, 0), kKeepAlive);

  // Covered length 128 (packet of 126) still carries a real CRC; 129 carries FF FF.
  const Bytes at_limit = custom_request(1, 0, Bytes(120, 0x11));
  // 120 payload bytes + 6 make the packet of 126; address and function bring the covered length to
  // 128, and two CRC bytes bring the frame to 130.
  ASSERT_EQ(at_limit.size(), 130u);
  const uint16_t crc = crc16(at_limit.data(), 128);
  EXPECT_EQ(at_limit[128], crc & 0xFF);
  EXPECT_EQ(at_limit[129], crc >> 8);
  // Without this, a real CRC that happened to be FF FF would look the same as the filler used past
  // the limit.
  EXPECT_NE(crc, 0xFFFF);
  const Bytes over = custom_request(1, 0, Bytes(121, 0x11));
  ASSERT_EQ(over.size(), 131u);
  EXPECT_EQ(over[129], 0xFF);
  EXPECT_EQ(over[130], 0xFF);
}

TEST(FakeControllerFrames, ReplyBuilders) {
  Request req;
  req.function = 70;
  req.command = 66;
  req.handle = 5;
  const Action a = reply_ok(req, {0x01});
  EXPECT_EQ(a.kind, Action::kReply);
  EXPECT_EQ(frame_custom(a.function, a.bytes), kGoldenReply);

  Request reg;
  reg.function = 3;
  const Action e = exception(reg, 2);
  EXPECT_EQ(frame_custom(e.function, e.bytes), frame_plain({0x08, 0x83, 0x02}));
}

TEST(FakeController, DecodesRecordsAndAnswersTheGoldenExchange) {
  FakeController fake;
  EXPECT_EQ(fake.address(), "127.0.0.1:" + std::to_string(fake.port()));
  fake.on_reply(66, 0, {0x01});
  Client c(fake.port());
  ASSERT_TRUE(c.connected());
  c.send_bytes(kGoldenRequest);
  EXPECT_EQ(c.read(kGoldenReply.size()), kGoldenReply);

  // No wait is needed here: the reply has been read, and the test relies on the fake recording a
  // request before it answers.
  const auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].function, 70);
  EXPECT_EQ(reqs[0].frame, kGoldenRequest);
  EXPECT_EQ(reqs[0].packet, Bytes(kGoldenRequest.begin() + 2, kGoldenRequest.end() - 2));
  EXPECT_EQ(reqs[0].command, 66);
  EXPECT_EQ(reqs[0].handle, 5);
  EXPECT_EQ(reqs[0].payload(), (Bytes{0x03, 0x00}));
}

TEST(FakeController, DefaultAnswers) {
  FakeController fake;
  Client c(fake.port());
  // Keep-alive: recorded, never answered.
  c.send_bytes(kKeepAlive);
  // Nothing comes back for a keep-alive, so the recording is the only sign that it arrived;
  // checking for silence sooner could pass before the fake had seen it.
  ASSERT_TRUE(fake.wait_requests(1));
  EXPECT_TRUE(c.read(1, 100ms).empty());
  // Any other custom request: result 0, no payload, the request's handle echoed.
  c.send_bytes(custom_request(300, 0x1234));
  EXPECT_EQ(c.read(14), frame_custom(70, le(uint16_t{10}, uint16_t{300}, uint16_t{0x1234}, int32_t{0})));
  // Register functions: exception 1.
  c.send_bytes(frame_plain({0x08, 0x03, 0x00, 0x10, 0x00, 0x02}));
  EXPECT_EQ(c.read(5), frame_plain({0x08, 0x83, 0x01}));
  c.send_bytes(frame_plain({0x08, 0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(c.read(5), frame_plain({0x08, 0x90, 0x01}));
  // commands() lists custom requests only, so the two register frames are missing here although
  // requests() counts all four.
  EXPECT_EQ(fake.commands(), (std::vector<uint16_t>{0, 300}));
  EXPECT_EQ(fake.requests().size(), 4u);
  EXPECT_EQ(fake.requests()[3].function, 16);
  EXPECT_TRUE(fake.requests_for(300).size() == 1 && fake.requests_for(0).size() == 1);
}

TEST(FakeController, DecoderResynchronisesOnDamagedInput) {
  FakeController fake;
  Client c(fake.port());
  Bytes bad_crc = custom_request(10, 1);
  bad_crc.back() ^= 0xFF;
  Bytes stream{0x00, 0x55, 0x08, 0x07};  // garbage, then an address with an unknown function
  stream.insert(stream.end(), bad_crc.begin(), bad_crc.end());
  const Bytes good = custom_request(11, 2, {0x08, 0x46});  // payload that looks like a frame start
  stream.insert(stream.end(), good.begin(), good.end());
  const Bytes reg = frame_plain({0x08, 0x06, 0x00, 0x01, 0x12, 0x34});
  stream.insert(stream.end(), reg.begin(), reg.end());
  // Sent in awkward pieces: a frame split across writes must still be assembled.
  for (size_t at = 0; at < stream.size(); at += 5) {
    c.send_bytes(Bytes(stream.begin() + at, stream.begin() + std::min(at + 5, stream.size())));
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(fake.wait_requests(2));
  const auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].command, 11);
  EXPECT_EQ(reqs[0].payload(), (Bytes{0x08, 0x46}));
  EXPECT_EQ(reqs[1].frame, reg);
  // Every byte of the damaged frame counts as skipped, not just its first: 4 + 10 = 14.
  EXPECT_EQ(fake.skipped_bytes(), 4u + bad_crc.size());
}

TEST(FakeController, ScriptedAnswers) {
  FakeController fake;
  fake.on_reply(20, 17);
  // Takes precedence over the on_reply above for one request: handle 1 gets AB, handle 2 falls
  // back to result 17.
  fake.once(20, [](const Request& r) { return reply_ok(r, {0xAB}); });
  fake.on(21, [](const Request& r) {
    Action a = reply(r, 0, {1, 2, 3});
    a.bad_crc = true;
    return a;
  });
  fake.on(22, [](const Request& r) {
    Action a = reply_ok(r);
    a.prefix = {0xEE, 0x08};
    // Sends 3 bytes, 4 bytes and then the rest: three pieces with two pauses between them, which
    // with the delay gives the 20 + 2 * 30 = 80 ms minimum checked below.
    a.chunks = {3, 4};
    a.pause = 30ms;
    a.delay = 20ms;
    return a;
  });
  fake.on(23, [](const Request&) { return raw({0xDE, 0xAD}); });
  fake.on_register([](const Request& r) { return register_reply(r, {0x02, 0x12, 0x34}); });
  Client c(fake.port());

  c.send_bytes(custom_request(20, 1));
  EXPECT_EQ(c.read(15), frame_custom(70, le(uint16_t{11}, uint16_t{20}, uint16_t{1}, int32_t{0}, uint8_t{0xAB})));
  c.send_bytes(custom_request(20, 2));
  EXPECT_EQ(c.read(14), frame_custom(70, le(uint16_t{10}, uint16_t{20}, uint16_t{2}, int32_t{17})));

  c.send_bytes(custom_request(21, 3));
  Bytes corrupted = c.read(17);
  const Bytes proper = frame_custom(70, le(uint16_t{13}, uint16_t{21}, uint16_t{3}, int32_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}));
  ASSERT_EQ(corrupted.size(), proper.size());
  EXPECT_TRUE(std::equal(proper.begin(), proper.end() - 2, corrupted.begin()));
  EXPECT_NE(Bytes(corrupted.end() - 2, corrupted.end()), Bytes(proper.end() - 2, proper.end()));

  const auto t0 = std::chrono::steady_clock::now();
  c.send_bytes(custom_request(22, 4));
  Bytes expected{0xEE, 0x08};
  const Bytes frame22 = frame_custom(70, le(uint16_t{10}, uint16_t{22}, uint16_t{4}, int32_t{0}));
  expected.insert(expected.end(), frame22.begin(), frame22.end());
  EXPECT_EQ(c.read(3), Bytes(expected.begin(), expected.begin() + 3));
  EXPECT_EQ(c.read(expected.size() - 3), Bytes(expected.begin() + 3, expected.end()));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 20ms + 2 * 30ms);

  c.send_bytes(custom_request(23, 5));
  EXPECT_EQ(c.read(2), (Bytes{0xDE, 0xAD}));
  c.send_bytes(frame_plain({0x08, 0x03, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(c.read(7), frame_plain({0x08, 0x03, 0x02, 0x12, 0x34}));
}

TEST(FakeController, SilenceCloseAndReconnect) {
  FakeController fake;
  fake.on(30, [](const Request&) { return silent(); });
  fake.on(31, [](const Request&) { return close_peer(); });
  {
    Client c(fake.port());
    c.send_bytes(custom_request(30, 1));
    EXPECT_TRUE(c.read(1, 100ms).empty());
    c.send_bytes(custom_request(31, 2));
    // The read must end because the peer closed, not because the default 2000 ms ran out; eof()
    // tells the two apart.
    EXPECT_TRUE(c.read(1).empty());
    EXPECT_TRUE(c.eof());
  }
  Client second(fake.port());
  // connect() can succeed before the fake accepts, since the kernel completes the handshake;
  // without the wait, push() could run before this client is the current one.
  ASSERT_TRUE(fake.wait_clients(2));
  EXPECT_TRUE(fake.push({0x01, 0x02}));
  EXPECT_EQ(second.read(2), (Bytes{0x01, 0x02}));
  fake.drop_client();
  EXPECT_TRUE(second.read(1).empty());
  EXPECT_TRUE(second.eof());
  Client third(fake.port());
  third.send_bytes(kGoldenRequest);
  EXPECT_EQ(third.read(14).size(), 14u);
  EXPECT_EQ(fake.clients_accepted(), 3);
}

size_t open_fds() {
  size_t n = 0;
  // The iterator's own descriptor is counted too, but equally in both calls, so comparing the
  // totals remains valid.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(FakeController, DestructorEndsAPendingDelayAndClosesEverything) {
  const size_t fds_before = open_fds();
  const auto t0 = std::chrono::steady_clock::now();
  {
    FakeController fake;
    fake.on(40, [](const Request& r) {
      Action a = reply_ok(r);
      a.delay = 60s;
      return a;
    });
    Client c(fake.port());
    c.send_bytes(custom_request(40, 1));
    // Makes sure the request has arrived, so that the destructor meets the 60 s delay. Client is
    // declared after the fake and is therefore destroyed first.
    ASSERT_TRUE(fake.wait_requests(1));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  EXPECT_EQ(open_fds(), fds_before);
}

}  // namespace
}  // namespace paxtest
