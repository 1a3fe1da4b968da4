// Object dictionaries, drive shortcuts, power stage and drive words, servo enable and error
// codes through the fake controller: golden requests, exact, short and empty replies, the
// fault-reset sequence, the older error-code forms and the argument guards.
#include "pax/pax_axis_config.h"
#include "test_fieldbus_fixture.h"

namespace paxtest {
namespace {

using FieldbusOd = FieldbusTest;

// A reader whose one output is a T: its image after the call.
template <class T, class F>
std::function<int(uint16_t, Bytes&)> one_out(F f) {
  // Capturing f by value lets a row keep its callable after the temporary passed to one_out is
  // gone.
  return [f](uint16_t c, Bytes& out) {
    T v = filled<T>();
    const int rc = f(c, &v);
    // The image is taken whatever rc is, because check compares a failed read with the image a
    // refused call left.
    out = img(v);
    return rc;
  };
}

// A call without outputs.
template <class F>
std::function<int(uint16_t, Bytes&)> no_out(F f) {
  return [f](uint16_t c, Bytes& out) {
    // With no outputs the image is empty both after a refusal and after success, so these rows
    // give {} as their outputs.
    out.clear();
    return f(c);
  };
}

// The head is 15 bytes: port 1, node 4, index 2, sub-index 1, three zero bytes and a 4-byte
// length. The node takes 32 bits here, while the requests of commands 103 and 104 carry it in 16.
Bytes block_head(uint8_t port, uint32_t node, uint16_t index, uint8_t sub, uint32_t bytes) {
  return cat(cat({port}, le(node, index)), cat({sub, 0, 0, 0}, le(bytes)));
}

// The values are chosen to show each conversion. 0x123456789 is sent as 0x23456789, the reply
// 0x80000001 must widen to 64 bits without its top bit being taken for a sign, and 1.0f travels as
// its bit pattern 0x3F800000. Both shortcuts at the end go out as ordinary 32-bit writes with
// command 103, to sub-index 4 and with four letters as the value.
TEST_F(FieldbusOd, ObjectDictionaryRows) {
  check({
      {"set manager od", 101, cat({1}, cat(le(uint16_t{0x6060}), cat({2, 32}, le(int32_t{-5})))), {},
       no_out([](uint16_t c) { return zels_set_manager_od(c, 1, 0x6060, 2, 32, -5); }), {}, 0, false},
      {"get manager od", 102, cat({1}, cat(le(uint16_t{0x1018}), {3, 32})), le(uint32_t{0xCAFEBABE}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_manager_od(c, 1, 0x1018, 3, 32, v); }),
       le(uint64_t{0xCAFEBABE})},
      {"set node od: low 32 bits", 103,
       cat(cat({0}, le(uint16_t{1001}, uint16_t{0x607A})), cat({0, 32}, le(uint32_t{0x23456789}))), {},
       no_out([](uint16_t c) { return zels_set_node_od(c, 0, 1001, 0x607A, 0, 32, 0x123456789ull); }), {}, 0, false},
      {"get node od: zero-extended", 104, cat({0}, cat(le(uint16_t{1001}, uint16_t{0x6064}), {0, 32})),
       le(uint32_t{0x80000001}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_node_od(c, 0, 1001, 0x6064, 0, 32, v); }),
       le(uint64_t{0x80000001})},
      {"set node od float", 103,
       cat(cat({0}, le(uint16_t{2}, uint16_t{0x2000})), cat({1, 32}, le(uint32_t{0x3F800000}))), {},
       no_out([](uint16_t c) { return zels_set_node_od_float(c, 0, 2, 0x2000, 1, 32, 1.0f); }), {}, 0, false},
      {"get node od float", 104, cat({0}, cat(le(uint16_t{2}, uint16_t{0x2000}), {1, 32})), le(uint32_t{0x3F800000}),
       one_out<float>([](uint16_t c, float* v) { return zels_get_node_od_float(c, 0, 2, 0x2000, 1, 32, v); }),
       le(1.0f)},
      {"set byte block", 1075, cat(block_head(1, 1002, 0x1008, 0, 3), {'a', 'b', 'c'}), {},
       no_out([](uint16_t c) {
         // Three data bytes follow the 15-byte head directly, with no padding, so this payload is
         // 18 bytes long.
         const uint8_t data[] = {'a', 'b', 'c'};
         return zels_set_node_od_pbyte(c, 1, 1002, 0x1008, 0, 3, data);
       }),
       {}, 0, false},
      {"get byte block", 1076, block_head(1, 1002, 0x1009, 0, 4), {9, 8, 7, 6},
       [](uint16_t c, Bytes& out) {
         // The buffer has two bytes more than the four asked for. They must still hold kFill
         // afterwards, which proves that the copy stops at the requested length. With the reply
         // cut to three bytes, all six must stay as they were.
         Bytes data(6, kFill);
         const int rc = zels_get_node_od_pbyte(c, 1, 1002, 0x1009, 0, 4, data.data());
         out = data;
         return rc;
       },
       {9, 8, 7, 6, kFill, kFill}},
      {"reset to factory", 103,
       cat(cat({0}, le(uint16_t{5}, uint16_t{0x1011})), cat({4, 32}, {'l', 'o', 'a', 'd'})), {},
       no_out([](uint16_t c) { return zels_reset_to_factory(c, 0, 5); }), {}, 0, false},
      {"write to pci", 103, cat(cat({0}, le(uint16_t{5}, uint16_t{0x1010})), cat({4, 32}, {'s', 'a', 'v', 'e'})), {},
       no_out([](uint16_t c) { return zels_write_to_pci(c, 0, 5); }), {}, 0, false},
  });
}

