// Every check of a caller's arguments comes before the first packet: the calls that guard the
// axis state (a done-state read) refuse bad arguments with 2 on an idle and on a moving axis
// alike, with nothing on the wire, in each command form.
#include <limits>

#include "pax/pax_motion.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHuge = 1e300;  // finite, beyond any integer of thousandths and beyond f32

class MotionArgChecks : public MotionTest {};

struct Case {
  const char* name;
  std::function<void()> form;  // card generation
  std::function<int()> call;
};

TEST_F(MotionArgChecks, BadArgumentsAreRefusedBeforeTheAxisStateRead) {
  const auto newer = [] { level(PAX_EXT_CARD_LEVEL, 4097); };
  const auto older = [] {};
  const auto profile_f32 = [] { level(PAX_PROFILE_LEVEL, 0); };
  const Case cases[] = {
      {"reset target, NaN, one-packet form", newer, [] { return pax_reset_target_position_unit(kConn, 1, kNaN); }},
      {"reset target, NaN, thousandths form", older, [] { return pax_reset_target_position_unit(kConn, 1, kNaN); }},
      {"reset target beyond thousandths", older, [] { return pax_reset_target_position_unit(kConn, 1, kHuge); }},
      {"work position, NaN", newer, [] { return pax_set_workpos_unit(kConn, 1, kNaN); }},
      {"work position beyond thousandths", older, [] { return pax_set_workpos_unit(kConn, 1, kHuge); }},
      {"command position beyond thousandths", older, [] { return pax_set_position_unit(kConn, 1, kHuge); }},
      {"older velocity move, dir 256", older, [] { return pax_vmove(kConn, 1, 256); }},
      {"three-packet point move beyond thousandths", older, [] { return pax_pmove_unit(kConn, 1, kHuge, 0); }},
      {"sine point move beyond thousandths", older, [] { return pax_pmove_sin_unit(kConn, 1, kHuge, 0, 10, 100); }},
      {"profile beyond f32", profile_f32, [] { return pax_set_profile_unit(kConn, 1, 0, 1e39, 0.1, 0.1, 0); }},
  };
  for (const Case& c : cases) {
    for (const uint8_t done : {uint8_t{1}, uint8_t{0}}) {
      SCOPED_TRACE(std::string(c.name) + (done ? ", idle axis" : ", moving axis"));
      base_card();
      c.form();
      fake.on_reply(3, 0, {done});
      clear();
      EXPECT_EQ(c.call(), 2);
      EXPECT_TRUE(fake.requests().empty());
    }
  }
}

}  // namespace
}  // namespace paxtest
