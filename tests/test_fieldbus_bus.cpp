// Bus management through the fake controller: master parameters and timing, the settings
// behind the bus switches, slave states and registers, axes on the bus and synchronous moves,
// remote IO nodes, drive parameters and logs, and the PDO extras; golden requests, exact,
// short and empty replies, bounds and the trace lines.
#include "pax/pax_motion.h"
#include "test_fieldbus_fixture.h"

namespace paxtest {
namespace {

using FieldbusBus = FieldbusTest;

// Adapts a call without output arguments to the signature that check() runs; the cleared image
// matches the empty expected output of such rows.
template <class F>
std::function<int(uint16_t, Bytes&)> no_out(F f) {
  return [f](uint16_t c, Bytes& out) {
    out.clear();
    return f(c);
  };
}

// T is named by the caller as the type of the output argument, while F is deduced. v starts from
// filled<T>(), so an output that the call leaves alone, or writes only in part, shows in the byte
// image instead of passing as a zero.
template <class T, class F>
std::function<int(uint16_t, Bytes&)> one_out(F f) {
  return [f](uint16_t c, Bytes& out) {
    T v = filled<T>();
    const int rc = f(c, &v);
    out = img(v);
    return rc;
  };
}

// The setting write packet (command 2) of a 4-byte value.
Bytes setting(uint16_t id, uint16_t index, const Bytes& value) { return cat(le(id, index), value); }

// Each row gives a name, the command number, the request payload, the payload the fake replies
// with, the call and the bytes expected in its outputs. Not every argument is sent: the 9 given to
// zels_set_cycletime is missing from its payload, which is just the 4-byte 1000.
TEST_F(FieldbusBus, MasterAndTimingRows) {
  // Shared by the two timing reads. Their reply is 4 + 4 + 8 bytes while all three outputs are 64
  // bits wide, so the first two must be widened. The argument goes into the request for command
  // 1030 only; 1018 is sent with no payload.
  const auto times = [](uint16_t (*f)(uint16_t, uint16_t, uint64_t*, uint64_t*, uint64_t*), uint16_t arg) {
    return [f, arg](uint16_t c, Bytes& out) {
      auto a = filled<uint64_t>(), m = filled<uint64_t>(), n = filled<uint64_t>();
      const int rc = f(c, arg, &a, &m, &n);
      out = img(a, m, n);
      return rc;
    };
  };
  check({
      {"set master para", 220, cat({1, 2}, cat(le(uint16_t{0x1234}), {3})), {},
       no_out([](uint16_t c) { return zels_set_master_para(c, 1, 2, 0x1234, 3); }), {}, 0, false},
      {"get master para", 221, {1, 0}, cat({0xEE, 7}, cat(le(uint16_t{0x4321}), {9})),
       [](uint16_t c, Bytes& out) {
         // The reply EE 07 21 43 09 has one byte that reaches no output, then 7, the little-endian
         // word 0x4321 and 9. These fields are 1, 2 and 1 bytes wide and are widened to 16, 64 and
         // 16 bits.
         auto a = filled<int16_t>(), d = filled<int16_t>();
         auto b = filled<uint64_t>();
         const int rc = zels_get_master_para(c, 1, &a, &b, &d);
         out = img(a, b, d);
         return rc;
       },
       le(int16_t{7}, uint64_t{0x4321}, int16_t{9})},
      {"set cycle time", 1005, le(uint32_t{1000}), {},
       no_out([](uint16_t c) { return zels_set_cycletime(c, 9, 1000); }), {}, 0, false},
      {"get cycle time", 1006, {}, le(uint32_t{500}),
       one_out<uint32_t>([](uint16_t c, uint32_t* v) { return zels_get_cycletime(c, 9, v); }), le(uint32_t{500})},
      {"set command cycle", 1051, le(uint32_t{4}), {},
       no_out([](uint16_t c) { return zels_set_cmdcycletime(c, 0, 4); }), {}, 0, false},
      {"get command cycle", 1052, {}, le(uint32_t{4}),
       one_out<uint32_t>([](uint16_t c, uint32_t* v) { return zels_get_cmdcycletime(c, 0, v); }), le(uint32_t{4})},
      {"consume time", 1018, {}, le(uint32_t{120}, uint32_t{340}, uint64_t{1ull << 40}),
       times(zels_get_consume_time_fieldbus, 0), le(uint64_t{120}, uint64_t{340}, uint64_t{1ull << 40})},
      {"per line time", 1030, le(uint16_t{3}), le(uint32_t{1}, uint32_t{2}, uint64_t{3}),
       times(zels_get_perline_time, 3), le(uint64_t{1}, uint64_t{2}, uint64_t{3})},
      {"clear consume time", 1016, {}, {}, no_out([](uint16_t c) { return zels_clear_consume_time_fieldbus(c); }), {},
       0, false},
      {"get work mode", 1019, {}, le(uint16_t{2}),
       one_out<uint16_t>([](uint16_t c, uint16_t* v) { return zels_get_controller_workmode(c, v); }),
       le(uint16_t{2})},
      {"set work mode", 1020, le(uint16_t{2}), {},
       no_out([](uint16_t c) { return zels_set_controller_workmode(c, 2); }), {}, 0, false},
      {"stop etc", 1008, {}, le(uint16_t{1}),
       one_out<uint16_t>([](uint16_t c, uint16_t* v) { return zels_stop_etc(c, v); }), le(uint16_t{1})},
      {"output retain", 2, setting(500, 0, {1, 0, 0, 0}), {},
       no_out([](uint16_t c) { return zels_set_slave_output_retain(c, 1); }), {}, 0, false},
      {"dcm mode", 2, setting(511, 0, {2, 0, 0, 0}), {}, no_out([](uint16_t c) { return zels_set_dcm_mode(c, 2); }),
       {}, 0, false},
      {"data offset", 2, setting(512, 0, le(int32_t{-250})), {},
       no_out([](uint16_t c) { return zels_set_data_offset_time(c, -250); }), {}, 0, false},
      {"check times", 2, setting(5000, 3, le(uint32_t{9})), {},
       no_out([](uint16_t c) { return zels_set_error_checktimes(c, 3, 9); }), {}, 0, false},
      {"read data offset", 1, le(uint16_t{512}, uint16_t{0}), le(int32_t{-250}),
       one_out<uint32_t>([](uint16_t c, uint32_t* v) { return zels_get_data_offset_time(c, v); }),
       le(int32_t{-250})},
      {"el stop mode", 1084, le(uint32_t{2}, uint32_t{1}, 0.5, int32_t{-7}), {},
       no_out([](uint16_t c) { return zels_set_etc_el_stop_mode(c, 2, 1, -7, 0.5); }), {}, 0, false},
  });
}

// A manager parameter is kept as two settings under the same index: id 65 holds the 32-bit value,
// id 66 the byte. The value is written first and a refusal stops there, but the getter reads the
// two independently, so one can fail without the other.
TEST_F(FieldbusBus, ManagerParameterIsTwoSettings) {
  EXPECT_EQ(zels_set_manager_para(kConn, 7, 0xABCDEF, 5), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(2, setting(65, 7, le(uint32_t{0xABCDEF}))),
                                           packet(2, setting(66, 7, {5, 0, 0, 0}))}));
  clear();
  fake.on_reply(2, 17);
  EXPECT_EQ(zels_set_manager_para(kConn, 7, 1, 5), 17);
  EXPECT_EQ(fake.commands(), std::vector<uint16_t>{2});  // the byte waits for the value
  // The fake still refuses writes with 17, so the 2 shows that a byte value above 255 is rejected
  // ahead of the first write.
  EXPECT_EQ(zels_set_manager_para(kConn, 7, 1, 256), 2);

