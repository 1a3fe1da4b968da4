// Analog IO, PWM and special outputs through the fake controller: golden packets (the ones
// with a result gap or unaligned fields above all), DA scaling and PWM frequency rounding,
// refusals of bad values before any traffic, and every fixed-offset reader against exact,
// short and empty replies.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "test_io_fixture.h"

namespace paxtest {
namespace {

// Drives the analog and PWM calls on kConn against a fake that records each request and plays back
// the reply registered for a command with on_reply(). Most tests are tables of lambdas: writers
// are compared byte for byte with an expected packet, readers are fed a reply and their outputs
// turned into text. Fields builds fixed-offset payloads for both directions, using offsets counted
// from the start of the packet. Since recorded requests pile up, a test calls clear() before it
// checks what one call sent. The return codes tell where a call stopped: 2 for a refused argument,
// 9 for an unknown connection, 503 for a short reply, and the controller's own result passed
// through.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// NaN needs rows of its own beside infinity: every ordered comparison with NaN is false, so a
// range check written as "v > max" catches infinity but lets NaN pass.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Adds nothing to IoTest; the separate name makes these tests a suite of their own, which
// --gtest_filter=AnalogIo.* can select.
class AnalogIo : public IoTest {};

// A payload of `total` bytes behind the result gap, zero except where fields are put.
class Fields {
 public:
  // The payload starts at packet offset 6, so Fields(25) holds 19 bytes, of which the first four
  // are the result gap at offsets 6 to 9.
  explicit Fields(size_t packet_length) : b_(packet_length - 6, 0) {}
  template <class T>
  Fields& at(size_t packet_offset, T v) {
    // Copying bytes allows any alignment, such as the float at offset 17, and keeps the host's
    // byte order. There is no bounds check: the offset must be at least 6 and the value must end
    // within packet_length. In Fields(25) a u32 at 21 fills payload bytes 15 to 18, exactly the
    // last four.
    std::memcpy(b_.data() + packet_offset - 6, &v, sizeof v);
    return *this;
  }
  Bytes bytes() const { return b_; }
  // The same layout as a reply payload (reply offsets count from the head as well).
  Bytes reply_payload() const { return Bytes(b_.begin() + 4, b_.end()); }

