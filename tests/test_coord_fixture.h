// Shared fixture of the coordinated-motion tests: the motion fixture's four-axis card with
// eight coordinate systems, position reads answered with a scripted position per axis, the
// host FIFO and known positions of the connection cleared before each case, and builders
// for the list packets and FIFO records.
#ifndef PAX_TESTS_TEST_COORD_FIXTURE_H
#define PAX_TESTS_TEST_COORD_FIXTURE_H

#include <array>
#include <vector>

#include "api/coord.h"
#include "pax/pax_coord.h"
#include "test_motion_fixture.h"

namespace paxtest {

inline constexpr uint16_t kCoords = 8;

// A position read of one axis (command 11, the integer form of older controllers).
inline Bytes pos_read(uint8_t axis) { return packet(11, {axis}); }
inline Bytes crd_packet(uint16_t command, uint8_t crd) { return packet(command, {crd}); }

// A FIFO line record as the controller receives it.
inline Bytes line_record(uint8_t crd, const std::vector<uint8_t>& axes, const std::vector<float>& pos,
                         bool relative) {
  Bytes r(34, 0);
  r[0] = 1;
  r[1] = crd;
  r[2] = static_cast<uint8_t>(axes.size());
  for (size_t i = 0; i < axes.size(); ++i) {
    r[3 + i] = axes[i];
    std::memcpy(r.data() + 9 + 4 * i, &pos[i], 4);
  }
  r[33] = relative ? 1 : 0;
  return r;
}

class CoordTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    coord_card();
    answer_positions({0, 0, 0, 0});
  }
  void TearDown() override {
    pax::conti_forget_connection(kConn);
    MotionTest::TearDown();
  }

  static void coord_card() {
    base_card();
    card().coord_count = kCoords;
    pax::conti_forget_connection(kConn);
  }
  // Position reads of axis i answer positions[i] (in thousandths on the wire).
  void answer_positions(std::array<double, kAxes> positions) {
    fake.on(11, [positions](const Request& q) {
      const uint8_t axis = q.payload().empty() ? 0 : q.payload()[0];
      const double p = axis < kAxes ? positions[axis] : 0.0;
      return reply_ok(q, le(static_cast<int64_t>(p * 1000)));
    });
  }
  static double last_pos(uint16_t crd, uint16_t axis) { return card().conti_last_pos[crd][axis]; }
  static bool known(uint16_t crd, uint16_t axis, double& pos) {
    return pax::conti_known_position(kConn, crd, axis, pos);
  }

  // Rows as in the motion fixture, with the coordinate card and an empty FIFO per row.
  void run_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      coord_card();
      fake.on_reply(3, 0, {1});
      if (row.setup) row.setup();
      for (const Reply& r : row.replies) {
        fake.once(r.command, [r](const Request& q) { return reply(q, r.result, r.payload); });
      }
      clear();
      EXPECT_EQ(row.call(), row.rc);
      EXPECT_EQ(packets(), row.packets);
      if (row.check) row.check();
      for (const Reply& r : row.replies) fake.on(r.command, FakeController::Handler{});
      answer_positions({0, 0, 0, 0});
    }
  }
};

}  // namespace paxtest

#endif