// Several calls share a command and differ only in the payload. Command 2 carries 67 for the
// control word and 68 for the control mode, then the axis and a 32-bit value; 1010 and 1011 take a
// port byte, with 255 for the card itself. The axis error reply is a count followed by that many
// 32-bit codes: a count of 2 with 0xAA and 0xBB gives 0xAA, and a count of 0 gives code 0. Cutting
// one byte from the second code must fail the call although the first code is complete.
TEST_F(FieldbusOd, DriveWordAndErrorCodeRows) {
  // The row's lambda refers to this array instead of copying it, which holds because check runs
  // every row before the test returns.
  const uint8_t enable_bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  check({
      {"enable", 1015, le(uint16_t{3}), {}, no_out([](uint16_t c) { return zels_set_axis_enable(c, 3); }), {}, 0,
       false},
      {"disable", 1017, le(uint16_t{3}), {}, no_out([](uint16_t c) { return zels_set_axis_disable(c, 3); }), {}, 0,
       false},
      {"enable bytes", 105, {1, 2, 3, 4, 5, 6, 7, 8}, {},
       no_out([&](uint16_t c) { return zels_enable_axis(c, enable_bytes); }), {}, 0, false},
      {"control word", 2, le(uint16_t{67}, uint16_t{2}, int32_t{0x0F}), {},
       no_out([](uint16_t c) { return zels_set_axis_contrlword(c, 2, 0x0F); }), {}, 0, false},
      {"control mode", 2, le(uint16_t{68}, uint16_t{2}, int32_t{8}), {},
       no_out([](uint16_t c) { return zels_set_axis_contrlmode(c, 2, 8); }), {}, 0, false},
      {"get control word", 1012, le(uint16_t{1}), le(uint16_t{0x8F1F}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_axis_contrlword(c, 1, v); }),
       le(uint64_t{0x8F1F})},
      {"get control mode", 1014, le(uint16_t{1}), le(uint16_t{9}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_axis_contrlmode(c, 1, v); }), le(uint64_t{9})},
      {"status word", 1013, le(uint16_t{3}), le(uint16_t{0x1237}),
       one_out<uint16_t>([](uint16_t c, uint16_t* v) { return zels_get_axis_statusword(c, 3, v); }),
       le(uint16_t{0x1237})},
      {"clear bus alarm", 1003, {2}, {}, no_out([](uint16_t c) { return zels_clear_alarm_fieldbus(c, 2); }), {}, 0,
       false},
      {"driver reset", 1055, le(uint16_t{2}), {}, no_out([](uint16_t c) { return zels_driver_reset(c, 2); }), {}, 0,
       false},
      {"bus error code", 1010, {1}, le(uint32_t{0xFFFF0001}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_errcode(c, 1, v); }),
       le(uint64_t{0xFFFF0001})},
      {"card error code", 1010, {255}, le(uint32_t{7}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_card_errcode(c, v); }), le(uint64_t{7})},
      {"axis error code: the first", 1031, le(uint32_t{2}), le(uint32_t{2}, uint32_t{0xAA}, uint32_t{0xBB}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_axis_errcode(c, 2, v); }), le(uint64_t{0xAA})},
      {"axis without error codes", 1031, le(uint32_t{2}), le(uint32_t{0}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_axis_errcode(c, 2, v); }), le(uint64_t{0})},
      {"clear error code", 1011, {3}, {}, no_out([](uint16_t c) { return zels_clear_errcode(c, 3); }), {}, 0, false},
      {"clear card error code", 1011, {255}, {}, no_out([](uint16_t c) { return zels_clear_card_errcode(c); }), {}, 0,
       false},
      {"clear axis error code", 1032, le(uint16_t{3}), {},
       no_out([](uint16_t c) { return zels_clear_axis_errcode(c, 3); }), {}, 0, false},
  });
}