  // The getters always answer 0; a failed read shows as the all-ones values.
  fake.on(1, [](const Request& r) {
    // The read request starts with the little-endian setting id: 41 00 gives 65, which succeeds;
    // id 66 is refused, so both outcomes occur within one call.
    const uint16_t id = static_cast<uint16_t>(r.payload()[0] | r.payload()[1] << 8);
    return id == 65 ? reply_ok(r, le(uint32_t{0x12345})) : reply(r, 17);
  });
  uint64_t value = 0;
  int16_t byte = 0;
  EXPECT_EQ(zels_get_manager_para(kConn, 7, &value, &byte), 0);
  EXPECT_EQ(value, 0x12345u);
  EXPECT_EQ(byte, 255);
  fake.on_reply(1, 17);
  uint16_t u = 0;
  EXPECT_EQ(zels_get_slave_output_retain(kConn, &u), 0);
  EXPECT_EQ(u, 255);
  EXPECT_EQ(zels_get_dcm_mode(kConn, &u), 0);
  EXPECT_EQ(u, 255);
  EXPECT_EQ(zels_get_error_checktimes(kConn, 1, &value), 0);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  uint32_t offset = 0;
  // Unlike the getters above, this one returns the refusal code, and it still stores all ones.
  // 0xFFFFFFFF is also the bit pattern of an offset of -1, so only the return code tells the two
  // apart.
  EXPECT_EQ(zels_get_data_offset_time(kConn, &offset), 17);
  EXPECT_EQ(offset, 0xFFFFFFFFu);
  fake.on_reply(1, 0, le(int32_t{-250}));
  EXPECT_EQ(zels_get_data_offset_time(kConn, &offset), 0);
  EXPECT_EQ(static_cast<int32_t>(offset), -250);
  EXPECT_EQ(zels_get_data_offset_time(kConn, nullptr), 2);
  EXPECT_EQ(zels_set_data_offset_time(300, 1), 9);
  EXPECT_EQ(zels_get_data_offset_time(300, &offset), 9);
  EXPECT_EQ(zels_set_slave_output_retain(kConn, 256), 2);
  EXPECT_EQ(zels_set_dcm_mode(kConn, 256), 2);
}

