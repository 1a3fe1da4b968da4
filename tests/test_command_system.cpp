// System commands, text command, program file check, message read-out and passwords through
// the real socket against the fake controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "pax/pax_command.h"
#include "test_command_link.h"

namespace paxtest {
namespace {

using namespace std::chrono_literals;
using CommandSystem = CommandRows;

// Builds the bytes of a text with or without its terminator. The difference matters in the tables
// below: running a program sends the zero, while selecting or deleting one and sending a password
// do not.
Bytes text(const std::string& s, bool with_zero) {
  Bytes b(s.begin(), s.end());
  if (with_zero) b.push_back(0);
  return b;
}

// Wraps a call with a single output value. T has to be named because it cannot be deduced from the
// callable, and it sets how many bytes are compared. The callable is copied into the closure, so
// temporaries may be passed.
template <class T, class F>
std::function<int(uint16_t, Bytes&)> getter(F f) {
  return [f](uint16_t c, Bytes& o) {
    auto v = filled<T>();
    const int rc = f(c, &v);
    o = img(v);
    return rc;
  };
}

// Address texts: the call fills a char buffer of N bytes.
template <size_t N>
std::function<int(uint16_t, Bytes&)> text_getter(int (*f)(uint16_t, char*)) {
  // The wrapped calls take no size, so N must be the room that each one assumes: 16 for the
  // address, 20 for the current address and 14 for the MAC text. The whole array is compared,
  // including the fill behind the terminator.
  return [f](uint16_t c, Bytes& o) {
    auto v = filled<std::array<char, N>>();
    const int rc = f(c, v.data());
    o = img(v);
    return rc;
  };
}

// Adapts a call without output to the row signature by ignoring the output bytes. Taking a
// std::function lets both plain functions and lambdas be passed.
std::function<int(uint16_t, Bytes&)> plain(std::function<int(uint16_t)> f) {
  return [f](uint16_t c, Bytes&) { return f(c); };
}

TEST_F(CommandSystem, CommandsAndTheirPackets) {
  // The last number in a row is the command expected on the wire. Some payloads do not follow from
  // the arguments: removing all programs sends a 1 and reading the total axes a 0. Deleting the
  // basic program shares command 313 with deletion by name and differs only by its payload of one
  // zero byte. The 2 given when running a program does not appear in the packet.
  const SenderRow rows[] = {
      {"reset", plain(RVPAXResetController), {}, {}, 0, {}, true, 80},
      {"hardware test", plain(RVPAXStartHardwareTest), {}, {}, 0, {}, true, 77},
      {"software test", plain(RVPAXTestSoftware), {}, {}, 0, {}, true, 78},
      {"pause", plain([](uint16_t c) { return RVPAXPause(c, 3); }), {3}, {}, 0, {}, true, 307},
      {"stop", plain([](uint16_t c) { return RVPAXStop(c, 1); }), {1}, {}, 0, {}, true, 308},
      {"continue", plain([](uint16_t c) { return RVPAXContinueRun(c, 2); }), {2}, {}, 0, {}, true, 310},
      {"remove all programs", plain(RVPAXRemoveAllProgramFiles), {1}, {}, 0, {}, true, 314},
      {"run program", plain([](uint16_t c) { return RVPAXRunProgramFile(c, 2, "a.bas"); }), text("a.bas", true), {}, 0,
       {}, true, 305},
      {"select program", plain([](uint16_t c) { return RVPAXSelectProgramFile(c, "a.bas"); }), text("a.bas", false),
       {}, 0, {}, true, 345},
      {"delete program", plain([](uint16_t c) { return RVPAXDeleteProgramFile(c, "b"); }), text("b", false), {}, 0,
       {}, true, 313},
      {"delete basic program", plain(RVPAXDeleteProgramFile_Basic), {0}, {}, 0, {}, true, 313},
      {"delete file", plain([](uint16_t c) { return RVPAXDeleteFile(c, "f.txt"); }), text("f.txt", false), {}, 0, {},
       true, 323},
      {"delete without name", plain([](uint16_t c) { return RVPAXDeleteFile(c, nullptr); }), {}, {}, 2, {}, false,
       323},
      {"set ip", plain([](uint16_t c) { return RVPAXSetIpAddr(c, "10.0.0.9"); }), text("10.0.0.9", true), {}, 0, {},
       true, 501},
      {"set mac", plain([](uint16_t c) { return RVPAXSetMac(c, "0011"); }), text("0011", true), {}, 0, {}, true, 320},
      {"set controller id", plain([](uint16_t c) { return RVPAXSetControllerID(c, 0x01020304); }), {4, 3, 2, 1}, {},
       0, {}, true, 318},
      {"remaining space", getter<uint32_t>(RVPAXCheckRemainProgramSpace), {}, {1, 2, 3, 4}, 0, {1, 2, 3, 4}, true,
       309},
      {"controller id", getter<uint32_t>(RVPAXGetControllerID), {}, {5, 0, 0, 0}, 0, {5, 0, 0, 0}, true, 317},
      {"software id", getter<uint32_t>(RVPAXGetSoftwareId), {}, {6, 0, 0, 0}, 0, {6, 0, 0, 0}, true, 73},
      {"hardware id", getter<uint32_t>(RVPAXGetHardwareId), {}, {7, 0, 0, 0}, 0, {7, 0, 0, 0}, true, 74},
      {"software version", getter<uint32_t>(RVPAXGetSoftwareVersion), {}, {8, 0, 0, 0}, 0, {8, 0, 0, 0}, true, 75},
      {"software version short", getter<uint32_t>(RVPAXGetSoftwareVersion), {}, {8, 0}, 503, {}, true, 75},
      {"client id", getter<uint16_t>(RVPAXGetClientId), {}, {9, 1}, 0, {9, 1}, true, 72},
      {"emergency stop state", getter<uint8_t>(RVPAXReadEMGState), {}, {1}, 0, {1}, true, 70},
      {"total axes", getter<uint8_t>(RVPAX_GetTotalAxises), {0}, {12}, 0, {12}, true, 76},
      {"state", getter<uint8_t>([](uint16_t c, uint8_t* s) { return RVPAXGetState(c, 5, s); }), {5}, {2}, 0, {2},
       true, 300},
  };
  for (const SenderRow& row : rows) check(row);
}

// Address texts land NUL-terminated inside the room the call documents.
TEST_F(CommandSystem, AddressTexts) {
  using Ip = std::array<char, 16>;
  auto ip = text_getter<16>(RVPAXGetIpAddr);
  auto image = [](const std::string& s) {
    auto out = filled<Ip>();
    std::copy(s.begin(), s.end(), out.begin());
    out[s.size()] = '\0';
    return img(out);
  };
  const SenderRow rows[] = {
      {"ip with terminator", ip, {}, text("192.168.1.10", true), 0, image("192.168.1.10"), true, 502},
      {"ip without terminator", ip, {}, text("10.1.2.3", false), 0, image("10.1.2.3"), true, 502},
      {"ip filling the room", ip, {}, text("192.168.100.100", true), 0, image("192.168.100.100"), true, 502},
      {"ip without room for its terminator", ip, {}, text("192.168.100.1000", false), 100, {}, true, 502},
      {"ip longer than the room", ip, {}, text("192.168.100.100x", true), 100, {}, true, 502},
      {"current ip", text_getter<20>(RVPAXGetCurIpAddr), {}, text("1.2.3.4", true), 0,
       [] {
         auto out = filled<std::array<char, 20>>();
         // Copies 8 bytes, the seven characters and the terminator, and leaves the other 12 as
         // fill.
         std::memcpy(out.data(), "1.2.3.4", 8);
         return img(out);
       }(),
       true, 315},
      {"mac", text_getter<14>(RVPAXGetMac), {}, text("001122334455", true), 0,
       [] {
         auto out = filled<std::array<char, 14>>();
         // Twelve digits and the terminator make 13 bytes, so the last of the 14 must stay
         // untouched.
         std::memcpy(out.data(), "001122334455", 13);
         return img(out);
       }(),
       true, 321},
  };
  for (const SenderRow& row : rows) check(row);
}

TEST_F(CommandSystem, TextCommand) {
  using Out = std::array<char, 8>;
  // The buffer has 8 bytes whatever capacity is announced. The answer V1.2 needs 5 with its
  // terminator, so a capacity of 4 gives 100, while 0 succeeds and discards the answer.
  auto command = [](uint16_t capacity) {
    return [capacity](uint16_t c, Bytes& o) {
      auto out = filled<Out>();
      const int rc = RVPAXCommand(c, "?VER", out.data(), capacity);
      o = img(out);
      return rc;
    };
  };
  auto image = [](const std::string& s) {
    auto out = filled<Out>();
    // Copying one byte more than the size takes in the terminator that c_str() guarantees.
    std::memcpy(out.data(), s.c_str(), s.size() + 1);
    return img(out);
  };
  const SenderRow rows[] = {
      {"answer fits", command(8), text("?VER", true), text("V1.2", true), 0, image("V1.2"), true, 316},
      {"answer without room for its terminator", command(4), text("?VER", true), text("V1.2", true), 100, {}, true,
       316},
      {"capacity 0 writes nothing", command(0), text("?VER", true), text("V1.2", true), 0, img(filled<Out>()), true,
       316},
      {"no text", plain([](uint16_t c) { return RVPAXCommand(c, nullptr, nullptr, 0); }), {}, {}, 2, {}, false, 316},
  };
  for (const SenderRow& row : rows) check(row);
}

TEST_F(CommandSystem, ProgramFileCheck) {
  // Both outputs go into one image. A reply of -1 means the file is missing: the flag becomes 0
  // and the info value keeps its fill. For 1234 the flag is 1 and the info is 1234.
  auto check_file = [](uint16_t c, Bytes& o) {
    auto exists = filled<uint8_t>();
    auto info = filled<int32_t>();
    const int rc = RVPAXCheckProgramFile(c, "p.bas", &exists, &info);
    o = img(exists, info);
    return rc;
  };
  // The answer must be exactly four bytes long. Both 3 and 5 give 503, unlike the one-value
  // senders, which ignore extra bytes.
  const SenderRow rows[] = {
      {"missing file", check_file, text("p.bas", false), img(int32_t{-1}), 0, img(uint8_t{0}, filled<int32_t>()),
       true, 311},
      {"existing file", check_file, text("p.bas", false), img(int32_t{1234}), 0, img(uint8_t{1}, int32_t{1234}),
       true, 311},
      {"answer too short", check_file, text("p.bas", false), {1, 2, 3}, 503, {}, true, 311},
      {"answer too long", check_file, text("p.bas", false), {1, 2, 3, 4, 5}, 503, {}, true, 311},
      {"no exists output",
       plain([](uint16_t c) { return RVPAXCheckProgramFile(c, "p.bas", nullptr, nullptr); }), {}, {}, 2, {}, false,
       311},
  };
  for (const SenderRow& row : rows) check(row);
}

// On failure this call still gives the caller a usable count of 2, and it reports 1 for a closed
// connection and for a time-out alike, where the plain senders return 9 and 3.
TEST_F(CommandSystem, CoordinateSystemCountFallsBackToTwo) {
  uint8_t count = 0;
  EXPECT_EQ(RVPAX_GetTotalLinerNum(kClosed, &count), 1);
  EXPECT_EQ(count, 2);
  fake_.on_reply(71, 0, {6});
  EXPECT_EQ(RVPAX_GetTotalLinerNum(kConn, &count), 0);
  EXPECT_EQ(count, 6);
  fake_.on(71, [](const Request&) { return silent(); });
  // Shortens the wait for the silent reply, since the call has to run into its time-out here.
  conn()->m_uiTimeOutms = 50;
  EXPECT_EQ(RVPAX_GetTotalLinerNum(kConn, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(RVPAX_GetTotalLinerNum(kConn, nullptr), 1);
}

// Chunks of the message read-out: a flag byte, then text.
Bytes chunk(uint8_t flag, const std::string& s) {
  // Every byte is first set to the flag, then the text overwrites all but the first. An empty text
  // therefore leaves a chunk that is only its flag.
  Bytes b(1 + s.size(), flag);
  std::memcpy(b.data() + 1, s.data(), s.size());
  return b;
}

// A flag of 0 asks the reader to fetch another chunk and 1 marks the last one. Reading also ends,
// with success, when a chunk has no text or when the remaining room is too small for a further
// chunk: after 6 of 2050 bytes only 2044 are left, so a single request is made.
TEST_F(CommandSystem, MessageReadOut) {
  struct Row {
    const char* name;
    std::vector<Bytes> chunks;
    uint32_t size;
    int expected;
    std::string text;
    size_t requests;
  };
  // The terminator counts towards the size: abc fits into 4 bytes, abcd does not and gives 15. A
  // chunk without even a flag byte is an error, while a flag without text is a normal end.
  const Row rows[] = {
      {"two chunks", {chunk(0, "hello "), chunk(1, "world")}, 8192, 0, "hello world", 2},
      {"room for less than another chunk", {chunk(0, "hello "), chunk(1, "world")}, 2050, 0, "hello ", 1},
      {"text exactly fills with its terminator", {chunk(1, "abc")}, 4, 0, "abc", 1},
      {"no room for the terminator", {chunk(1, "abcd")}, 4, 15, "", 1},
      {"empty chunk", {Bytes{}}, 8192, 15, "", 1},
      {"a chunk without text ends the read", {chunk(0, "ab"), chunk(0, "")}, 8192, 0, "ab", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.clear_requests();
    // The position is shared through a pointer because the handler is stored in the fake and a
    // non-mutable lambda could not advance a counter it holds by value.
    auto next = std::make_shared<size_t>(0);
    fake_.on(325, [next, chunks = row.chunks](const Request& r) {
      // Once the scripted chunks are used up, a marked last chunk is sent, so a reader that asks
      // too often still stops and then fails the text and request checks.
      return reply_ok(r, *next < chunks.size() ? chunks[(*next)++] : chunk(1, "unexpected"));
    });
    // The buffer holds no zero byte beforehand, so the string comparison depends on the terminator
    // written by the call.
    std::vector<char> buffer(row.size, 'z');
    uint32_t total = 12345;
    EXPECT_EQ(RVPAXReadMessage(kConn, buffer.data(), row.size, &total), row.expected);
    if (row.expected == 0) {
      EXPECT_EQ(total, row.text.size());
      EXPECT_STREQ(buffer.data(), row.text.c_str());
    } else {
      // On failure the total must keep its earlier value.
      EXPECT_EQ(total, 12345u);
    }
    EXPECT_EQ(fake_.requests_for(325).size(), row.requests);
  }
  EXPECT_EQ(RVPAXReadMessage(kConn, nullptr, 100, nullptr), 2);
  char small[8];
  EXPECT_EQ(RVPAXReadMessage(kClosed, small, sizeof small, nullptr), 9);
}

// Searches raw bytes, because a string search would stop at the first zero byte of a frame.
bool holds(const uint8_t* buf, size_t n, const std::string& s) {
  return std::search(buf, buf + n, s.begin(), s.end()) != buf + n;
}

TEST_F(CommandSystem, PasswordsAreCheckedAndNotLeftBehind) {
  EXPECT_EQ(RVPAXEnterPassword(kConn, "secret-word"), 0);
  ASSERT_EQ(payloads(326).size(), 1u);
  EXPECT_EQ(payloads(326)[0], text("secret-word", false));
  // Looks through the whole send buffer of the connection after the call, since the frame is built
  // there and would otherwise keep the password.
  EXPECT_FALSE(holds(conn()->m_Modbus.m_SendBuf, sizeof conn()->m_Modbus.m_SendBuf, "secret-word"));

  fake_.clear_requests();
  EXPECT_EQ(RVPAXEnterPassword(kConn, "0123456789abcdef"), 2);  // 16 characters
  EXPECT_EQ(RVPAXEnterPassword(kConn, nullptr), 2);
  EXPECT_EQ(RVPAXModifyPassword(kConn, "old", "0123456789abcdef"), 2);
  EXPECT_EQ(RVPAXModifyPassword(kConn, nullptr, "new"), 2);
  // Nothing at all was sent, so the change checks the new password before it submits the old one.
  EXPECT_TRUE(fake_.requests().empty());

  EXPECT_EQ(RVPAXModifyPassword(kConn, "old-one", "new-one"), 0);
  // A change is two exchanges in a fixed order: the old password goes out as command 326, and only
  // after it is accepted does the new one follow as 327.
  EXPECT_EQ(fake_.commands(), (std::vector<uint16_t>{326, 327}));
  EXPECT_EQ(payloads(327).at(0), text("new-one", false));
  EXPECT_FALSE(holds(conn()->m_Modbus.m_SendBuf, sizeof conn()->m_Modbus.m_SendBuf, "new-one"));

  // A refused old password stops the change.
  fake_.clear_requests();
  fake_.on_reply(326, 5);
  EXPECT_EQ(RVPAXModifyPassword(kConn, "wrong", "new-one"), 5);
  EXPECT_EQ(fake_.commands(), (std::vector<uint16_t>{326}));

  // The link dies during the exchange: the frame that carried the password is cleared all
  // the same.
  fake_.on(326, [](const Request&) { return close_peer(); });
  // A peer that closes the link gives 3, the same code as a missing reply.
  EXPECT_EQ(RVPAXEnterPassword(kConn, "lost-word"), 3);
  EXPECT_EQ(ModbusMConnect_IfValid(conn()), 0);
  EXPECT_FALSE(holds(conn()->m_Modbus.m_SendBuf, sizeof conn()->m_Modbus.m_SendBuf, "lost-word"));
}

TEST_F(CommandSystem, LowFormatWaitsLongerForThisExchangeOnly) {
  conn()->m_uiTimeOutms = 50;
  // The reply comes after 150 ms, three times the connection's time-out of 50 ms, so an exchange
  // under the ordinary limit cannot receive it.
  auto late = [](const Request& r) {
    Action a = reply_ok(r);
    a.delay = 150ms;
    return a;
  };
  fake_.on(319, late);
  fake_.on(kCmd, late);
  EXPECT_EQ(RVPAXLowFormatNand(kConn), 0);
  EXPECT_EQ(conn()->m_uiTimeOutms.load(), 50u);
  // Same delay with an ordinary command: it times out with 3, which proves that the longer wait
  // did not carry over.
  EXPECT_EQ(RVPAX_SendNoDataMsg(kConn, kCmd), 3);
  EXPECT_EQ(RVPAXLowFormatNand(kClosed), 9);
}

}  // namespace
}  // namespace paxtest