// The call reads object 0x6041 and decides on the low four bits. With bit 3 clear it returns at
// once: 0x0237 & 7 is 7 and gives 1, 0x0233 & 7 is 3 and gives 0. With bit 3 set it writes the
// reset and reads the status a second time. The 1 is therefore a state and not an error code,
// unlike the other nonzero results in this test.
TEST_F(FieldbusOd, FaultResetFollowsTheStatusWord) {
  struct Row {
    uint16_t status;
    int rc;
    // The commands in the order they must be sent; a length of 3 also tells the loop below that a
    // reset was written.
    std::vector<uint16_t> commands;
  };
  const Row rows[] = {
      {0x0237, 1, {104}},            // ready bits set, no fault: nothing written
      {0x0233, 0, {104}},            // not all ready bits
      {0x0007, 1, {104}},            // the low three bits decide; bit 3 clear can never give 0xF
      {0x0208, 0, {104, 103, 104}},  // fault: reset written, status read again
      {0x000F, 0, {104, 103, 104}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    // This answer stands for both reads, so in the fault rows the second read still shows bit 3
    // set. The call must then return 0 and stop, without writing the reset again.
    fake.on_reply(104, 0, le(uint32_t{row.status}));
    clear();
    EXPECT_EQ(zels_set_alarm_clear(kConn, 1, 1003), row.rc);
    EXPECT_EQ(fake.commands(), row.commands);
    const std::vector<Bytes> sent = packets();
    // The status is asked for as 16 bits at sub-index 0, though the scripted reply is four bytes
    // long.
    EXPECT_EQ(sent[0], packet(104, cat({1}, cat(le(uint16_t{1003}, uint16_t{0x6041}), {0, 16}))));
    if (sent.size() == 3) {
      // The reset sets bit 7 (128) of object 0x6040. The length says 16 bits, but the value still
      // fills a 32-bit field in the request.
      const Bytes reset = cat(cat({1}, le(uint16_t{1003}, uint16_t{0x6040})), cat({0, 16}, le(uint32_t{128})));
      EXPECT_EQ(sent[1], packet(103, reset));
    }
  }
  // The first failing exchange ends the sequence with its code.
  fake.on_reply(104, 17);
  // Here 17 is passed on as it is; the error-code readers treat the same answer as a cue to try an
  // older command.
  EXPECT_EQ(zels_set_alarm_clear(kConn, 1, 1003), 17);
  fake.on_reply(104, 0, {8});  // short status word
  // The single byte is 8, the fault bit itself, yet an incomplete status must not be acted on: the
  // result is 503.
  EXPECT_EQ(zels_set_alarm_clear(kConn, 1, 1003), 503);
  fake.on_reply(104, 0, le(uint32_t{0x0208}));
  fake.on_reply(103, 33);
  clear();
  EXPECT_EQ(zels_set_alarm_clear(kConn, 1, 1003), 33);
  // A refused reset ends the call, so the second status read must be missing from the list.
  EXPECT_EQ(fake.commands(), (std::vector<uint16_t>{104, 103}));
  fake.on_reply(103, 0);
  // The two once-answers are used in order: the first read reports a fault, the reset succeeds,
  // and the second read fails. The result 44 must therefore come from the read after the reset.
  // Command 103 has to answer 0 again first, or the sequence would end at the write with 33.
  fake.once(104, [](const Request& r) { return reply_ok(r, le(uint32_t{0x0208})); });
  fake.once(104, [](const Request& r) { return reply(r, 44); });
  EXPECT_EQ(zels_set_alarm_clear(kConn, 1, 1003), 44);
  EXPECT_EQ(rvzel_set_alarm_clear(kConn, 1, 1003), 0);  // the once-answers are used up
}

TEST_F(FieldbusOd, ByteBlocksAreBoundedBothWays) {
  uint8_t data[256] = {};
  // 200 bytes make a 215-byte payload; 201 are refused before anything is sent.
  EXPECT_EQ(zels_set_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 200, data), 0);
  // The packet is 6 bytes of framing, the 15-byte block head and the 200 data bytes.
  EXPECT_EQ(only_packet().size(), 6u + 215u);
  // Dropping the accepted packet lets the check for an empty request list below speak for the
  // refused calls alone.
  clear();
  EXPECT_EQ(zels_set_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 201, data), 2);
  EXPECT_EQ(zels_get_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 201, data), 2);
  // A null buffer is refused here because the length is 1; with length 0 it is accepted, as the
  // end of this test shows.
  EXPECT_EQ(zels_set_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 1, nullptr), 2);
  EXPECT_EQ(zels_get_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 1, nullptr), 2);
  // The port and the sub-index each travel in one byte, so 256 would arrive as 0 and reach another
  // object. It has to be refused, not cut.
  EXPECT_EQ(zels_set_node_od_pbyte(kConn, 256, 1, 0x2000, 0, 1, data), 2);
  EXPECT_EQ(zels_get_node_od_pbyte(kConn, 0, 1, 0x2000, 256, 1, data), 2);
  EXPECT_EQ(zels_set_node_od_pbyte(300, 0, 1, 0x2000, 0, 1, data), 9);
  EXPECT_EQ(zels_get_node_od_pbyte(300, 0, 1, 0x2000, 0, 1, data), 9);
  EXPECT_TRUE(fake.requests().empty());
  // A reply beyond the 200-byte area gives 100 and copies nothing.
  fake.on_reply(1076, 0, Bytes(201, 0x5A));
  EXPECT_EQ(zels_get_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 4, data), 100);
  EXPECT_EQ(data[0], 0);
  // Zero bytes with no buffer ask and copy nothing.
  fake.on_reply(1076, 0);
  EXPECT_EQ(zels_get_node_od_pbyte(kConn, 0, 1, 0x2000, 0, 0, nullptr), 0);
}