// For the axis queries, 255 in place of an axis number asks for all axes, and the reply then has
// one entry per axis; the expected lists have four, for the fixture's 4 axes.
TEST_F(FieldbusBus, SlaveStateRegisterAndAxisRows) {
  check({
      {"set slave state", 1090, le(uint16_t{3}, uint16_t{8}), {},
       no_out([](uint16_t c) { return zels_set_slave_state(c, 3, 8); }), {}, 0, false},
      {"get slave state", 1091, le(uint16_t{3}), le(uint16_t{8}),
       one_out<uint16_t>([](uint16_t c, uint16_t* v) { return zels_get_slave_state(c, 3, v); }), le(uint16_t{8})},
      {"read register", 1096, le(uint16_t{1001}, uint16_t{0x130}, uint16_t{3}), {1, 2, 3},
       [](uint16_t c, Bytes& out) {
         // Four bytes for a read of three: the last must keep kFill, which shows that the call
         // does not write past the requested length.
         Bytes data(4, kFill);
         const int rc = zels_ecat_read_slave_register(c, 1001, 0x130, 3, data.data());
         out = data;
         return rc;
       },
       {1, 2, 3, kFill}},
      {"write register: odd length padded", 1097, le(uint16_t{1001}, uint16_t{0x120}, uint16_t{3}, uint16_t{0x0201},
                                                    uint16_t{0x0003}),
       {},
       no_out([](uint16_t c) {
         // Three bytes go out as the words 0x0201 and 0x0003, while the length field stays 3, so
         // the padding byte can be told from data.
         const uint8_t data[] = {1, 2, 3};
         return zels_ecat_write_slave_register(c, 1001, 0x120, 3, data);
       }),
       {}, 0, false},
      {"axis type", 1009, le(uint16_t{2}), le(uint16_t{5}),
       one_out<uint16_t>([](uint16_t c, uint16_t* v) { return zels_get_axis_type(c, 2, v); }), le(uint16_t{5})},
      {"all axis types", 1009, le(uint16_t{255}), le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}),
       [](uint16_t c, Bytes& out) {
         uint16_t v[5] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
         const int rc = zels_get_axis_type(c, 255, v);
         out = img(v);
         return rc;
       },
       le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{0xEEEE})},
      {"all state machines", 1007, le(uint16_t{255}), le(uint16_t{8}, uint16_t{8}, uint16_t{4}, uint16_t{2}),
       [](uint16_t c, Bytes& out) {
         uint16_t v[4] = {};
         const int rc = zels_get_axis_state_machine(c, 255, v);
         out = img(v);
         return rc;
       },
       le(uint16_t{8}, uint16_t{8}, uint16_t{4}, uint16_t{2})},
      {"node address", 1022, le(uint16_t{1}), le(uint16_t{0}, uint16_t{1002}),
       [](uint16_t c, Bytes& out) {
         auto p = filled<int16_t>(), n = filled<int16_t>();
         const int rc = zels_get_axis_node_address(c, 1, &p, &n);
         out = img(p, n);
         return rc;
       },
       le(int16_t{0}, int16_t{1002})},
      {"all node addresses", 1022, le(uint16_t{255}),
       le(uint16_t{0}, uint16_t{0}, uint16_t{1}, uint16_t{1}, uint16_t{1001}, uint16_t{1002}, uint16_t{1003},
          uint16_t{1004}),
       [](uint16_t c, Bytes& out) {
         // The reply lists first the four values for p, then the four for n: 0, 0, 1, 1 and 1001
         // to 1004. They are not interleaved by axis, so the axis count decides where the second
         // list begins.
         int16_t p[4] = {}, n[4] = {};
         const int rc = zels_get_axis_node_address(c, 255, p, n);
         out = img(p, n);
         return rc;
       },
       le(int16_t{0}, int16_t{0}, int16_t{1}, int16_t{1}, int16_t{1001}, int16_t{1002}, int16_t{1003},
          int16_t{1004})},
      {"sync move", 113, cat({2}, cat(cat({1, 3}, le(1.5f)), cat({3, 0x34}, le(-2.0f)))), {},
       no_out([](uint16_t c) {
         // Each axis becomes six bytes: axis, mode, then the position as a float, although the
         // call takes positions before modes. The mode is cut to its low byte, so 0x1234 is sent
         // as 0x34.
         const uint16_t axes[] = {1, 3};
         const double pos[] = {1.5, -2.0};
         const uint16_t modes[] = {3, 0x1234};
         return zels_syn_move_unit(c, 2, axes, pos, modes);
       }),
       {}, 0, false},
      {"set axis io out", 1024, le(uint32_t{2}, uint32_t{0x80000001}), {},
       no_out([](uint16_t c) { return zels_set_axis_io_out(c, 2, 0x80000001u); }), {}, 0, false},
  });
  // The IO words are values, not codes: a failed read gives 0.
  fake.on_reply(1023, 0, le(uint32_t{0x81}));
  clear();
  EXPECT_EQ(zels_get_axis_io_out(kConn, 2), 0x81u);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(1023, le(uint16_t{2}))});
  fake.on_reply(1023, 17);
  EXPECT_EQ(zels_get_axis_io_out(kConn, 2), 0u);
  // Three of the four bytes needed: a short reply gives 0 like a refusal, and so does the empty
  // one after it.
  fake.on_reply(1025, 0, {1, 2, 3});
  EXPECT_EQ(zels_get_axis_io_in(kConn, 0), 0u);
  fake.on_reply(1025, 0);
  EXPECT_EQ(zels_get_axis_io_in(kConn, 0), 0u);
  fake.on_reply(1025, 0, le(uint32_t{0x55}));
  EXPECT_EQ(zels_get_axis_io_in(kConn, 0), 0x55u);
  EXPECT_EQ(zels_get_axis_io_in(300, 0), 9u);
  EXPECT_EQ(zels_get_axis_io_out(300, 0), 9u);
  EXPECT_EQ(zels_axis_io_status(kConn, 0), 24);
}