 private:
  Bytes b_;
};

uint32_t f32_bits(float f) {
  uint32_t u;
  // Copies the bit pattern instead of converting the value, so that a float can travel in a list
  // of u32 words: 0.75f becomes 0x3F400000, not 0.
  std::memcpy(&u, &f, 4);
  return u;
}

// ---- golden packets ----

TEST_F(AnalogIo, PacketsOfEveryWriter) {
  const double P[3] = {1.5, -2.0, 0.25};
  const double Q[5] = {10, 20, 30, 40, 50};
  // Times travel as whole thousandths with the fraction cut off: 0.5 becomes 500, and 1.2345
  // becomes 1234, not 1235. The value is chosen so that rounding up would show.
  const double T[2] = {0.5, 1.2345};
  struct Row {
    const char* name;
    // Wrapped in a std::function so that calls with different signatures, some of which capture P,
    // Q and T, fit one table.
    std::function<int()> call;
    Bytes expected;
  };
  // PWM frequencies travel in thousandths, made positive and rounded: 1000.0004 gives 1000000,
  // 1000.0006 gives 1000001 and -2.0 gives 2000. DA voltages are cut toward zero and keep their
  // sign: -1.2345 gives -1234 and -0.0009 gives 0. In the follow-speed rows the mode decides which
  // argument goes unscaled into the float at offset 12: mode 4 puts OutValue there and MaxValue
  // times 1000 at 16, while modes 2 and 3 do the reverse. The pax_ form sends 255 at offset 10,
  // where the motion_ form sends its own first argument.
  const Row rows[] = {
      {"pwm output: gap, crd 0, rounded mHz",
       [] { return pax_set_pwm_output(kConn, 3, 0.5, 1000.0004); },
       packet(180, Fields(25).at(10, uint8_t{0}).at(11, uint8_t{3}).at(12, 0.5f).at(16, uint32_t{1000000}).bytes())},
      {"pwm output rounds half up", [] { return pax_set_pwm_output(kConn, 3, 0.5, 1000.0006); },
       packet(180, Fields(25).at(11, uint8_t{3}).at(12, 0.5f).at(16, uint32_t{1000001}).bytes())},
      {"pwm output takes |f|", [] { return pax_set_pwm_output(kConn, 1, 0.25, -2.0); },
       packet(180, Fields(25).at(11, uint8_t{1}).at(12, 0.25f).at(16, uint32_t{2000}).bytes())},
      {"path pwm code 176 keeps its crd", [] { return RVPAX_SetPwm(kConn, 176, 5, 2, 1.0, 10.0); },
       packet(176, Fields(25).at(10, uint8_t{5}).at(11, uint8_t{2}).at(12, 1.0f).at(16, uint32_t{10000}).bytes())},
      {"follow speed mode 4: OutValue in the float field",
       [] { return pax_set_pwm_follow_speed(kConn, 2, 4, 100.5, 7.25, 0.5); },
       packet(178, Fields(25)
                       .at(10, uint8_t{255})
                       .at(11, uint8_t{2})
                       .at(12, 0.5f)
                       .at(16, uint32_t{7250})
                       .at(20, uint8_t{4})
                       .at(21, uint32_t{100500})
                       .bytes())},
      {"follow speed mode 2: MaxValue in the float field",
       [] { return pax_set_pwm_follow_speed(kConn, 2, 2, -100.5, 7.25, -0.5); },
       packet(178, Fields(25)
                       .at(10, uint8_t{255})
                       .at(11, uint8_t{2})
                       .at(12, 7.25f)
                       .at(16, uint32_t{500})
                       .at(20, uint8_t{2})
                       .at(21, uint32_t{100500})
                       .bytes())},
      {"follow speed of a path", [] { return motion_set_pwm_follow_speed(kConn, 3, 1, 3, 1, 2, 3); },
       packet(178, Fields(25)
                       .at(10, uint8_t{3})
                       .at(11, uint8_t{1})
                       .at(12, 2.0f)
                       .at(16, uint32_t{3000})
                       .at(20, uint8_t{3})
                       .at(21, uint32_t{1000})
                       .bytes())},
      {"ain action: unaligned f32 at 17", [] { return pax_set_ain_action(kConn, 4, 1, 2.5, 3, -1.25); },
       packet(350, Fields(21)
                       .at(10, uint8_t{4})
                       .at(11, uint8_t{1})
                       .at(12, 2.5f)
                       .at(16, uint8_t{3})
                       .at(17, -1.25f)
                       .bytes())},
      {"glue profile: 53 bytes, thousandths among floats",
       [&] { return pax_glue_set_profile(kConn, 1, 2, 3, P, Q, T); },
       packet(347, Fields(53)
                       .at(10, uint8_t{1})
                       .at(11, uint8_t{2})
                       .at(12, uint8_t{3})
                       .at(13, 1.5f)
                       .at(17, -2.0f)
                       .at(21, 0.25f)
                       .at(25, 10.0f)
                       .at(29, uint32_t{500})
                       .at(33, 20.0f)
                       .at(37, uint32_t{1234})
                       .at(41, 30.0f)
                       .at(45, 40.0f)
                       .at(49, 50.0f)
                       .bytes())},
      {"DA 2.5 V", [] { return pax_set_da_output(kConn, 1, 2.5); }, packet(515, cat(le(uint16_t{1}), le(int32_t{2500})))},
      {"DA truncates toward zero", [] { return pax_set_da_output(kConn, 2, -1.2345); },
       packet(515, cat(le(uint16_t{2}), le(int32_t{-1234})))},
      {"DA below a millivolt", [] { return pax_set_da_output(kConn, 2, -0.0009); },
       packet(515, cat(le(uint16_t{2}), le(int32_t{0})))},
      {"DA channel travels as u16", [] { return pax_set_da_output(kConn, 300, 10.0); },
       packet(515, cat(le(uint16_t{300}), le(int32_t{10000})))},
      {"pwm burst count: f32 at 10 and 14", [] { return pax_set_pwm_output_num(kConn, 1, 0.3, 5000.0, 7); },
       packet(215, le(uint16_t{1}, uint16_t{7}, 0.3f, 5000.0f))},
      {"force level", [] { return pax_force_pwm_output_level(kConn, 2, 1); }, packet(217, le(uint16_t{2}, uint16_t{1}))},
      {"follow on/off", [] { return pax_set_pwm_follow_onoff(kConn, 1, 2, 1); },
       packet(152, le(uint32_t{1}, uint32_t{2}, uint32_t{1}))},
      {"on/off duty", [] { return pax_set_pwm_onoff_duty(kConn, 3, 0.75, 0.125); },
       packet(154, le(uint32_t{3}, 0.75f, 0.125f))},
      {"fixed high width: f64 behind two bytes", [] { return pax_set_pwm_fix_high_width(kConn, 1, 1, 0.002); },
       packet(640, cat({1, 1}, le(0.002)))},
      {"io pwm output", [] { return pax_set_io_pwmoutput(kConn, 5, 0.01, 0.02, 9); },
       packet(150, le(uint32_t{5}, 0.01f, 0.02f, uint32_t{9}))},
      {"clear io pwm", [] { return pax_clear_io_pwmoutput(kConn, 5); }, packet(151, le(uint32_t{5}))},
      {"delayed reversal: eight u32",
       [] { return pax_set_outbit_delay_reverse(kConn, 1, 2, 1, 0.5, 3, 4, 5, -0.25); },
       packet(250, le(uint32_t{1}, uint32_t{2}, uint32_t{1}, uint32_t{500}, uint32_t{3}, uint32_t{4}, uint32_t{5},
                      static_cast<uint32_t>(-250)))},
      {"laser", [] { return pax_laser_set_output(kConn, 1, 300); }, packet(248, le(uint32_t{1}, uint32_t{300}))},
      {"pwm enable: setting 133, u16 index", [] { return pax_set_pwm_enable(kConn, 300, 1); },
       packet(2, cat(le(uint16_t{133}, uint16_t{300}), {1, 0, 0, 0}))},
      {"ain state: one byte", [] { return pax_set_ain_state(kConn, 0xAB); }, packet(353, {0xAB})},
      {"ain state: the low byte only", [] { return pax_set_ain_state(kConn, 0x1CD); }, packet(353, {0xCD})},
      {"float slot", [] { return RVPAX_SetFloatIo(kConn, 77, 1.5f); }, packet(328, le(uint16_t{77}, 1.5f))},
      {"pwm duty slot", [] { return RVPAXWritePwmDuty(kConn, 9, 0.5f); }, packet(328, le(uint16_t{49}, 0.5f))},
      {"DA slot", [] { return RVPAXWriteDaOut(kConn, 19, -2.0f); }, packet(328, le(uint16_t{69}, -2.0f))},
      {"frequency slot", [] { return RVPAXWritePwmFreqency(kConn, 3, 100.0f); }, packet(328, le(uint16_t{73}, 100.0f))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Drops the packets of earlier rows, so that packets() below holds only what this row sent.
    clear();
    EXPECT_EQ(row.call(), 0);
    // Comparing with a list of one packet also fixes the number sent: a missing packet fails, and
    // so does a second one.
    EXPECT_EQ(packets(), std::vector<Bytes>{row.expected});
  }
}

TEST_F(AnalogIo, BadValuesAndWideByteFieldsSendNothing) {
  const double P[3] = {1, 2, 3};
  const double Q[5] = {1, 2, 3, 4, 5};
  const double T[2] = {1, 2};
  // The bad entry is the last of this array and the middle one of Pinf, so a check that looks only
  // at the first element would let both through.
  const double Tnan[2] = {1, kNan};
  const double Pinf[3] = {1, kInf, 3};
  struct Row {
    const char* name;
    std::function<int()> call;
  };
  // The limits apply after scaling: 3e6 V is 3e9 mV, above the i32 limit of 2147483647, and 5e6 is
  // 5e9 in thousandths, above the u32 limit of 4294967295. 1e300 is a finite double but too large
  // for a float. In a one-byte field 256 would be cut to 0 and address channel 0. The slot calls
  // add a base to the index: duty 10 would be 40 + 10 = 50, the slot of DA 0; DA 20 would be 50 +
  // 20 = 70, the slot of frequency 0; and 70 + 65500 = 65570 would wrap to 34 in a u16.
  const Row rows[] = {
      {"DA NaN", [] { return pax_set_da_output(kConn, 0, kNan); }},
      {"DA infinite", [] { return pax_set_da_output(kConn, 0, -kInf); }},
      {"DA beyond i32 mV", [] { return pax_set_da_output(kConn, 0, 3e6); }},
      {"pwm frequency NaN", [] { return pax_set_pwm_output(kConn, 0, 0.5, kNan); }},
      {"pwm frequency beyond u32 mHz", [] { return pax_set_pwm_output(kConn, 0, 0.5, 5e6); }},
      {"pwm duty infinite", [] { return pax_set_pwm_output(kConn, 0, kInf, 1); }},
      {"pwm number 256", [] { return pax_set_pwm_output(kConn, 256, 0.5, 1); }},
      {"path pwm crd 256", [] { return RVPAX_SetPwm(kConn, 176, 256, 0, 0.5, 1); }},
      {"follow mode 256", [] { return pax_set_pwm_follow_speed(kConn, 0, 256, 1, 1, 1); }},
      {"follow pwm 256", [] { return pax_set_pwm_follow_speed(kConn, 256, 1, 1, 1, 1); }},
      {"follow speed NaN", [] { return pax_set_pwm_follow_speed(kConn, 0, 1, kNan, 1, 1); }},
      {"follow scaled value infinite", [] { return pax_set_pwm_follow_speed(kConn, 0, 1, 1, 1, kInf); }},
      {"follow float beyond f32", [] { return pax_set_pwm_follow_speed(kConn, 0, 1, 1, 1e300, 1); }},
      {"ain channel 256", [] { return pax_set_ain_action(kConn, 256, 0, 1, 0, 1); }},
      {"ain voltage NaN", [] { return pax_set_ain_action(kConn, 1, 0, kNan, 0, 1); }},
      {"ain action 256", [] { return pax_set_ain_action(kConn, 1, 0, 1, 256, 1); }},
      {"glue null array", [&] { return pax_glue_set_profile(kConn, 0, 0, 0, P, nullptr, T); }},
      {"glue NaN time", [&] { return pax_glue_set_profile(kConn, 0, 0, 0, P, Q, Tnan); }},
      {"glue infinite float", [&] { return pax_glue_set_profile(kConn, 0, 0, 0, Pinf, Q, T); }},
      {"burst frequency NaN", [] { return pax_set_pwm_output_num(kConn, 0, 0.5, kNan, 1); }},
      {"on/off duty infinite", [] { return pax_set_pwm_onoff_duty(kConn, 0, kInf, 0.5); }},
      {"high width NaN", [] { return pax_set_pwm_fix_high_width(kConn, 0, 1, kNan); }},
      {"high width pwm 256", [] { return pax_set_pwm_fix_high_width(kConn, 256, 1, 0.1); }},
      {"io pwm time NaN", [] { return pax_set_io_pwmoutput(kConn, 0, kNan, 0.1, 1); }},
      {"delayed reversal time infinite", [] { return pax_set_outbit_delay_reverse(kConn, 0, 0, 0, kInf, 0, 0, 0, 0); }},
      {"delayed reversal second time NaN", [] { return pax_set_outbit_delay_reverse(kConn, 0, 0, 0, 1, 0, 0, 0, kNan); }},
      {"pwm enable 256", [] { return pax_set_pwm_enable(kConn, 0, 256); }},
      {"float slot NaN", [] { return RVPAX_SetFloatIo(kConn, 40, std::numeric_limits<float>::quiet_NaN()); }},
      {"duty slot beyond PWM 9 would reach DA 0", [] { return RVPAXWritePwmDuty(kConn, 10, 0.5f); }},
      {"DA slot beyond 19 would reach a frequency", [] { return RVPAXWriteDaOut(kConn, 20, 1.0f); }},
      {"frequency slot beyond u16", [] { return RVPAXWritePwmFreqency(kConn, 65500, 1.0f); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(), 2);
  }
  // One check covers the table: the loop has no clear(), so a packet sent by any row is still
  // listed here. Only the return code checks carry the row's name.
  EXPECT_TRUE(fake.requests().empty());
}

// Connection 300 has to differ from kConn and stay unknown to the library. The calls themselves
// are given valid arguments unless a line below says otherwise, so 9 can only come from the
// connection.
TEST_F(AnalogIo, ConnChecksAnswer9BeforeAnyExchange) {
  double d = 0;
  uint16_t u = 0;
  EXPECT_EQ(pax_set_da_output(300, 0, 1), 9);
  EXPECT_EQ(pax_get_da_output(300, 0, &d), 9);
  EXPECT_EQ(pax_laser_set_output(300, 1, 1), 9);
  EXPECT_EQ(pax_laser_get_output(300, &u, &u), 9);
  EXPECT_EQ(pax_set_pwm_output_num(300, 0, 1, 1, 1), 9);
  EXPECT_EQ(pax_force_pwm_output_level(300, 0, 1), 9);
  EXPECT_EQ(pax_get_pwm_output_state(300, 0, &u, &u, &u), 9);
  EXPECT_EQ(pax_set_pwm_fix_high_width(300, 0, 1, 1), 9);
  // Null outputs earn 2 on a known connection, so getting 9 here shows that the connection is
  // checked before the pointers.
  EXPECT_EQ(pax_get_pwm_fix_high_width(300, 0, nullptr, nullptr), 9);
  EXPECT_EQ(pax_set_outbit_delay_reverse(300, 0, 0, 0, 1, 0, 0, 0, 1), 9);
  // This call returns the input state itself and has no way to hand back 9; an unknown connection
  // reads as 0.
  EXPECT_EQ(pax_get_ain_state(300, 0), 0);
  // The others reach the command layer, which knows no connection 300 either.
  EXPECT_EQ(pax_set_pwm_output(300, 0, 1, 1), 9);
  EXPECT_EQ(pax_get_ain(300, 0), 0.0);
  EXPECT_TRUE(fake.requests().empty());
  pax_set_debug_mode(0);
  // A refused call still writes its trace line, with the arguments as given and 9 as the result.
  const std::string out = captured([] { pax_set_da_output(300, 4, 1.5); });
  // The search starts at the comma before the function name because the text ahead of it is not
  // fixed here; the \r\n ending is.
  EXPECT_NE(out.find(",pax_set_da_output:ConnectNo:300,channel:4,Vout:1.500000,return:9\r\n"), std::string::npos)
      << out;
}

// ---- readers ----

// One reader: the reply payload it needs exactly, how to call it, and what it reports (a
// text of its outputs, so a table can hold readers of any shape).
struct ReaderRow {
  const char* name;
  // Used twice: to register the fake's reply and to build the request packet the call is expected
  // to send.
  uint16_t command;
  Bytes request;  // expected request payload
  // For a counted reader this holds the words alone; the test loop puts the count in front.
  Bytes reply;    // exact reply payload
  // Fills the string with every output after the call, whatever the return code, so that untouched
  // outputs can be compared too.
  std::function<int(std::string&)> call;
  std::string outputs;
  bool counted;  // the reply is a u32 count of words, then the words
};

// std::to_string prints six decimals, so outputs are compared to a millionth: 0.001 reads
// "0.001000", and the tiny error left by a scaling division does not matter.
std::string fmt(double v) { return std::to_string(v); }

// The length must be a multiple of four, since the division drops a remainder: 8 bytes get a count
// of 2. Empty input still yields four bytes, a count of 0, so an "empty" counted reply is not a
// payload of zero bytes.
Bytes counted(const Bytes& words) { return cat(le(static_cast<uint32_t>(words.size() / 4)), words); }

TEST_F(AnalogIo, ReadersAgainstExactShortAndEmptyReplies) {
  // Shared by the three follow-speed rows, which differ only in the reply they feed.
  const auto follow_speed = [](std::string& o) {
    uint16_t mode = 99;
    // The 99 is a marker: an output the reader leaves alone shows up as 99, which a decoded 0
    // could not be told from if the variables started at zero.
    double vel = 99, max_value = 99, out_value = 99;
    const int rc = pax_get_pwm_follow_speed(kConn, 1, &mode, &vel, &max_value, &out_value);
    o = std::to_string(mode) + " " + fmt(vel) + " " + fmt(max_value) + " " + fmt(out_value);
    return rc;
  };
  // The follow-speed rows mirror the writer. In mode 3 the float at 12 is MaxValue and the u32 at
  // 16 is OutValue in thousandths, so 500 reads 0.5; in mode 4 the two trade places, and 7250
  // reads as a MaxValue of 7.25. The mode 2 reply ends right after the mode byte at offset 20 and
  // is still accepted, leaving the other outputs at 99. Cutting one byte from it removes the mode
  // itself, which is why the short-reply check works for this row as well.
  const std::vector<ReaderRow> rows = {
      {"ain", 349, {3}, le(int32_t{-1500}),
       [](std::string& o) {
         double v = 99;
         const int rc = pax_get_ain_extern(kConn, 3, &v);
         o = fmt(v);
         return rc;
       },
       fmt(-1.5), false},
      {"ain action", 351, {2}, Fields(21).at(10, uint8_t{2}).at(11, uint8_t{1}).at(12, 2.5f).at(16, uint8_t{4}).at(17, -0.5f).reply_payload(),
       [](std::string& o) {
         // The byte at offset 10 of the reply repeats the channel and has no output here; mode
         // comes from 11, the float from 12, action from 16 and the second float from the
         // unaligned offset 17.
         uint16_t mode = 99, action = 99;
         double v = 99, para = 99;
         const int rc = pax_get_ain_action(kConn, 2, &mode, &v, &action, &para);
         o = std::to_string(mode) + " " + fmt(v) + " " + std::to_string(action) + " " + fmt(para);
         return rc;
       },
       "1 " + fmt(2.5) + " 4 " + fmt(-0.5), false},
      {"pwm output", 181, {4}, Fields(20).at(10, uint8_t{0}).at(11, uint8_t{4}).at(12, 0.25f).at(16, uint32_t{1000001}).reply_payload(),
       [](std::string& o) {
         double duty = 99, freq = 99;
         // The reply carries the frequency in thousandths, so 1000001 must come back as 1000.001;
         // a value cut to whole units would print 1000.000000.
         const int rc = pax_get_pwm_output(kConn, 4, &duty, &freq);
         o = fmt(duty) + " " + std::to_string(freq);
         return rc;
       },
       fmt(0.25) + " " + std::to_string(1000.001), false},
      {"follow speed mode 3", 179, Fields(25).at(10, uint8_t{255}).at(11, uint8_t{1}).bytes(),
       Fields(25).at(12, 7.25f).at(16, uint32_t{500}).at(20, uint8_t{3}).at(21, uint32_t{100500}).reply_payload(),
       follow_speed,
       "3 " + fmt(100.5) + " " + fmt(7.25) + " " + fmt(0.5), false},
      {"follow speed mode 4 swaps the fields", 179, Fields(25).at(10, uint8_t{255}).at(11, uint8_t{1}).bytes(),
       Fields(25).at(12, 0.5f).at(16, uint32_t{7250}).at(20, uint8_t{4}).at(21, uint32_t{1}).reply_payload(),
       follow_speed,
       "4 " + fmt(0.001) + " " + fmt(7.25) + " " + fmt(0.5), false},
      {"follow speed mode 2 writes only the mode", 179, Fields(25).at(10, uint8_t{255}).at(11, uint8_t{1}).bytes(),
       Fields(21).at(12, 0.5f).at(16, uint32_t{7250}).at(20, uint8_t{2}).reply_payload(),
       follow_speed,
       "2 " + fmt(99) + " " + fmt(99) + " " + fmt(99), false},
      {"glue profile", 348, {6},
       Fields(53)
           .at(11, uint8_t{7})
           .at(12, uint8_t{8})
           .at(13, 1.5f)
           .at(21, 3.0f)
           .at(25, -1.0f)
           .at(29, uint32_t{250})
           .at(37, uint32_t{1234})
           .at(49, 5.0f)
           .reply_payload(),
       [](std::string& o) {
         uint16_t a = 99, b = 99;
         // T sits between the elements of Q in the packet: Q[0] at 25, T[0] at 29, Q[1] at 33,
         // T[1] at 37, then Q[2] to Q[4] at 41, 45 and 49. T is stored in thousandths, so 250
         // reads 0.25 and 1234 reads 1.234. Fields the reply leaves unset must read 0, not 99.
         double P[3] = {99, 99, 99}, Q[5] = {99, 99, 99, 99, 99}, T[2] = {99, 99};
         const int rc = pax_glue_get_profile(kConn, 6, &a, &b, P, Q, T);
         o = std::to_string(a) + " " + std::to_string(b);
         for (double v : P) o += " " + fmt(v);
         for (double v : Q) o += " " + fmt(v);
         for (double v : T) o += " " + fmt(v);
         return rc;
       },
       "7 8 " + fmt(1.5) + " " + fmt(0) + " " + fmt(3) + " " + fmt(-1) + " " + fmt(0) + " " + fmt(0) + " " + fmt(0) +
           " " + fmt(5) + " " + fmt(0.25) + " " + fmt(1.234),
       false},
      {"DA output: first word unsigned", 516, le(uint16_t{300}), le(uint16_t{0xFFFF}, uint16_t{0x0001}),
       [](std::string& o) {
         double v = 99;
         // The reply words are chosen to tell the decodings apart: 0xFFFF as an unsigned word
         // gives 65.535, as a signed word it would give -0.001, and both words joined into
         // 0x0001FFFF would give 131.071.
         const int rc = pax_get_da_output(kConn, 300, &v);
         o = fmt(v);
         return rc;
       },
       fmt(65.535), false},
      {"pwm output state", 218, le(uint16_t{5}), le(uint16_t{0x0201}, uint16_t{12}),
       [](std::string& o) {
         uint16_t state = 99, level = 99, num = 99;
         // The first word packs two values: in 0x0201 the high byte 2 is the state and the low
         // byte 1 is the level. The second word, 12, is the count.
         const int rc = pax_get_pwm_output_state(kConn, 5, &state, &level, &num);
         o = std::to_string(state) + " " + std::to_string(level) + " " + std::to_string(num);
         return rc;
       },
       "2 1 12", false},
      {"fixed high width", 641, {2}, cat({1}, le(0.004)),
       [](std::string& o) {
         uint16_t enable = 99;
         double width = 99;
         // The nine-byte reply is an enable byte followed by an f64, so the double starts at an
         // odd offset.
         const int rc = pax_get_pwm_fix_high_width(kConn, 2, &enable, &width);
         o = std::to_string(enable) + " " + fmt(width);
         return rc;
       },
       "1 " + fmt(0.004), false},
      {"laser", 249, {}, le(uint32_t{1}, uint32_t{300}),
       [](std::string& o) {
         uint16_t enable = 99, width = 99;
         // The controller sends u32 words, while the outputs are u16.
         const int rc = pax_laser_get_output(kConn, &enable, &width);
         o = std::to_string(enable) + " " + std::to_string(width);
         return rc;
       },
       "1 300", true},
      {"follow on/off", 153, le(uint32_t{3}), le(uint32_t{2}, uint32_t{1}),
       [](std::string& o) {
         uint16_t crd = 99, on_off = 99;
         const int rc = pax_get_pwm_follow_onoff(kConn, 3, &crd, &on_off);
         o = std::to_string(crd) + " " + std::to_string(on_off);
         return rc;
       },
       "2 1", true},
      {"on/off duty", 155, le(uint32_t{3}), le(f32_bits(0.75f), f32_bits(0.125f)),
       [](std::string& o) {
         double on = 99, off = 99;
         // The two words are float bit patterns, not scaled integers, hence f32_bits() in the
         // reply.
         const int rc = pax_get_pwm_onoff_duty(kConn, 3, &on, &off);
         o = fmt(on) + " " + fmt(off);
         return rc;
       },
       fmt(0.75) + " " + fmt(0.125), true},
      {"float out slot", 330, le(uint16_t{52}), le(2.5f),
       [](std::string& o) {
         float v = 99;
         // Index 2 is sent as slot 52, the same base of 50 that the DA writer uses. The generic
         // slot call in the next row sends its number unchanged.
         const int rc = RVPAXReadDaOut(kConn, 2, &v);
         o = fmt(v);
         return rc;
       },
       fmt(2.5), false},
      {"float io slot", 329, le(uint16_t{41}), le(0.5f),
       [](std::string& o) {
         float v = 99;
         const int rc = RVPAX_GetFloatIo(kConn, 41, &v);
         o = fmt(v);
         return rc;
       },
       fmt(0.5), false},
      {"pwm enable", 1, le(uint16_t{133}, uint16_t{3}), le(uint32_t{1}),
       [](std::string& o) {
         uint16_t v = 99;
         // Reads setting 133 with command 1, where the writer uses command 2 for the same setting
         // and u16 index.
         const int rc = pax_get_pwm_enable(kConn, 3, &v);
         o = std::to_string(v);
         return rc;
       },
       "1", false},
  };
  for (const ReaderRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::string untouched;
    // The failing reply comes first on purpose: the controller's 17 must be returned unchanged,
    // and the text collected here shows how the outputs look when nothing has been written. The
    // short replies below are measured against it.
    fake.on_reply(row.command, 17);
    EXPECT_EQ(row.call(untouched), 17);
    // Builds the count from the words actually given, so a shortened counted reply is consistent
    // in itself and merely has too few words.
    const auto reply = [&](const Bytes& words) { return row.counted ? counted(words) : words; };
    fake.on_reply(row.command, 0, reply(row.reply));
    clear();
    std::string out;
    EXPECT_EQ(row.call(out), 0);
    EXPECT_EQ(out, row.outputs);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(row.command, row.request)});
    // A short reply: one byte (a counted reply: one word) missing.
    Bytes shorter(row.reply.begin(), row.reply.end() - (row.counted ? 4 : 1));
    // The empty reply is tried as well as the nearly complete one, so both a reader that checks no
    // length and one that is off by a single byte or word would fail.
    for (const Bytes& bad : {shorter, Bytes{}}) {
      fake.on_reply(row.command, 0, reply(bad));
      EXPECT_EQ(row.call(out), 503) << bad.size();
      // Comparing with the untouched text means a reader must check the length before its first
      // write; filling in the fields that did arrive and then returning 503 would fail here.
      EXPECT_EQ(out, untouched) << bad.size();
    }
  }
}

// These two calls return the value itself, so a controller error, a short reply and a refused
// channel look the same as a true reading of 0. pax_get_ain_extern() returns the code separately
// from the voltage.
TEST_F(AnalogIo, ValueReturningReadersCannotReportFailure) {
  fake.on_reply(349, 0, le(int32_t{2500}));
  EXPECT_DOUBLE_EQ(pax_get_ain(kConn, 1), 2.5);
  fake.on_reply(349, 17);
  EXPECT_EQ(pax_get_ain(kConn, 1), 0.0);
  // Two bytes cannot hold the four-byte reading.
  fake.on_reply(349, 0, {1, 2});
  EXPECT_EQ(pax_get_ain(kConn, 1), 0.0);
  fake.on_reply(352, 0, {0x81});
  EXPECT_EQ(pax_get_ain_state(kConn, 1), 0x81);
  fake.on_reply(352, 17);
  EXPECT_EQ(pax_get_ain_state(kConn, 1), 0);
  fake.on_reply(352, 0);
  EXPECT_EQ(pax_get_ain_state(kConn, 1), 0);
  // The calls above did send requests; without this the check for an empty list would fail.
  clear();
  // Channel 256 does not fit the one-byte field, and the refusal too can only show as 0.
  EXPECT_EQ(pax_get_ain(kConn, 256), 0.0);
  EXPECT_EQ(pax_get_ain_state(kConn, 256), 0);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(AnalogIo, ReadersRefuseWhatTheyCannotSendOrWrite) {
  // The starting value 5 marks the outputs; it must still be there after each refused call.
  double d = 5;
  uint16_t u = 5;
  float f = 5;
  // This reader needs both outputs and refuses when either one is null.
  EXPECT_EQ(pax_get_pwm_fix_high_width(kConn, 0, &u, nullptr), 2);
  EXPECT_EQ(pax_get_pwm_fix_high_width(kConn, 0, nullptr, &d), 2);
  EXPECT_EQ(pax_get_pwm_fix_high_width(kConn, 256, &u, &d), 2);
  EXPECT_EQ(pax_get_ain_extern(kConn, 256, &d), 2);
  EXPECT_EQ(pax_get_pwm_output(kConn, 256, &d, &d), 2);
  EXPECT_EQ(pax_get_pwm_follow_speed(kConn, 256, &u, &d, &d, &d), 2);
  // Here 256 is the argument that goes into the byte at offset 10, which the pax_ form fills with
  // 255.
  EXPECT_EQ(motion_get_pwm_follow_speed(kConn, 256, 0, &u, &d, &d, &d), 2);
  EXPECT_EQ(pax_get_ain_action(kConn, 256, &u, &d, &u, &d), 2);
  EXPECT_EQ(RVPAX_GetFloatOut(kConn, 50, nullptr), 2);
  // Duty 10 would land on slot 50, which belongs to DA 0, so the read is bounded like the write.
  EXPECT_EQ(RVPAXReadPwmDuty(kConn, 10, &f), 2);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(d, 5);
  EXPECT_EQ(u, 5);

  // Outputs are optional where the call does not say otherwise.
  fake.on_reply(218, 0, le(uint16_t{0x0201}, uint16_t{12}));
  EXPECT_EQ(pax_get_pwm_output_state(kConn, 5, nullptr, nullptr, nullptr), 0);
  // More words than the reader takes: refused whole (100), nothing written.
  fake.on_reply(516, 0, le(uint16_t{1}, uint16_t{2}, uint16_t{3}));
  EXPECT_EQ(pax_get_da_output(kConn, 0, &d), 100);
  EXPECT_EQ(d, 5);
  // Here the extra word is reported as 2 instead of 100, the count being 3 where the reader takes
  // two words.
  fake.on_reply(249, 0, counted(le(uint32_t{1}, uint32_t{2}, uint32_t{3})));
  EXPECT_EQ(pax_laser_get_output(kConn, &u, &u), 2);
  EXPECT_EQ(u, 5);
}

// The 9 must leave no trace in the request, whose payload is the single byte 3. Writing with code
// 176 differs: there the same argument travels at offset 10.
TEST_F(AnalogIo, PathPwmReadBackSendsOnlyThePwmNumber) {
  fake.on_reply(181, 0, Fields(20).at(12, 0.5f).at(16, uint32_t{2500}).reply_payload());
  double duty = 0, freq = 0;
  EXPECT_EQ(RVPAX_GetPwm(kConn, 181, 9, 3, &duty, &freq), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(181, {3})});
  EXPECT_DOUBLE_EQ(duty, 0.5);
  EXPECT_DOUBLE_EQ(freq, 2.5);
}

TEST_F(AnalogIo, TraceLinesNameEveryArgumentAndOutput) {
  // A registered reply serves repeated calls: this one answers both pax_get_ain() and
  // pax_get_ain_extern() below.
  fake.on_reply(349, 0, le(int32_t{-1500}));
  fake.on_reply(352, 0, {0x81});
  fake.on_reply(249, 0, counted(le(uint32_t{1}, uint32_t{300})));
  fake.on_reply(1, 0, le(uint32_t{1}));
  fake.on_reply(181, 0, Fields(20).at(12, 0.25f).at(16, uint32_t{1000001}).reply_payload());
  fake.on_reply(218, 0, le(uint16_t{0x0201}, uint16_t{12}));
  fake.on_reply(179, 0, Fields(25).at(12, 0.5f).at(16, uint32_t{7250}).at(20, uint8_t{4}).at(21, uint32_t{100500}).reply_payload());
  fake.on_reply(153, 0, counted(le(uint32_t{2}, uint32_t{1})));
  fake.on_reply(155, 0, counted(le(f32_bits(0.75f), f32_bits(0.125f))));
  fake.on_reply(641, 0, cat({1}, le(0.004)));
  fake.on_reply(351, 0, Fields(21).at(11, uint8_t{1}).reply_payload());
  fake.on_reply(516, 0, le(uint16_t{2500}, uint16_t{0}));
  fake.on_reply(348, 0, Fields(53).reply_payload());
  // The rows share these outputs and overwrite one another's values, so the checks after the table
  // depend on the order of the rows.
  uint16_t a = 0, b = 0, c = 0;
  double x = 0, y = 0, z = 0;
  double P[3] = {}, Q[5] = {}, T[2] = {};
  // A null text marks a call that must write no trace line. Outputs appear with their decoded
  // values, so a reader's line can only be written after the reply has been handled. For the calls
  // that return a value, "return:" shows the result code: pax_get_ain() logs 0 although it returns
  // -1.5.
  expect_trace_lines({
      {"ain", "pax_get_ain:ConnectNo:7,channel:3,return:0", [] { pax_get_ain(kConn, 3); }},
      {"ain extern", "pax_get_ain_extern:ConnectNo:7,channel:3,Value:-1.500000,return:0",
       [&] { pax_get_ain_extern(kConn, 3, &x); }},
      {"set ain action",
       "pax_set_ain_action:ConnectNo:7,channel:4,mode:1,fvoltage:2.500000,action:3,actpara:-1.250000,return:0",
       [] { pax_set_ain_action(kConn, 4, 1, 2.5, 3, -1.25); }},
      {"ain state", "pax_get_ain_state:ConnectNo:7,channel:1,return:0", [] { pax_get_ain_state(kConn, 1); }},
      {"set da", "pax_set_da_output:ConnectNo:7,channel:1,Vout:2.500000,return:0",
       [] { pax_set_da_output(kConn, 1, 2.5); }},
      {"set laser", "pax_laser_set_output:ConnectNo:7,Enable:1,Width:300,return:0",
       [] { pax_laser_set_output(kConn, 1, 300); }},
      {"get laser", "pax_laser_get_output:ConnectNo:7,Enable:1,Width:300,return:0",
       [&] { pax_laser_get_output(kConn, &a, &b); }},
      {"set pwm enable", "pax_set_pwm_enable:ConnectNo:7,pwm:3,enable:1,return:0",
       [] { pax_set_pwm_enable(kConn, 3, 1); }},
      {"get pwm enable", "pax_get_pwm_enable:ConnectNo:7,pwm:3,enable:1,return:0",
       [&] { pax_get_pwm_enable(kConn, 3, &a); }},
      {"set pwm", "pax_set_pwm_output:ConnectNo:7,PwmNo:3,fDuty:0.500000,fFre:1000.000000,return:0",
       [] { pax_set_pwm_output(kConn, 3, 0.5, 1000.0); }},
      {"get pwm", "pax_get_pwm_output:ConnectNo:7,PwmNo:4,fDuty:0.250000,fFre:1000.001000,return:0",
       [&] { pax_get_pwm_output(kConn, 4, &x, &y); }},
      {"pwm burst", "pax_set_pwm_output_num:ConnectNo:7,PwmNo:1,fDuty:0.300000,fFre:5000.000000,num:7,return:0",
       [] { pax_set_pwm_output_num(kConn, 1, 0.3, 5000.0, 7); }},
      {"force level", "pax_force_pwm_output_level:ConnectNo:7,PwmNo:2,level:1,return:0",
       [] { pax_force_pwm_output_level(kConn, 2, 1); }},
      {"pwm state", "pax_get_pwm_output_state:ConnectNo:7,PwmNo:5,state:2,level:1,num:12,return:0",
       [&] { pax_get_pwm_output_state(kConn, 5, &a, &b, &c); }},
      {"set follow speed",
       "pax_set_pwm_follow_speed:ConnectNo:7,pwm_no:2,mode:4,MaxVel:100.500000,MaxValue:7.250000,OutValue:0.500000,"
       "return:0",
       [] { pax_set_pwm_follow_speed(kConn, 2, 4, 100.5, 7.25, 0.5); }},
      {"get follow speed",
       "pax_get_pwm_follow_speed:ConnectNo:7,pwm_no:1,mode:4,MaxVel:100.500000,MaxValue:7.250000,OutValue:0.500000,"
       "return:0",
       [&] { pax_get_pwm_follow_speed(kConn, 1, &a, &x, &y, &z); }},
      {"set follow on/off", "pax_set_pwm_follow_onoff:ConnectNo:7,PwmNo:1,Crd:2,on_off:1,return:0",
       [] { pax_set_pwm_follow_onoff(kConn, 1, 2, 1); }},
      {"get follow on/off", "pax_get_pwm_follow_onoff:ConnectNo:7,PwmNo:3,Crd:2,on_off:1,return:0",
       [&] { pax_get_pwm_follow_onoff(kConn, 3, &a, &b); }},
      {"set on/off duty", "pax_set_pwm_onoff_duty:ConnectNo:7,PwmNo:3,fOnDuty:0.750000,fOffDuty:0.125000,return:0",
       [] { pax_set_pwm_onoff_duty(kConn, 3, 0.75, 0.125); }},
      {"get on/off duty", "pax_get_pwm_onoff_duty:ConnectNo:7,PwmNo:3,fOnDuty:0.750000,fOffDuty:0.125000,return:0",
       [&] { pax_get_pwm_onoff_duty(kConn, 3, &x, &y); }},
      {"set high width", "pax_set_pwm_fix_high_width:ConnectNo:7,pwm_no:1,enable:1,high_width_s:0.002000,return:0",
       [] { pax_set_pwm_fix_high_width(kConn, 1, 1, 0.002); }},
      {"get high width", "pax_get_pwm_fix_high_width:ConnectNo:7,pwm_no:2,enable:1,high_width_s:0.004000,return:0",
       [&] { pax_get_pwm_fix_high_width(kConn, 2, &a, &x); }},
      {"io pwm", "pax_set_io_pwmoutput:ConnectNo:7,outbit:5,time1:0.010000,time2:0.020000,counts:9,return:0",
       [] { pax_set_io_pwmoutput(kConn, 5, 0.01, 0.02, 9); }},
      {"clear io pwm", "pax_clear_io_pwmoutput:ConnectNo:7,outbit:5,return:0", [] { pax_clear_io_pwmoutput(kConn, 5); }},
      {"delayed reversal",
       "pax_set_outbit_delay_reverse:ConnectNo:7,channel:1,outbit:2,outlevel:1,outtime:0.500000,outmode:3,para1:4,"
       "para2:5,para_time:-0.250000,return:0",
       [] { pax_set_outbit_delay_reverse(kConn, 1, 2, 1, 0.5, 3, 4, 5, -0.25); }},
      {"get ain action", nullptr, [&] { pax_get_ain_action(kConn, 2, &a, &x, &b, &y); }},
      {"set ain state", nullptr, [] { pax_set_ain_state(kConn, 1); }},
      {"get da", nullptr, [&] { pax_get_da_output(kConn, 1, &z); }},
      {"set glue", nullptr, [&] { pax_glue_set_profile(kConn, 1, 2, 3, P, Q, T); }},
      {"get glue", nullptr, [&] { pax_glue_get_profile(kConn, 1, &a, &b, P, Q, T); }},
  });
  // The read of the ain action set a to 1, so the 0 can only come from the all-zero glue reply.
  EXPECT_EQ(a, 0);  // the silent readers ran and succeeded: the glue read came last
  // z held 0.5 from the follow-speed row until the DA read replaced it with 2500 / 1000.
  EXPECT_DOUBLE_EQ(z, 2.5);
}

TEST_F(AnalogIo, ObsoleteEntryPointsReturn24WithoutTraffic) {
  // Gives the readers a valid pointer, so that 24 is not the answer to a null output.
  uint16_t u = 0;
  pax_set_debug_mode(1);
  const std::string out = captured([&] {
    EXPECT_EQ(pax_set_input_filter(kConn, 0.1), 24);
    EXPECT_EQ(pax_set_special_input_filter(kConn, 0.1), 24);
    EXPECT_EQ(pax_set_can_state(kConn, 1, 1, 0), 24);
    EXPECT_EQ(pax_get_can_state(kConn, &u, &u), 24);
    EXPECT_EQ(pax_write_can_outbit(kConn, 1, 1, 1), 24);
    EXPECT_EQ(pax_read_can_outbit(kConn, 1, 1), 24);
    EXPECT_EQ(pax_read_can_inbit(kConn, 1, 1), 24);
    EXPECT_EQ(pax_write_can_outport(kConn, 1, 0, 1), 24);
    EXPECT_EQ(pax_read_can_outport(kConn, 1, 0), 24);
    EXPECT_EQ(pax_read_can_inport(kConn, 1, 0), 24);
    EXPECT_EQ(pax_get_can_errcode(kConn, &u), 24);
  });
  // Unlike a refused pax_set_da_output(), these calls leave no trace line either.
  EXPECT_EQ(out, "");
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace paxtest