TEST_F(FieldbusOd, NullOutputsStillSendTheRead) {
  fake.on_reply(104, 0, le(uint32_t{5}));
  // The value is dropped but the exchange still takes place, so a caller can pass null just to
  // learn the result; the second call shows a controller's 21 coming through.
  EXPECT_EQ(zels_get_node_od(kConn, 0, 1, 0x6041, 0, 16, nullptr), 0);
  fake.on_reply(104, 21);
  EXPECT_EQ(zels_get_node_od(kConn, 0, 1, 0x6041, 0, 16, nullptr), 21);
  EXPECT_EQ(fake.commands(), (std::vector<uint16_t>{104, 104}));
}

// The answer 17 to 1010 or 1031 makes the call ask again with 106, whose payload is one byte and
// whose reply is 16 bits. The port is lost on the way: port 2 goes out as {2} with 1010 but as
// {255} with 106. An axis keeps its number, narrowed from 32 bits to one byte.
TEST_F(FieldbusOd, OlderControllersAnswerTheErrorCodesWithCommand106) {
  fake.on_reply(1010, 17);
  fake.on_reply(1031, 17);
  fake.on_reply(106, 0, le(uint16_t{0xBEEF}));
  uint64_t code = 0;
  EXPECT_EQ(zels_get_errcode(kConn, 2, &code), 0);
  EXPECT_EQ(code, 0xBEEFu);
  EXPECT_EQ(zels_get_axis_errcode(kConn, 5, &code), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(1010, {2}), packet(106, {255}), packet(1031, le(uint32_t{5})),
                                           packet(106, {5})}));
  // The older command's result is the call's.
  fake.on_reply(106, 12);
  // A value unlike the earlier 0xBEEF shows whether the failed call touched the output.
  code = 1;
  EXPECT_EQ(zels_get_card_errcode(kConn, &code), 12);
  EXPECT_EQ(code, 1u);
  clear();
  EXPECT_EQ(zels_get_axis_errcode(kConn, 256, &code), 2);  // one byte cannot name it
  // Axis 256 fits the 32-bit field of 1031, so that request is sent. The one-byte limit applies
  // only once 17 calls for the older command, and 106 is then never sent.
  EXPECT_EQ(fake.commands(), std::vector<uint16_t>{1031});
}