// A list for all axes is taken only when it is complete: a short one gives 503, one over 64 words
// gives 100, and the caller's array keeps its old contents after a short one.
TEST_F(FieldbusBus, AllAxesListsNeedEveryAxis) {
  uint16_t v[64];
  std::fill(std::begin(v), std::end(v), uint16_t{0xEEEE});
  fake.on_reply(1009, 0, le(uint16_t{1}, uint16_t{2}, uint16_t{3}));  // 3 of 4 axes
  EXPECT_EQ(zels_get_axis_type(kConn, 255, v), 503);
  EXPECT_EQ(v[0], 0xEEEE);
  fake.on_reply(1009, 0, Bytes(130, 1));  // more than 64 words
  EXPECT_EQ(zels_get_axis_type(kConn, 255, v), 100);
  int16_t p[4] = {7, 7, 7, 7}, n[4] = {7, 7, 7, 7};
  // Four axes need 4 + 4 = 8 words, or 16 bytes. One axis needs two words, so the 2-byte reply
  // below is short as well.
  fake.on_reply(1022, 0, Bytes(14, 1));  // 7 of 8 words
  EXPECT_EQ(zels_get_axis_node_address(kConn, 255, p, n), 503);
  fake.on_reply(1022, 0, Bytes(2, 1));
  EXPECT_EQ(zels_get_axis_node_address(kConn, 0, p, n), 503);
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(n[0], 7);
  clear();
  EXPECT_EQ(zels_get_axis_type(kConn, 0, nullptr), 9);
  EXPECT_EQ(zels_get_axis_state_machine(300, 0, v), 9);
  EXPECT_EQ(zels_get_axis_node_address(kConn, 0, nullptr, n), 2);
  EXPECT_EQ(zels_get_axis_node_address(300, 0, p, n), 9);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(FieldbusBus, SyncMoveRefusesBadAxisListsBeforeSending) {
  uint16_t axes[34];
  double pos[34] = {};
  uint16_t modes[34] = {};
  for (uint16_t i = 0; i < 34; ++i) axes[i] = i;
  // Raised so that axes 0 to 33 are all in range, and they are distinct too; the 34 entries are
  // then refused for their number alone.
  card().axis_count = 64;
  EXPECT_EQ(zels_syn_move_unit(kConn, 34, axes, pos, modes), 2);  // 33 fill the packet
  card().axis_count = 4;
  const uint16_t beyond[] = {4, 4};  // at axis_count: refused before the duplicate check
  EXPECT_EQ(zels_syn_move_unit(kConn, 2, beyond, pos, modes), 2);
  // The repeated axis is not next to its twin, so comparing neighbours alone would miss it.
  const uint16_t twice[] = {1, 2, 1};
  EXPECT_EQ(zels_syn_move_unit(kConn, 3, twice, pos, modes), 2);
  // Positions are sent as float, whose largest value is about 3.4e38; 1e300 would not fit, so the
  // call must refuse it.
  const double huge[] = {1e300};
  EXPECT_EQ(zels_syn_move_unit(kConn, 1, axes, huge, modes), 2);
  EXPECT_EQ(zels_syn_move_unit(kConn, 1, axes, nullptr, modes), 2);
  EXPECT_EQ(zels_syn_move_unit(300, 1, axes, pos, modes), 9);
  EXPECT_TRUE(fake.requests().empty());
  card().axis_count = 64;
  EXPECT_EQ(zels_syn_move_unit(kConn, 33, axes, pos, modes), 0);
  // Six bytes of length, command and handle, one count byte and 6 for each of 33 axes: 205 bytes.
  // One more axis would make 211.
  EXPECT_EQ(only_packet().size(), 6u + 1u + 6u * 33u);
}

// Reads are limited to 1000 bytes and writes to 500. The buffer has 1001, which leaves one byte to
// watch after the longest read.
TEST_F(FieldbusBus, RegistersAreBounded) {
  std::vector<uint8_t> data(1001, 0);
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, 1, 0, 1001, data.data()), 2);
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, 1, 0, 4, nullptr), 2);
  EXPECT_EQ(zels_ecat_write_slave_register(kConn, 1, 0, 501, data.data()), 2);
  EXPECT_EQ(zels_ecat_write_slave_register(kConn, 1, 0, 4, nullptr), 2);
  EXPECT_EQ(zels_ecat_read_slave_register(300, 1, 0, 4, data.data()), 9);
  EXPECT_EQ(zels_ecat_write_slave_register(300, 1, 0, 4, data.data()), 9);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(zels_ecat_write_slave_register(kConn, 1, 0, 500, data.data()), 0);
  EXPECT_EQ(only_packet().size(), 6u + 6u + 500u);
  // Reads: up to 1000 bytes come back; more is 100, fewer than asked 503.
  fake.on_reply(1096, 0, Bytes(1000, 4));
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, 1, 0, 1000, data.data()), 0);
  EXPECT_EQ(data[999], 4);
  EXPECT_EQ(data[1000], 0);
  // The limit of 1000 applies whatever length was requested: only 2 bytes are asked for, but a
  // reply of 1002 still gives 100 and not a cut copy.
  fake.on_reply(1096, 0, Bytes(1002, 5));
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, 1, 0, 2, data.data()), 100);
  fake.on_reply(1096, 0, Bytes(3, 6));
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, 1, 0, 4, data.data()), 503);
  // The 4 is from the 1000-byte read, so neither the 5s of the oversized reply nor the 6s of the
  // short one reached the buffer.
  EXPECT_EQ(data[0], 4);
}

