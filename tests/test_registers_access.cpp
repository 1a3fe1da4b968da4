// Register access through the real socket: coil and register frames, 32-bit register pairs,
// persistent memory packets and ranges, and the trace lines of the register writers.
#include <gtest/gtest.h>

#include <cstring>

#include "pax/pax_debug.h"
#include "pax/pax_modbus.h"
#include "test_command_link.h"
#include "test_trace_lines.h"

namespace paxtest {
namespace {

// Runs the register and persistent memory calls against the fake controller and compares return
// codes, outputs and the exact bytes that arrive. Register calls travel as Modbus frames, which
// the handler set in SetUp echoes for writes and answers from read_reply_ for reads, so a test
// fills read_reply_ before it calls. Persistent memory calls travel as commands 380 (write) and
// 381 (read), whose payloads are compared instead. Requests pile up in fake_, so table tests clear
// them before each row, and TearDown sets the debug mode back to 0.
class Registers : public LinkedController {
 protected:
  void SetUp() override {
    LinkedController::SetUp();
    // Writes are echoed (address and value or count); reads are answered per test.
    fake_.on_register([this](const Request& r) {
      if (r.function == 1 || r.function == 3) return register_reply(r, read_reply_);
      // Bytes 2 to 5 follow the leading byte and the function code: for {8, 16, 0, 7, 0, 3, ...}
      // the echo is {0, 7, 0, 3}, start and count.
      return register_reply(r, Bytes(r.frame.begin() + 2, r.frame.begin() + 6));
    });
  }
  void TearDown() override {
    pax_set_debug_mode(0);
    LinkedController::TearDown();
  }
  // The frames of the register requests recorded, without CRC.
  std::vector<Bytes> frames() const {
    std::vector<Bytes> out;
    for (const Request& r : fake_.requests()) {
      // Function 70 requests are not register frames and are skipped; the last two bytes dropped
      // are the CRC.
      if (r.function != 70) out.emplace_back(r.frame.begin(), r.frame.end() - 2);
    }
    return out;
  }
  // Data of the next read reply, beginning with its byte count. The handler looks at it when a
  // request arrives, so a change applies to the next read.
  Bytes read_reply_;
};

TEST_F(Registers, FramesOfTheRegisterCalls) {
  struct Row {
    const char* name;
    std::function<uint16_t()> call;
    Bytes read_reply;  // data after the function code, for reads
    uint16_t expected;
    std::vector<Bytes> frames;  // without CRC
  };
  int16_t regs[3] = {0x0102, -1, 3};
  const char coils[2] = {static_cast<char>(0xFF), 0x03};
  const char one_coil[1] = {0x03};
  // A single coil or register goes out as function 5 or 6, several as 15 or 16. Registers are sent
  // high byte first, so -1 is 0xFF, 0xFF, and ten coils need two bytes. Count 0 succeeds even with
  // null data. A Modbus write holds at most 123 registers, so 124 gives 501. The last row passes
  // null data too and still gets 9: the connection number is checked first.
  const Row rows[] = {
      {"one coil: only bit 0 counts", [&] { return pax_set_modbus_0x(kConn, 10, 1, one_coil); }, {}, 0,
       {{8, 5, 0, 10, 0xFF, 0x00}}},
      {"ten coils", [&] { return pax_set_modbus_0x(kConn, 10, 10, coils); }, {}, 0,
       {{8, 15, 0, 10, 0, 10, 2, 0xFF, 0x03}}},
      {"one register", [&] { return pax_set_modbus_4x(kConn, 0x0203, 1, regs); }, {}, 0, {{8, 6, 2, 3, 1, 2}}},
      {"three registers", [&] { return pax_set_modbus_4x(kConn, 7, 3, regs); }, {}, 0,
       {{8, 16, 0, 7, 0, 3, 6, 1, 2, 0xFF, 0xFF, 0, 3}}},
      {"count 0 sends nothing", [&] { return pax_set_modbus_4x(kConn, 7, 0, nullptr); }, {}, 0, {}},
      {"missing coil data", [&] { return pax_set_modbus_0x(kConn, 7, 3, nullptr); }, {}, 2, {}},
      {"missing register data", [&] { return pax_get_modbus_4x(kConn, 7, 3, nullptr); }, {}, 2, {}},
      {"too many registers", [&] { return pax_set_modbus_4x(kConn, 0, 124, std::vector<int16_t>(124).data()); }, {},
       501, {}},
      {"closed connection", [&] { return pax_set_modbus_4x(kClosed, 7, 3, regs); }, {}, 9, {}},
      {"above 254", [&] { return pax_get_modbus_0x(255, 7, 3, nullptr); }, {}, 9, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.clear_requests();
    read_reply_ = row.read_reply;
    EXPECT_EQ(row.call(), row.expected);
    // Rows that expect no frame have nothing to wait for and are compared at once.
    if (!row.frames.empty()) fake_.wait_requests(row.frames.size());
    EXPECT_EQ(frames(), row.frames);
  }
}

TEST_F(Registers, ReadsDeliverHostOrderAndClearSpareBits) {
  // Ten coils take two bytes, and the reply sets all 16 bits. Bits 10 to 15 were not asked for, so
  // the second byte must arrive as 0x03.
  read_reply_ = {2, 0xFF, 0xFF};
  uint8_t bits[2] = {};
  EXPECT_EQ(pax_get_modbus_0x(kConn, 4, 10, bits), 0);
  EXPECT_EQ(bits[0], 0xFF);
  EXPECT_EQ(bits[1], 0x03);
  EXPECT_EQ(frames().back(), (Bytes{8, 1, 0, 4, 0, 10}));

  read_reply_ = {4, 0x12, 0x34, 0xFF, 0xFE};
  int16_t regs[2] = {};
  EXPECT_EQ(pax_get_modbus_4x(kConn, 5, 2, regs), 0);
  EXPECT_EQ(regs[0], 0x1234);
  EXPECT_EQ(regs[1], -2);

  // An address the controller refuses.
  fake_.on_register([](const Request& r) { return exception(r, 2); });
  EXPECT_EQ(pax_get_modbus_4x(kConn, 5, 2, regs), 522);
}

// Counts are given in values but sent in registers, two for each value, so two floats ask for 4
// registers and 8 bytes. 1.0f is 0x3F800000 and goes out as 0x0000, then 0x3F80.
TEST_F(Registers, ValuePairsLowHalfFirst) {
  const float f[2] = {1.0f, -2.0f};  // 0x3F800000, 0xC0000000
  EXPECT_EQ(pax_set_modbus_4x_float(kConn, 20, 2, f), 0);
  const int32_t i[1] = {0x11223344};
  EXPECT_EQ(pax_set_modbus_4x_int(kConn, 30, 1, i), 0);
  EXPECT_EQ(frames(), (std::vector<Bytes>{{8, 16, 0, 20, 0, 4, 8, 0, 0, 0x3F, 0x80, 0, 0, 0xC0, 0},
                                          {8, 16, 0, 30, 0, 2, 4, 0x33, 0x44, 0x11, 0x22}}));

  std::vector<float> many(50, 0.5f);
  // 49 values make 98 registers, the largest count accepted; 50 would need 100 and are refused
  // with 2. Byte 5 of the frame is the low byte of the register count.
  EXPECT_EQ(pax_set_modbus_4x_float(kConn, 0, 49, many.data()), 0);
  EXPECT_EQ(frames().back()[5], 98);
  EXPECT_EQ(pax_set_modbus_4x_float(kConn, 0, 50, many.data()), 2);
  EXPECT_EQ(pax_set_modbus_4x_int(kConn, 0, 1, nullptr), 2);

  // One reply serves both reads below: its first pair is 1.0f and its second the integer
  // 0x11223344.
  read_reply_ = {8, 0, 0, 0x3F, 0x80, 0x33, 0x44, 0x11, 0x22};
  float g[2] = {9, 9};
  EXPECT_EQ(pax_get_modbus_4x_float(kConn, 40, 2, g), 0);
  EXPECT_EQ(g[0], 1.0f);
  int32_t k[2] = {};
  EXPECT_EQ(pax_get_modbus_4x_int(kConn, 40, 2, k), 0);
  EXPECT_EQ(k[1], 0x11223344);
  EXPECT_EQ(frames().back(), (Bytes{8, 3, 0, 40, 0, 4}));

  // A failed read leaves the values alone.
  read_reply_ = {2, 0, 0};
  // The reply holds one register where two floats need four, so the read ends in 503 before a
  // value is stored.
  float h[2] = {7, 7};
  EXPECT_EQ(pax_get_modbus_4x_float(kConn, 40, 2, h), 503);
  EXPECT_EQ(h[0], 7.0f);
  EXPECT_EQ(pax_get_modbus_4x_float(kConn, 40, 50, h), 2);
  EXPECT_EQ(pax_get_modbus_4x_int(kConn, 40, 1, nullptr), 2);
}

// The calls carry the bits over and do not convert the number: 0x3F800000 becomes 1.0f, not
// 1065353216.0f. A null pointer on either side gives 2.
TEST_F(Registers, ReinterpretThirtyTwoBitImages) {
  const int32_t one = 0x3F800000;
  float f = 0;
  EXPECT_EQ(convert_to_float(&one, &f), 0);
  EXPECT_EQ(f, 1.0f);
  int32_t back = 0;
  EXPECT_EQ(convert_to_int(&f, &back), 0);
  EXPECT_EQ(back, one);
  EXPECT_EQ(convert_to_float(nullptr, &f), 2);
  EXPECT_EQ(convert_to_int(&f, nullptr), 2);
}

// The typed calls turn an index into a byte address: floats start at 0x8000, integers at 0x10000
// and shorts at 0x18000. Integer 2 is therefore at 0x10008, and the last float, 8191, at 0xFFFC.
// An index or count that leaves its area is refused with 2, so a write cannot run into the next
// one.
TEST_F(Registers, PersistentMemoryPackets) {
  struct Row {
    const char* name;
    std::function<uint16_t()> call;
    uint16_t command;
    Bytes request;  // empty: nothing may be sent
    uint16_t expected;
  };
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  const float one_float[1] = {1.0f};
  const int16_t one_short[1] = {-1};
  const std::vector<uint8_t> big(1025, 0);
  // A packet is the address, the byte count and the data, filled with zeros to n / 4 + 1 words.
  // Five bytes take 2 words, but four also take 2, and a count of 0 still sends one. The limit is
  // 1024 bytes, so 257 floats (1028 bytes) are refused. In the wrap row 1 plus the largest 64-bit
  // count would be 0, so a plain sum of the two would pass a range check.
  const Row rows[] = {
      {"five bytes in two words", [&] { return pax_set_persistent_reg(kConn, 0x20, 5, five); }, 380,
       le(uint32_t{0x20}, uint32_t{5}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}, uint8_t{5}, uint8_t{0},
          uint8_t{0}, uint8_t{0}),
       0},
      {"four bytes still get a padding word", [&] { return pax_set_persistent_reg(kConn, 0, 4, five); }, 380,
       le(uint32_t{0}, uint32_t{4}, uint32_t{0x04030201}, uint32_t{0}), 0},
      {"1024 bytes", [&] { return pax_set_persistent_reg(kConn, 0, 1024, big.data()); }, 380,
       [&] {
         // 8 bytes of header, then 1024 / 4 + 1 = 257 words, which is 1028 bytes.
         Bytes b = le(uint32_t{0}, uint32_t{1024});
         b.resize(b.size() + 1028);
         return b;
       }(),
       0},
      {"1025 bytes", [&] { return pax_set_persistent_reg(kConn, 0, 1025, big.data()); }, 380, {}, 2},
      {"missing data", [&] { return pax_set_persistent_reg(kConn, 0, 1, nullptr); }, 380, {}, 2},
      {"address beyond 32 bits", [&] { return pax_set_persistent_reg(kConn, 0x100000000ull, 1, five); }, 380, {}, 2},
      {"last float", [&] { return pax_set_persistent_reg_float(kConn, 8191, 1, one_float); }, 380,
       le(uint32_t{0x8000 + 4 * 8191}, uint32_t{4}, 1.0f, uint32_t{0}), 0},
      {"past the last float", [&] { return pax_set_persistent_reg_float(kConn, 8191, 2, one_float); }, 380, {}, 2},
      {"index past the integers", [&] { return pax_set_persistent_reg_int(kConn, 8192, 0, nullptr); }, 380, {}, 2},
      {"count that would wrap", [&] { return pax_set_persistent_reg_byte(kConn, 1, ~uint64_t{0}, five); }, 380, {},
       2},
      {"a short", [&] { return pax_set_persistent_reg_short(kConn, 16383, 1, one_short); }, 380,
       le(uint32_t{0x18000 + 2 * 16383}, uint32_t{2}, int16_t{-1}, uint16_t{0}), 0},
      {"more floats than one call moves", [&] { return pax_set_persistent_reg_float(kConn, 0, 257, one_float); }, 380,
       {}, 2},
      {"int area", [&] { return pax_set_persistent_reg_int(kConn, 2, 0, nullptr); }, 380,
       le(uint32_t{0x10008}, uint32_t{0}, uint32_t{0}), 0},
      {"above 254", [&] { return pax_set_persistent_reg_byte(255, 0, 1, five); }, 380, {}, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.clear_requests();
    EXPECT_EQ(row.call(), row.expected);
    const std::vector<Bytes> sent = payloads(row.command);
    // A refused call must be stopped before sending; its return code alone would not show that.
    if (row.request.empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0], row.request);
    }
  }
}

TEST_F(Registers, PersistentReadsTakeExactlyWhatWasAsked) {
  struct Row {
    const char* name;
    Bytes reply;
    uint16_t expected;
  };
  const Row rows[] = {
      {"four bytes", {1, 2, 3, 4}, 0},
      {"more than asked", {1, 2, 3, 4, 5}, 100},
      {"fewer than asked", {1, 2, 3}, 503},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.clear_requests();
    fake_.on_reply(381, 0, row.reply);
    uint8_t data[4] = {9, 9, 9, 9};
    EXPECT_EQ(pax_get_persistent_reg(kConn, 0x40, 4, data), row.expected);
    // After a refused reply the buffer must still hold its four nines, even where the reply had
    // enough bytes to fill it.
    EXPECT_EQ(Bytes(data, data + 4), row.expected == 0 ? row.reply : Bytes(4, 9));
    EXPECT_EQ(payloads(381), std::vector<Bytes>{le(uint32_t{0x40}, uint32_t{4})});
  }

  fake_.clear_requests();
  float f[2] = {};
  fake_.on_reply(381, 0, le(2.0f, -1.0f));
  EXPECT_EQ(pax_get_persistent_reg_float(kConn, 3, 2, f), 0);
  EXPECT_EQ(f[1], -1.0f);
  int16_t s[1] = {};
  fake_.on_reply(381, 0, le(int16_t{-5}));
  EXPECT_EQ(pax_get_persistent_reg_short(kConn, 0, 1, s), 0);
  EXPECT_EQ(s[0], -5);
  // Float 3 is at 0x8000 + 12 = 0x800C and two of them are 8 bytes: the request carries bytes, not
  // elements.
  EXPECT_EQ(payloads(381), (std::vector<Bytes>{le(uint32_t{0x800C}, uint32_t{8}), le(uint32_t{0x18000}, uint32_t{2})}));

  fake_.clear_requests();
  uint8_t d[1];
  // Reading 0 bytes succeeds without a request, unlike a write of 0 bytes, which still sends its
  // packet.
  EXPECT_EQ(pax_get_persistent_reg(kConn, 0, 0, nullptr), 0);
  EXPECT_EQ(pax_get_persistent_reg(kConn, 0, 1025, d), 2);
  EXPECT_EQ(pax_get_persistent_reg(kConn, 0, 1, nullptr), 2);
  // The byte area ends at index 32767 and the integer area at 8191, so two elements from the last
  // index go one too far.
  EXPECT_EQ(pax_get_persistent_reg_byte(kConn, 32767, 2, d), 2);
  EXPECT_EQ(pax_get_persistent_reg_int(kConn, 8191, 2, nullptr), 2);
  EXPECT_EQ(pax_get_persistent_reg(kClosed, 0, 1, d), 9);
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(Registers, WritersTraceTheirArgumentsAndEachElement) {
  // Mode 1 also traces successful calls: one line with the arguments and the result, then one for
  // each element. Values are printed unsigned, so the register -1 shows as 65535.
  pax_set_debug_mode(1);
  const int16_t regs[2] = {-1, 2};
  testing::internal::CaptureStdout();
  EXPECT_EQ(pax_set_modbus_4x(kConn, 10, 2, regs), 0);
  EXPECT_EQ(trace_messages(testing::internal::GetCapturedStdout()),
            (std::vector<std::string>{
                "src/paxxxx,L:n,pax_set_modbus_4x:ConnectNo:3,start:10,inum:2,pdata[0]=65535,return:0\r",
                "src/paxxxx,L:n,pax_set_modbus_4x:pdata[0]=65535\r", "src/paxxxx,L:n,pax_set_modbus_4x:pdata[1]=2\r"}));

  // Nine coils fill two bytes, and the trace lists bytes, not coils: 0x81 is printed as 129.
  const char coils[2] = {static_cast<char>(0x81), 0x01};
  testing::internal::CaptureStdout();
  EXPECT_EQ(pax_set_modbus_0x(kConn, 0, 9, coils), 0);
  EXPECT_EQ(trace_messages(testing::internal::GetCapturedStdout()),
            (std::vector<std::string>{
                "src/paxxxx,L:n,pax_set_modbus_0x:ConnectNo:3,start:0,inum:9,pdata[0]=129,return:0\r",
                "src/paxxxx,L:n,pax_set_modbus_0x:pdata[0]=129\r", "src/paxxxx,L:n,pax_set_modbus_0x:pdata[1]=1\r"}));

  // Default mode: only failures, and no element is read from data that is not there.
  pax_set_debug_mode(0);
  testing::internal::CaptureStdout();
  // The failure line leaves out pdata[0], since the pointer is null. The successful write after it
  // adds no line in this mode.
  EXPECT_EQ(pax_set_modbus_0x(kConn, 0, 9, nullptr), 2);
  EXPECT_EQ(pax_set_modbus_4x(kConn, 0, 2, regs), 0);
  EXPECT_EQ(pax_get_modbus_4x(kClosed, 0, 2, nullptr), 9);  // readers write no line
  EXPECT_EQ(trace_messages(testing::internal::GetCapturedStdout()),
            (std::vector<std::string>{"src/paxxxx,L:n,pax_set_modbus_0x:ConnectNo:3,start:0,inum:9,return:2\r"}));
}

}  // namespace
}  // namespace paxtest