TEST_F(FieldbusOd, AxisErrorCountsBeyondTheirData) {
  uint64_t code = 3;
  // The first reply claims three codes and holds two. In the second, a size worked out in 32 bits
  // would wrap: 0xFFFFFFFF * 4 + 4 is 0, which any reply length would satisfy. The third ends
  // inside the count itself. All three must give 503 and leave code at 3.
  for (const Bytes& reply : {le(uint32_t{3}, uint32_t{1}, uint32_t{2}), le(uint32_t{0xFFFFFFFF}, uint32_t{1}),
                             Bytes{1, 0, 0}}) {
    fake.on_reply(1031, 0, reply);
    EXPECT_EQ(zels_get_axis_errcode(kConn, 0, &code), 503);
    EXPECT_EQ(code, 3u);
  }
}

TEST_F(FieldbusOd, ServoEnableByBusKind) {
  // A fieldbus controller: the bus enable and disable; the pin reading unchanged.
  EXPECT_EQ(pax_set_sevon_enable(kConn, 1, 1), 0);
  EXPECT_EQ(pax_set_sevon_enable(kConn, 1, 0), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(1015, le(uint16_t{1})), packet(1017, le(uint16_t{1}))}));
  fake.on_reply(506, 0, {1});
  clear();
  int16_t on = 7;
  EXPECT_EQ(pax_get_sevon_enable(kConn, 2, &on), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(506, {10, 2})});

  // Without fieldbus: the servo-on pin with the level inverted, both ways.
  card().bus_kind = 3;
  clear();
  EXPECT_EQ(pax_set_sevon_enable(kConn, 1, 1), 0);
  EXPECT_EQ(pax_set_sevon_enable(kConn, 1, 0), 0);
  // The packets are compared with those of direct pin writes at the opposite levels, in the same
  // order: enable 1 must equal writing 0, and enable 0 writing 1.
  const std::vector<Bytes> by_enable = packets();
  clear();
  pax_write_sevon_pin(kConn, 1, 0);
  pax_write_sevon_pin(kConn, 1, 1);
  EXPECT_EQ(by_enable, packets());
  // The reply is still the 1 scripted for the bus case, so the same pin level now reads as 0.
  EXPECT_EQ(pax_get_sevon_enable(kConn, 2, &on), 0);
  EXPECT_EQ(on, 0);
  fake.on_reply(506, 0, {0});
  EXPECT_EQ(pax_get_sevon_enable(kConn, 2, &on), 0);
  EXPECT_EQ(on, 1);

  // A failed read is reported and leaves the output alone.
  for (const Bytes& bad : {Bytes{}}) {
    fake.on_reply(506, 0, bad);
    // The value 7 is neither pin state, so an output written by a failed read would show, inverted
    // or not.
    on = 7;
    EXPECT_EQ(pax_get_sevon_enable(kConn, 2, &on), 503);
    EXPECT_EQ(on, 7);
  }
  fake.on_reply(506, 17);
  EXPECT_EQ(pax_get_sevon_enable(kConn, 2, &on), 17);
  EXPECT_EQ(on, 7);
  EXPECT_EQ(pax_get_sevon_enable(300, 2, &on), 9);
  EXPECT_EQ(pax_set_sevon_enable(300, 2, 1), 9);
}