// Bit and port calls share commands 222 to 224; bit 7 of the first byte marks a whole port, so
// port 3 is sent as 0x83 and port 0 as 0x80. A bit call keeps 16 bits of the value (0x10001
// becomes 1), a port call 32.
TEST_F(FieldbusBus, RemoteIoRows) {
  // The 16-bit replies to commands 226 and 227 are read as unsigned: FFF0 arrives in the 64-bit
  // output as 65520, not as -16.
  check({
      {"write bit: value cut to 16 bits", 222, cat({3}, le(uint16_t{1002}, uint16_t{5}, uint32_t{0x0001})), {},
       no_out([](uint16_t c) { return zels_write_outbit(c, 3, 1002, 5, 0x10001u); }), {}, 0, false},
      {"read out bit", 223, cat({3}, le(uint16_t{1002}, uint16_t{5})), le(uint32_t{0x10001}),
       one_out<int16_t>([](uint16_t c, int16_t* v) { return zels_read_outbit(c, 3, 1002, 5, v); }), le(int16_t{1})},
      {"read in bit", 224, cat({3}, le(uint16_t{1002}, uint16_t{6})), le(uint32_t{1}),
       one_out<int16_t>([](uint16_t c, int16_t* v) { return zels_read_inbit(c, 3, 1002, 6, v); }), le(int16_t{1})},
      {"write port", 222, cat({0x83}, le(uint16_t{1002}, uint16_t{1}, uint32_t{0xF00F0001})), {},
       no_out([](uint16_t c) { return zels_write_outport(c, 3, 1002, 1, 0xF00F0001u); }), {}, 0, false},
      {"read out port", 223, cat({0x83}, le(uint16_t{1002}, uint16_t{1})), le(uint32_t{0xF00F0001}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_read_outport(c, 3, 1002, 1, v); }),
       le(uint64_t{0xF00F0001})},
      {"read in port", 224, cat({0x80}, le(uint16_t{7}, uint16_t{0})), le(uint32_t{0x8000}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_read_inport(c, 0, 7, 0, v); }),
       le(uint64_t{0x8000})},
      {"set da", 225, cat(cat({1}, le(uint16_t{9})), cat({2}, le(int32_t{-3000}))), {},
       no_out([](uint16_t c) { return zels_set_da_output(c, 1, 9, 2, -3000); }), {}, 0, false},
      {"get da", 226, cat({1}, cat(le(uint16_t{9}), {2})), le(uint16_t{0xFFF0}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_da_output(c, 1, 9, 2, v); }),
       le(uint64_t{0xFFF0})},
      {"get ad", 227, cat({1}, cat(le(uint16_t{9}), {3})), le(uint16_t{1234}),
       one_out<uint64_t>([](uint16_t c, uint64_t* v) { return zels_get_ad_input(c, 1, 9, 3, v); }),
       le(uint64_t{1234})},
  });
  // Port 128 would carry the whole-port flag: every remote IO call refuses it.
  int16_t bit = 0;
  uint64_t wide = 0;
  clear();
  EXPECT_EQ(zels_write_outbit(kConn, 128, 1, 0, 1), 2);
  EXPECT_EQ(zels_read_outbit(kConn, 128, 1, 0, &bit), 2);
  EXPECT_EQ(zels_read_inbit(kConn, 200, 1, 0, &bit), 2);
  EXPECT_EQ(zels_write_outport(kConn, 128, 1, 0, 1), 2);
  EXPECT_EQ(zels_read_outport(kConn, 128, 1, 0, &wide), 2);
  EXPECT_EQ(zels_read_inport(kConn, 255, 1, 0, &wide), 2);
  EXPECT_EQ(zels_set_da_output(kConn, 128, 1, 0, 1), 2);
  // Here the port is fine and 256 is the bad argument: it goes out as a single byte and would
  // become 0.
  EXPECT_EQ(zels_get_da_output(kConn, 0, 1, 256, &wide), 2);
  EXPECT_EQ(zels_get_ad_input(kConn, 128, 1, 0, &wide), 2);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(zels_write_outbit(kConn, 127, 1, 0, 1), 0);
}

