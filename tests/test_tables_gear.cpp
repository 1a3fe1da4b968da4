// Gears, the master-follow setting and the integer path gear packet through the fake
// controller: golden request packets, guards, and every gear reader against an exact, a short
// and an empty reply.
#include <string>

#include "pax/pax_coord.h"
#include "pax/pax_tables.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

using Gear = MotionTest;

TEST_F(Gear, RequestPackets) {
  // A row holds the call, the canned replies as command, result and data, the packets expected,
  // the return value and an optional final check. Arguments mostly differ from each other because
  // the wire order is not the argument order: gear in takes 2, 1, 3, 4 but sends 4, 1, 2 and puts
  // the 3 after the first double. Rows with no expected packets must be refused before anything is
  // sent.
  run({
      {"gear in", nullptr, [] { return pax_gear_in(kConn, 2, 1, 3, 4, 1.5, 2.5, 3.5, 4.5, 5.5); }, {},
       {packet(541, le(uint8_t{4}, uint8_t{1}, uint8_t{2}, 1.5, uint8_t{3}, 2.5, 3.5, 4.5, 5.5))}, 0, nullptr},
      {"scale", nullptr, [] { return pax_gear_update_scale(kConn, 1, 1, 2, 3, 4, 5); }, {},
       {packet(543, le(uint8_t{1}, 1.0, 2.0, 3.0, 4.0, 5.0))}, 0, nullptr},
      {"gear in pos", nullptr,
       [] { return pax_gear_in_pos(kConn, 3, 5, 6, 7, nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 0x1122334455667788ull); },
       {},
       {packet(544, le(uint8_t{7}, uint8_t{5}, uint8_t{3}, uint8_t{6}, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0,
                       uint64_t{0x1122334455667788ull}))},
       0, nullptr},
      {"gear out", nullptr, [] { return pax_gear_out(kConn, 1); }, {}, {packet(548, {1})}, 0, nullptr},
      // The readers name the axis in one byte.
      {"gear in read", nullptr,
       [] { return pax_gear_in_read(kConn, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       {{542, 0, Bytes(43, 0)}}, {packet(542, {3})}, 0, nullptr},
      {"gear in pos read", nullptr,
       [] {
         // All twelve outputs are null, and the call must still succeed. The canned 75 bytes are
         // three option bytes, eight doubles and one 64-bit value.
         return pax_gear_in_pos_read(kConn, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
       },
       {{545, 0, Bytes(75, 0)}}, {packet(545, {2})}, 0, nullptr},
      {"gear state", nullptr, [] { return pax_gear_in_state(kConn, 1, nullptr); }, {{546, 0, {1}}},
       {packet(546, {1})}, 0, nullptr},
      {"gear aborted state", nullptr, [] { return pax_get_gear_aborted_state(kConn, 3, nullptr); }, {{547, 0, {0}}},
       {packet(547, {3})}, 0, nullptr},
      {"refused", nullptr, [] { return pax_gear_out(kConn, 1); }, {{548, 17, {}}}, {packet(548, {1})}, 17, nullptr},
      // Gears answer 2, not 9, for a connection number above 254.
      {"gear in connection", nullptr, [] { return pax_gear_in(300, 0, 0, 0, 0, 0, 0, 0, 0, 0); }, {}, {}, 2,
       nullptr},
      {"gear out connection", nullptr, [] { return pax_gear_out(300, 0); }, {}, {}, 2, nullptr},
      {"gear state connection", nullptr, [] { return pax_gear_in_state(300, 0, nullptr); }, {}, {}, 2, nullptr},
      {"axis past the card", nullptr, [] { return pax_gear_in(kConn, kAxes, 0, 0, 0, 0, 0, 0, 0, 0); }, {}, {}, 2,
       nullptr},
      {"option above a byte", nullptr, [] { return pax_gear_in(kConn, 0, 256, 0, 0, 0, 0, 0, 0, 0); }, {}, {}, 2,
       nullptr},
      {"pos option above a byte", nullptr,
       [] { return pax_gear_in_pos(kConn, 0, 0, 0, 300, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0); }, {}, {}, 2, nullptr},
      {"path gear packet", nullptr, [] { return RVPAX_ContiGear(kConn, 245, 3, 2, -1234, 1, 5, 77); }, {},
       {gap_packet(245, le(int32_t{77}, uint8_t{3}, uint8_t{2}, int32_t{-1234}, uint32_t{1}, uint8_t{5}))}, 0,
       nullptr},
      {"path gear coordinate system", nullptr, [] { return RVPAX_ContiGear(kConn, 245, 16, 2, 1, 1, 0, 0); }, {},
       {}, 2, nullptr},
  });
}

TEST_F(Gear, PathGearPacketSendsTheHeldSegmentsFirst) {
  // The calls below use coordinate system 1, counted from 0.
  card().coord_count = 2;
  // The last argument of the call, 7, comes first in the packet, ahead of the coordinate system
  // and axis.
  const Bytes gear = gap_packet(245, le(int32_t{7}, uint8_t{1}, uint8_t{2}, int32_t{100}, uint32_t{0}, uint8_t{0}));
  // Nothing held: the packet goes alone.
  clear();
  EXPECT_EQ(RVPAX_ContiGear(kConn, 245, 1, 2, 100, 0, 0, 7), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{gear});
  // Unlike the gear calls, which answer 2, this one reports a bad connection number as 9.
  EXPECT_EQ(RVPAX_ContiGear(300, 245, 1, 2, 100, 0, 0, 7), 9);
  // Held segments go first; a refused batch (which breaks the list) keeps the packet back.
  for (const int batch_rc : {0, 17}) {
    SCOPED_TRACE(batch_rc);
    ASSERT_EQ(pax_conti_fifo_list_enable(kConn, 1, 1), 0);
    // Queues one segment in the list, so that there is something to flush ahead of the path gear
    // packet.
    ASSERT_EQ(pax_conti_gear_unit_fifo(kConn, 1, 2, 0, 5, 2.0), 0);
    // Forgets the traffic of the setup, so the packets counted below come from RVPAX_ContiGear
    // alone.
    clear();
    // Answers the next batch with the round's result: 0 accepts the held segment, 17 refuses it.
    fake.once(279, [batch_rc](const Request& q) { return reply(q, batch_rc); });
    // The batch's refusal becomes the result of the call, so the caller learns that the path gear
    // packet was not sent.
    EXPECT_EQ(RVPAX_ContiGear(kConn, 245, 1, 2, 100, 0, 0, 7), batch_rc);
    const auto sent = packets();
    ASSERT_EQ(sent.size(), batch_rc == 0 ? 2u : 1u);
    uint16_t command = 0;
    // The command follows the two length bytes of the packet; memcpy reads it without assuming
    // alignment.
    std::memcpy(&command, sent[0].data() + 2, 2);
    EXPECT_EQ(command, 279);  // the held segment
    if (batch_rc == 0) {
      EXPECT_EQ(sent[1], gear);
    }
    // Closes the list so that the next round can enable it afresh. The result is not checked, as
    // the list may be broken by then.
    pax_conti_fifo_list_enable(kConn, 1, 0);
  }
}

TEST_F(Gear, FollowProfile) {
  // Start values differ from the expected 1, 1 and 1.0, so an output the getter failed to write
  // would show.
  uint16_t enable = 9, master = 9;
  double ratio = 0;
  // On the wire the master axis comes first, then the following axis and the enable byte. The get
  // request has the same layout with master and enable left 0. A ratio or master axis out of range
  // answers 2, a bad connection number 9.
  run({
      {"set", nullptr, [] { return pax_set_gear_follow_profile(kConn, 2, 1, 0, 1.0); }, {},
       {gap_packet(192, le(uint16_t{0}, uint16_t{2}, uint8_t{1}))}, 0, nullptr},
      // The ratio has no field; anything but 1.0 would be silently lost.
      {"ratio", nullptr, [] { return pax_set_gear_follow_profile(kConn, 2, 1, 0, 2.0); }, {}, {}, 2, nullptr},
      {"master axis", nullptr, [] { return pax_set_gear_follow_profile(kConn, 2, 1, kAxes, 1.0); }, {}, {}, 2,
       nullptr},
      {"connection", nullptr, [] { return pax_set_gear_follow_profile(300, 2, 1, 0, 1.0); }, {}, {}, 9, nullptr},
      {"get", nullptr, [&] { return pax_get_gear_follow_profile(kConn, 3, &enable, &master, &ratio); },
       {{193, 0, le(int16_t{1}, uint16_t{0}, uint8_t{1})}}, {gap_packet(193, le(uint16_t{0}, uint16_t{3}, uint8_t{0}))},
       0,
       [&] {
         EXPECT_EQ(enable, 1);
         EXPECT_EQ(master, 1);
         // The reply carries no ratio either, so the getter has to supply the fixed 1.0 itself.
         EXPECT_EQ(ratio, 1.0);
       }},
  });
}

TEST_F(Gear, ReadersAgainstExactShortAndEmptyReplies) {
  uint16_t o1, o2, o3, state;
  double v[8];
  uint64_t v9;
  // Fills the outputs with values that no reply below contains, so a written output can be told
  // from an untouched one.
  auto reset = [&] {
    o1 = o2 = o3 = state = 77;
    for (double& d : v) d = -7;
    v9 = 77;
  };
  // Holds after a reply that is too short: the reader must leave the caller's variables alone
  // instead of filling some of them. The doubles are sampled at v[0] and v[4], which all of the
  // readers that return five or more doubles would set.
  auto untouched = [&] {
    EXPECT_EQ(o1, 77);
    EXPECT_EQ(o2, 77);
    EXPECT_EQ(o3, 77);
    EXPECT_EQ(state, 77);
    EXPECT_EQ(v[0], -7);
    EXPECT_EQ(v[4], -7);
    EXPECT_EQ(v9, 77u);
  };
  // The replies use different small numbers per field so that swapped outputs are caught. In both
  // gear readers the first byte on the wire, 3, belongs to the last output, o3.
  const std::vector<Reader> readers = {
      {"gear in read", 542, le(uint8_t{3}, uint8_t{1}, 1.5, uint8_t{2}, 2.5, 3.5, 4.5, 5.5), reset,
       [&] { return pax_gear_in_read(kConn, 1, &o1, &o2, &v[0], &v[1], &v[2], &v[3], &v[4], &o3); },
       [&] {
         EXPECT_EQ(o1, 1);
         EXPECT_EQ(o2, 2);
         EXPECT_EQ(o3, 3);
         EXPECT_EQ(v[0], 1.5);
         EXPECT_EQ(v[4], 5.5);
       },
       untouched},
      {"gear in pos read", 545,
       le(uint8_t{3}, uint8_t{1}, uint8_t{2}, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, uint64_t{99}), reset,
       [&] {
         // The 64-bit value ends the packet but is the last output but one here, ahead of o3.
         return pax_gear_in_pos_read(kConn, 1, &o1, &o2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                     &v9, &o3);
       },
       [&] {
         EXPECT_EQ(o1, 1);
         EXPECT_EQ(o2, 2);
         EXPECT_EQ(o3, 3);
         EXPECT_EQ(v[0], 1.0);
         EXPECT_EQ(v[7], 8.0);
         EXPECT_EQ(v9, 99u);
       },
       untouched},
      {"gear state", 546, {5}, reset, [&] { return pax_gear_in_state(kConn, 1, &state); },
       [&] { EXPECT_EQ(state, 5); }, untouched},
      {"aborted state", 547, {6}, reset, [&] { return pax_get_gear_aborted_state(kConn, 1, &state); },
       [&] { EXPECT_EQ(state, 6); }, untouched},
      {"follow profile", 193, le(int16_t{2}, uint16_t{0}, uint8_t{1}), reset,
       [&] { return pax_get_gear_follow_profile(kConn, 1, &o1, &o2, &v[0]); },
       [&] {
         // Enable is the last byte of the reply and the master axis the first field, so 1 and 2
         // come out in reverse wire order.
         EXPECT_EQ(o1, 1);
         EXPECT_EQ(o2, 2);
         EXPECT_EQ(v[0], 1.0);
       },
       untouched},
  };
  check_readers(readers);
}

TEST_F(Gear, FollowTraceLines) {
  uint16_t e = 0, m = 0;
  double r = 0;
  // This reply supplies the master axis 3 and enable 1 that the get line must show; its ratio of
  // 1.000000 has no source in the reply.
  fake.on_reply(193, 0, le(int16_t{3}, uint16_t{0}, uint8_t{1}));
  // The set line shows the arguments as passed, the get line the values read back. The null entry
  // stands for a call that must leave no trace line, as pax_gear_out does.
  expect_trace_lines({
      {"set", "pax_set_gear_follow_profile:ConnectNo:7,axis:1,enable:1,master_axis:0,ratio:1.000000,return:0",
       [] { pax_set_gear_follow_profile(kConn, 1, 1, 0, 1.0); }},
      {"get", "pax_get_gear_follow_profile:ConnectNo:7,axis:1,enable:1,master_axis:3,ratio:1.000000,return:0",
       [&] { pax_get_gear_follow_profile(kConn, 1, &e, &m, &r); }},
      {"gear", nullptr, [] { pax_gear_out(kConn, 1); }},
  });
}

}  // namespace
}  // namespace paxtest
