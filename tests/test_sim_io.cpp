// Virtual controller IO through the library: bits and ports, inputs set from outside (the
// simulator's API and the SIM_IN variables), pulses, counting inputs, analog and PWM values,
// plain Modbus registers and the register-mapped extension module.
#include "pax/pax_can.h"
#include "pax/pax_io.h"
#include "pax/pax_modbus.h"
#include "pax/pax_motion.h"
#include "pax/pax_vars.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimIo = SimBoard;

TEST_F(SimIo, OutputsReadBackByBitAndPort) {
  ASSERT_TRUE(open());  // 24 inputs, 18 outputs
  EXPECT_EQ(pax_write_outbit(kConn, 3, 1), 0);
  EXPECT_EQ(pax_read_outbit(kConn, 3), 1);
  EXPECT_TRUE(sim_.output(3));
  EXPECT_EQ(pax_write_outbit(kConn, 3, 0), 0);
  EXPECT_EQ(pax_read_outbit(kConn, 3), 0);
  EXPECT_EQ(pax_write_outport(kConn, 0, 0xFFFFFFFFu), 0);
  EXPECT_EQ(pax_read_outport(kConn, 0), 0x3FFFFu);  // only the 18 outputs there are
  EXPECT_EQ(pax_write_outbit(kConn, 18, 1), 2);     // no such output, no module
  uint8_t level = 0;
  EXPECT_EQ(RVPAXReadOutBit(kConn, 18, &level), 2);
}

TEST_F(SimIo, InputsSetFromOutsideReachTheLibrary) {
  ASSERT_TRUE(open());
  EXPECT_EQ(pax_read_inbit(kConn, 5), 0);
  EXPECT_TRUE(sim_.set_input(5, true));
  EXPECT_EQ(pax_read_inbit(kConn, 5), 1);
  EXPECT_EQ(pax_read_inport(kConn, 0), 1u << 5);
  // The same through a variable, as a client of the public API would do it.
  const double on = 1;
  EXPECT_EQ(pax_modify_var_ex(kConn, "sim_in23", &on, 1), 0);
  EXPECT_EQ(pax_read_inbit(kConn, 23), 1);
  double v = 0;
  uint32_t n = 0;
  EXPECT_EQ(pax_read_var_ex(kConn, "SIM_IN5", &v, &n), 0);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(pax_modify_var_ex(kConn, "SIM_IN24", &on, 1), 2);  // past the inputs
  EXPECT_FALSE(sim_.set_input(24, true));
  ASSERT_EQ(pax_write_outbit(kConn, 7, 1), 0);
  EXPECT_EQ(pax_read_var_ex(kConn, "sim_out7", &v, &n), 0);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(pax_modify_var_ex(kConn, "sim_out7", &on, 1), 2);  // outputs are the library's to set
}

TEST_F(SimIo, PulseInvertsAnOutputForItsTime) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_reverse_outbit(kConn, 2, 0.25), 0);
  EXPECT_EQ(pax_read_outbit(kConn, 2), 1);
  sim_.advance(0.2);
  EXPECT_EQ(pax_read_outbit(kConn, 2), 1);
  sim_.advance(0.06);
  EXPECT_EQ(pax_read_outbit(kConn, 2), 0);
}