// Wide numbers go out low word first: -2 is sent as FFFE FFFF and 0x12345678 as 5678 1234.
// Parameter reads bring back 32 bits and extend the sign, so FFFFFFF7 becomes -9 in the int64_t.
TEST_F(FieldbusBus, DriveParameterLogAndPdoExtraRows) {
  // The PDO extra calls count in 16-bit words: with count 1 the value 0x12345678 is cut to 0x5678,
  // with count 2 the value 0x912345678 is cut to 0x12345678.
  check({
      {"write parameter", 1044,
       le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{0xFFFE}, uint16_t{0xFFFF}, uint16_t{0}, uint16_t{0},
          uint16_t{0}, uint16_t{0}, uint16_t{0}),
       {}, no_out([](uint16_t c) { return zels_write_parameter(c, 1, 2, 3, -2); }), {}, 0, false},
      {"read parameter: sign-extended", 1045, le(uint16_t{1}, uint16_t{2}, uint16_t{3}), le(int32_t{-9}),
       one_out<int64_t>([](uint16_t c, int64_t* v) { return zels_read_parameter(c, 1, 2, 3, v); }), le(int64_t{-9})},
      {"read attributes", 1046, le(uint16_t{4}, uint16_t{5}, uint16_t{6}), le(int32_t{0x7FFF}),
       one_out<int64_t>([](uint16_t c, int64_t* v) { return zels_read_parameter_attributes(c, 4, 5, 6, v); }),
       le(int64_t{0x7FFF})},
      {"eeprom", 1047, le(uint16_t{0x55}, uint16_t{0}), {},
       no_out([](uint16_t c) { return zels_write_slave_eeprom(c, 0x55); }), {}, 0, false},
      {"auto log", 1048,
       le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{0x5678}, uint16_t{0x1234}), {},
       no_out([](uint16_t c) { return zels_config_atuo_log(c, 1, 2, 3, 4, 5, 0x12345678); }), {}, 0, false},
      {"start log", 1049, le(uint16_t{7}, uint16_t{8}, uint16_t{9}), {},
       no_out([](uint16_t c) { return zels_start_log(c, 7, 8, 9); }), {}, 0, false},
      {"get log", 1050, le(uint16_t{1}, uint16_t{2}, uint16_t{0}), run(32),
       [](uint16_t c, Bytes& out) {
         // A log block is 32 bytes and the call takes no length, so the caller must supply at
         // least that much; the 33rd byte must keep kFill.
         Bytes data(33, kFill);
         const int rc = zels_get_log(c, 1, 2, data.data());
         out = data;
         return rc;
       },
       cat(run(32), {kFill})},
      {"log state", 1053, {4}, le(uint32_t{0xC0FFEE}),
       one_out<uint32_t>([](uint16_t c, uint32_t* v) { return zels_get_log_state(c, 4, v); }),
       le(uint32_t{0xC0FFEE})},
      {"rx extra of one", 1034, cat({1}, le(uint32_t{0x2000}, uint16_t{1}, uint16_t{0x5678})), {},
       no_out([](uint16_t c) { return zels_write_rxpdo_extra(c, 1, 0x2000, 1, 0x12345678u); }), {}, 0, false},
      {"rx extra of two", 1034, cat({1}, le(uint32_t{0x2000}, uint16_t{2}, uint32_t{0x12345678})), {},
       no_out([](uint16_t c) { return zels_write_rxpdo_extra(c, 1, 0x2000, 2, 0x912345678ull); }), {}, 0, false},
      {"read rx extra", 1035, cat({1}, le(uint32_t{0x2000}, uint16_t{2})), {1, 2, 3, 4},
       [](uint16_t c, Bytes& out) {
         Bytes data(5, kFill);
         const int rc = zels_read_rxpdo_extra(c, 1, 0x2000, 2, data.data());
         out = data;
         return rc;
       },
       {1, 2, 3, 4, kFill}},
      {"read tx extra", 1036, cat({0}, le(uint32_t{7}, uint16_t{1})), {9, 8},
       [](uint16_t c, Bytes& out) {
         Bytes data(3, kFill);
         const int rc = zels_read_txpdo_extra(c, 0, 7, 1, data.data());
         out = data;
         return rc;
       },
       {9, 8, kFill}},
  });
  EXPECT_EQ(zels_get_log(kConn, 1, 2, nullptr), 2);
  EXPECT_EQ(zels_get_log_state(kConn, 256, nullptr), 2);
  // The argument after the connection is sent as one byte, so 256 is refused rather than cut to 0.
  EXPECT_EQ(zels_write_rxpdo_extra(kConn, 256, 0, 1, 0), 2);
  EXPECT_EQ(zels_read_txpdo_extra(kConn, 256, 0, 1, nullptr), 2);
  fake.on_reply(1035, 0, {1, 2});
  EXPECT_EQ(zels_read_rxpdo_extra(kConn, 0, 0, 1, nullptr), 0);  // no output: the read still counts
}