// Result 9 stands for a connection number that is not usable and 2 for a bad argument. The values
// 256 and 300 are put in turn into the port, the sub-index and the bit length, each of which has
// one byte in the request.
TEST_F(FieldbusOd, GuardsRefuseBeforeSending) {
  uint16_t word = 0;
  uint64_t wide = 0;
  EXPECT_EQ(zels_get_axis_statusword(kConn, 4, &word), 2);  // axis_count is 4
  EXPECT_EQ(zels_get_axis_statusword(300, 0, &word), 9);
  EXPECT_EQ(zels_set_axis_disable(300, 0), 9);
  EXPECT_EQ(zels_enable_axis(kConn, nullptr), 2);
  EXPECT_EQ(zels_set_manager_od(kConn, 256, 0, 0, 8, 0), 2);
  EXPECT_EQ(zels_get_manager_od(kConn, 0, 0, 256, 8, &wide), 2);
  EXPECT_EQ(zels_set_node_od(kConn, 0, 0, 0, 0, 256, 0), 2);
  EXPECT_EQ(zels_get_node_od(kConn, 0, 0, 0, 300, 8, &wide), 2);
  EXPECT_EQ(zels_clear_alarm_fieldbus(kConn, 256), 2);
  EXPECT_EQ(zels_get_errcode(kConn, 256, &wide), 2);
  EXPECT_EQ(zels_clear_errcode(kConn, 256), 2);
  EXPECT_EQ(zels_set_alarm_clear(kConn, 256, 1), 2);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(FieldbusOd, ByteBlockTraceLines) {
  uint8_t data[4] = {};
  // Four bytes match the length asked for, so the traced read ends with return:0.
  fake.on_reply(1076, 0, {1, 2, 3, 4});
  // Numbers are printed in decimal, so index 0x2008 appears as 8200. A call refused before sending
  // leaves a trace line too, with its return value 2.
  expect_trace_lines({
      {"set", "zels_set_node_od_pbyte:ConnectNo:7,PortNum:1,NodeNum:1001,Index:8200,SubIndex:2,Bytes:4,return:0",
       [&] { zels_set_node_od_pbyte(kConn, 1, 1001, 0x2008, 2, 4, data); }},
      {"get", "zels_get_node_od_pbyte:ConnectNo:7,PortNum:1,NodeNum:1001,Index:8200,SubIndex:2,Bytes:4,return:0",
       [&] { zels_get_node_od_pbyte(kConn, 1, 1001, 0x2008, 2, 4, data); }},
      {"refused", "zels_get_node_od_pbyte:ConnectNo:7,PortNum:1,NodeNum:1001,Index:8200,SubIndex:2,Bytes:201,return:2",
       [&] { zels_get_node_od_pbyte(kConn, 1, 1001, 0x2008, 2, 201, data); }},
  });
}

}  // namespace
}  // namespace paxtest