TEST_F(SimIo, CountingInputsCountRisingEdges) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_io_count_mode(kConn, 4, 1, 0.01), 0);
  ASSERT_EQ(pax_set_io_count_value(kConn, 4, 10), 0);
  for (int i = 0; i < 3; ++i) {
    sim_.set_input(4, true);
    sim_.set_input(4, true);  // no edge
    sim_.set_input(4, false);
  }
  uint64_t count = 0;
  EXPECT_EQ(pax_get_io_count_value(kConn, 4, &count), 0);
  EXPECT_EQ(count, 13u);
  sim_.set_input(6, true);  // not counting
  EXPECT_EQ(pax_get_io_count_value(kConn, 6, &count), 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(SimIo, AnalogAndPwmValuesAreHeldAsWritten) {
  ASSERT_TRUE(open());
  EXPECT_TRUE(sim_.set_analog_input(1, 3.3));
  EXPECT_EQ(pax_get_ain(kConn, 1), 3.3);
  const double volts = -1.5;
  EXPECT_EQ(pax_modify_var_ex(kConn, "SIM_AIN2", &volts, 1), 0);
  double ain = 0;
  EXPECT_EQ(pax_get_ain_extern(kConn, 2, &ain), 0);
  EXPECT_EQ(ain, -1.5);
  EXPECT_EQ(pax_set_da_output(kConn, 1, 2.5), 0);
  double vout = 0;
  EXPECT_EQ(pax_get_da_output(kConn, 1, &vout), 0);
  EXPECT_EQ(vout, 2.5);
  EXPECT_EQ(pax_set_pwm_output(kConn, 3, 0.25, 1000.0), 0);
  double duty = 0, freq = 0;
  EXPECT_EQ(pax_get_pwm_output(kConn, 3, &duty, &freq), 0);
  EXPECT_EQ(duty, 0.25);
  EXPECT_EQ(freq, 1000.0);
  EXPECT_EQ(pax_set_pwm_follow_speed(kConn, 2, 4, 500.0, 2.0, 0.75), 0);
  uint16_t mode = 0;
  double max_vel = 0, max_value = 0, out_value = 0;
  EXPECT_EQ(pax_get_pwm_follow_speed(kConn, 2, &mode, &max_vel, &max_value, &out_value), 0);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(max_vel, 500.0);
  EXPECT_EQ(max_value, 2.0);
  EXPECT_EQ(out_value, 0.75);
  EXPECT_EQ(pax_laser_set_output(kConn, 1, 300), 0);
  uint16_t enable = 0, width = 0;
  EXPECT_EQ(pax_laser_get_output(kConn, &enable, &width), 0);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(pax_get_ain_extern(kConn, 9, &ain), 2);  // four analog inputs
}

using SimRegisters = SimBoard;

TEST_F(SimRegisters, PlainRegistersAndCoilsWithoutAModule) {
  ASSERT_TRUE(open());
  EXPECT_EQ(m_IfUseCanModle[kConn], 0u);
  const int16_t regs[] = {1, -2, 3};
  EXPECT_EQ(pax_set_modbus_4x(kConn, 500, 3, regs), 0);
  int16_t back[3] = {};
  EXPECT_EQ(pax_get_modbus_4x(kConn, 500, 3, back), 0);
  EXPECT_EQ(back[1], -2);
  const float f[] = {1.5f, -2.25f};
  EXPECT_EQ(pax_set_modbus_4x_float(kConn, 1000, 2, f), 0);
  float fb[2] = {};
  EXPECT_EQ(pax_get_modbus_4x_float(kConn, 1000, 2, fb), 0);
  EXPECT_EQ(fb[1], -2.25f);
  const char bits[] = {0x05, 0x01};
  EXPECT_EQ(pax_set_modbus_0x(kConn, 20, 10, bits), 0);
  uint8_t bb[2] = {};
  EXPECT_EQ(pax_get_modbus_0x(kConn, 20, 10, bb), 0);
  EXPECT_EQ(bb[0], 0x05);
  EXPECT_EQ(bb[1], 0x01);
  // The module paths refuse without a module.
  EXPECT_EQ(RVPAXSetEquiv(kConn, 0, 2.0), 2);
}

TEST_F(SimRegisters, ExtensionModuleServesAxesAndIoPastTheControllersOwn) {
  paxsim::Options o = sim_options();
  o.ext_module = true;
  ASSERT_TRUE(open(o));
  ASSERT_EQ(m_IfUseCanModle[kConn], 1u);
  int16_t state = 0;
  EXPECT_EQ(pax_get_modbus_4x(kConn, 0, 1, &state), 0);
  EXPECT_EQ(static_cast<uint16_t>(state), 0xFEFE);
  const uint16_t ext_axis = card().axis_count;  // module axis 0
  double equiv = 0;
  EXPECT_EQ(RVPAXGetEquiv(kConn, 0, &equiv), 0);
  EXPECT_EQ(equiv, 1.0);
  EXPECT_EQ(RVPAXSetEquiv(kConn, 0, 4.0), 0);
  EXPECT_EQ(RVPAXGetEquiv(kConn, 0, &equiv), 0);
  EXPECT_EQ(equiv, 4.0);
  ASSERT_EQ(pax_set_profile_unit(kConn, ext_axis, 0, 1000, 0.1, 0.1, 0), 0);
  double v[5] = {};
  ASSERT_EQ(pax_get_profile_unit(kConn, ext_axis, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
  EXPECT_EQ(v[1], 1000.0);
  ASSERT_EQ(pax_pmove_unit(kConn, ext_axis, 100.0, 0), 0);
  EXPECT_EQ(pax_check_done(kConn, ext_axis), 0);
  sim_.advance(0.1);
  double pos = 0;
  EXPECT_EQ(pax_get_position_unit(kConn, ext_axis, &pos), 0);
  EXPECT_NEAR(pos, 50.0, 1e-4);  // an f32 on the registers
  sim_.advance(0.2);
  EXPECT_EQ(pax_check_done(kConn, ext_axis), 1);
  // Outputs past the controller's 18 and inputs past its 24 are the module's.
  EXPECT_EQ(pax_write_outbit(kConn, 18 + 5, 1), 0);
  EXPECT_TRUE(sim_.output(18 + 5));
  EXPECT_EQ(pax_read_outbit(kConn, 18 + 5), 1);
  EXPECT_TRUE(sim_.set_input(24 + 2, true));
  EXPECT_EQ(pax_read_inbit(kConn, 24 + 2), 1);
  // A failing block reports its code and leaves the command register clear.
  EXPECT_EQ(RVPAXPmoveUnit(kConn, 9, 1.0, 0), 2);  // module axis 9 of 4
  int16_t status = -1;
  EXPECT_EQ(pax_get_modbus_4x(kConn, 1, 1, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(RVPAXGetPulseMode(kConn, 0, nullptr), 24);
}

}  // namespace
}  // namespace paxtest