// Runs the combined call, keeps its packets, then makes the three single calls and compares, so
// both the order and the contents of the requests must agree.
TEST_F(FieldbusBus, HomeProfileGoesThroughTheHomingCalls) {
  card().axis_count = 4;
  card().local_axis_count = 4;
  clear();
  EXPECT_EQ(zels_set_home_profile(kConn, 1, 17, 20.0, 5.0, 0.1, 0.2, 3.5), 0);
  const std::vector<Bytes> sent = packets();
  clear();
  EXPECT_EQ(pax_set_homemode(kConn, 1, 0, 0.0, 17, 0), 0);
  // Two values change places: the combined call takes 20.0 before 5.0, this one 5.0 before 20.0.
  EXPECT_EQ(pax_set_home_profile_unit(kConn, 1, 5.0, 20.0, 0.1, 0.2), 0);
  EXPECT_EQ(pax_set_home_position_unit(kConn, 1, 1, 3.5), 0);
  EXPECT_EQ(sent, packets());
  // The first failure ends the sequence.
  fake.on_default([](const Request& r) { return reply(r, 31); });
  clear();
  EXPECT_EQ(zels_set_home_profile(kConn, 1, 17, 20.0, 5.0, 0.1, 0.2, 3.5), 31);
  EXPECT_EQ(zels_home_move(300, 0), pax_home_move(300, 0));
  uint16_t mode = 9;
  double d = 9;
  // All five double outputs share d, so a write to any of them would spoil the 9.0 checked below;
  // a failed read must leave the outputs alone.
  EXPECT_NE(zels_get_home_profile(kConn, 1, &mode, &d, &d, &d, &d, &d), 0);
  EXPECT_EQ(mode, 9);
  EXPECT_EQ(d, 9.0);
}

TEST_F(FieldbusBus, TraceLines) {
  // The three reads need scripted replies because their trace lines print values from the reply,
  // such as 120, 340 and 77.
  fake.on_reply(1018, 0, le(uint32_t{120}, uint32_t{340}, uint64_t{77}));
  fake.on_reply(1052, 0, le(uint32_t{4}));
  fake.on_reply(1091, 0, le(uint16_t{8}));
  uint64_t a = 0, m = 0, n = 0;
  uint32_t ratio = 0;
  uint16_t state = 0;
  // Four bytes are enough for the 501-byte write below only because that length is refused before
  // the data is used.
  uint8_t data[4] = {};
  // Refused calls are traced as well: the 501-byte write logs return:2 and connection 300 logs
  // return:9. The first line begins with rvzel_ although the zels_ name is called. The row with
  // nullptr is for a call that writes no trace line.
  expect_trace_lines({
      {"consume", "rvzel_get_consume_time_fieldbus:ConnectNo:7,PortNum:1,Average_time:120, Max_time:340;Cycles:77 ",
       [&] { zels_get_consume_time_fieldbus(kConn, 1, &a, &m, &n); }},
      {"cmd cycle", "zels_get_cmdcycletime:ConnectNo:7,CycleRatio:4", [&] { zels_get_cmdcycletime(kConn, 0, &ratio); }},
      {"offset", "zels_set_data_offset_time:ConnectNo:7,offset_us:-3,return:0",
       [] { zels_set_data_offset_time(kConn, -3); }},
      {"check times", "zels_set_error_checktimes:ConnectNo:7,channel:1,enable:2,return:0",
       [] { zels_set_error_checktimes(kConn, 1, 2); }},
      {"el stop", "zels_set_etc_el_stop_mode:ConnectNo:7,axis:1,el_control_mode:2,diff_pos:0.250000,return:0",
       [] { zels_set_etc_el_stop_mode(kConn, 1, 2, 0, 0.25); }},
      {"slave state", "zels_set_slave_state:ConnectNo:7,SlaveId:3,SlaveState:8,return:0",
       [] { zels_set_slave_state(kConn, 3, 8); }},
      {"get slave state", "zels_get_slave_state:ConnectNo:7,SlaveId:3,SlaveState:8,return:0",
       [&] { zels_get_slave_state(kConn, 3, &state); }},
      {"register", "zel_ecat_write_slave_register:CardNo:7,wSlaveAddress:1,wRegisterOffset:2,wLen:501,return:2",
       [&] { zels_ecat_write_slave_register(kConn, 1, 2, 501, data); }},
      {"register read", "zel_ecat_read_slave_register:CardNo:300,wSlaveAddress:1,wRegisterOffset:2,wLen:4,return:9",
       [&] { zels_ecat_read_slave_register(300, 1, 2, 4, data); }},
      {"untraced", nullptr, [] { zels_set_cycletime(kConn, 0, 1); }},
  });
}

}  // namespace
}  // namespace paxtest
