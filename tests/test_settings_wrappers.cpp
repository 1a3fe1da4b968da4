// Every named setting wrapper against the controller's identifier table: the identifier and
// index each pair sends, the width of the value it writes, how its getter narrows a reply
// and what it returns when the read fails.
#include <algorithm>
#include <cstring>

#include "pax/pax_settings.h"
#include "test_card_fixture.h"

namespace paxtest {
namespace {

// Every read is answered with these value bytes; each width takes its first bytes.
const Bytes kReplyValue = {0xC8, 0x34, 0x12, 0x80, 9, 9, 9, 9};
// The index argument the wrappers get: only its low byte travels.
constexpr uint16_t kWideIndex = 300;
// 300 is 0x12C, and its low byte 0x2C is 44. Keep the two constants in step: a wide index that
// already fitted in a byte would no longer test the narrowing.
constexpr uint16_t kSentIndex = 44;

// Builds the value part of an expected write packet: little-endian bytes, padded with zeros to at
// least four. A uint8_t 0xAB becomes AB 00 00 00, while a uint64_t keeps its eight bytes.
template <class V>
Bytes value_field(V v) {
  Bytes b = le(v);
  // The size follows V, so callers must name the wrapper's exact value type; the wrong type would
  // give an expectation of the wrong length or padding.
  b.resize(std::max<size_t>(4, sizeof(V)), 0);
  return b;
}

// One setter and getter that share an identifier. V is the type written and G the type returned;
// they differ for the narrow settings, where the getter returns int so that -1 can mean a failed
// read.
template <class V, class G>
struct Pair {
  const char* name;
  uint16_t id;
  // The pointer types fix the wrapper signatures: a wrapper with another index or value type does
  // not compile into a table. The uint8_t index parameter is also where a 16-bit axis loses its
  // high byte.
  int (*set)(uint16_t, uint8_t, V);
  G (*get)(uint16_t, uint8_t);
};

using U8Pair = Pair<uint8_t, int>;
using U16Pair = Pair<uint16_t, int>;
using U32Pair = Pair<uint32_t, uint32_t>;
using U64Pair = Pair<uint64_t, uint64_t>;

// The helpers take the call as a lambda, so wrappers with different parameter lists share the same
// checks. Each helper clears the recorded requests first, which lets them run one after another in
// any order.
class SettingsWrappers : public CardTest {
 protected:
  // Getter: one read of id at index, its reply narrowed to got; on a failed read failed.
  template <class G, class Call>
  void check_get(const char* name, uint16_t id, uint16_t index, Call get, G got, G failed) {
    SCOPED_TRACE(name);
    fake.clear_requests();
    // A result of 0 with eight value bytes satisfies the widest getter, so one reply serves each
    // width and the expected value alone shows the narrowing.
    fake.on_reply(1, 0, kReplyValue);
    EXPECT_EQ(get(), got);
    // Must come before the second get() call, which sends another read and would leave two
    // requests recorded.
    EXPECT_EQ(only_packet(), packet(1, le(id, index)));
    // Replaces the successful answer with result 17 and no value bytes. The same getter must now
    // return its failure value rather than something left from the earlier reply.
    fake.on_reply(1, 17);
    EXPECT_EQ(get(), failed);
  }
  // Setter: one write of id at index carrying value in a field of its width.
  template <class V, class Call>
  void check_set(const char* name, uint16_t id, uint16_t index, Call set, V value) {
    SCOPED_TRACE(name);
    fake.clear_requests();
    // No write reply is scripted here, so the 0 rests on the fake's standing answer to command 2.
    EXPECT_EQ(set(), 0);
    EXPECT_EQ(only_packet(), packet(2, cat(le(id, index), value_field(value))));
  }
  // Runs both directions of one table row with the same wide axis, 300, and expects 44 in both
  // packets. The setter and getter are thus held to the same identifier and the same index
  // narrowing.
  template <class V, class G>
  void check_pair(const Pair<V, G>& p, V value, G got, G failed) {
    uint16_t axis = kWideIndex;  // not a constant: the narrowing is what is tested
    // The lambda captures by reference and is called before check_set returns, so the locals
    // outlive its use.
    check_set(p.name, p.id, kSentIndex, [&] { return p.set(kConn, axis, value); }, value);
    check_get(p.name, p.id, kSentIndex, [&] { return p.get(kConn, axis); }, got, failed);
  }
};

// A row with a wrong identifier, or with a setter paired to another setting's getter, fails on the
// packet comparison and reports its name through the trace.
TEST_F(SettingsWrappers, ByteSettings) {
  const U8Pair rows[] = {
      {"IfSoftLimitionFromEncoder", 1, RVPAX_MSetting_SetIfSoftLimitionFromEncoder, RVPAX_MSetting_GetIfSoftLimitionFromEncoder},
      {"IfSoftLimition", 9, RVPAX_MSetting_SetIfSoftLimition, RVPAX_MSetting_GetIfSoftLimition},
      {"ZeroDir", 12, RVPAX_MSetting_SetZeroDir, RVPAX_MSetting_GetZeroDir},
      {"ZeroMode", 13, RVPAX_MSetting_SetZeroMode, RVPAX_MSetting_GetZeroMode},
      {"PulseOutSet", 14, RVPAX_MSetting_SetPulseOutSet, RVPAX_MSetting_GetPulseOutSet},
      {"EncoderSet", 15, RVPAX_MSetting_SetEncoderSet, RVPAX_MSetting_GetEncoderSet},
      {"IfDecStopWhenSoftLimit", 16, RVPAX_MSetting_SetIfDecStopWhenSoftLimit, RVPAX_MSetting_GetIfDecStopWhenSoftLimit},
      {"IfDecStopWhenEl", 17, RVPAX_MSetting_SetIfDecStopWhenEl, RVPAX_MSetting_GetIfDecStopWhenEl},
      {"IfLinerScurve", 23, RVPAX_MSetting_SetIfLinerScurve, RVPAX_MSetting_GetIfLinerScurve},
      {"IfHOMEHighValid", 26, RVPAX_MSetting_SetIfHOMEHighValid, RVPAX_MSetting_GetIfHOMEHighValid},
      {"IfINPHighValid", 27, RVPAX_MSetting_SetIfINPHighValid, RVPAX_MSetting_GetIfINPHighValid},
      {"IfINPValid", 28, RVPAX_MSetting_SetIfINPValid, RVPAX_MSetting_GetIfINPValid},
      {"IfSDHighValid", 29, RVPAX_MSetting_SetIfSDHighValid, RVPAX_MSetting_GetIfSDHighValid},
      {"IfSDValid", 30, RVPAX_MSetting_SetIfSDValid, RVPAX_MSetting_GetIfSDValid},
      {"IfAlarmHighValid", 31, RVPAX_MSetting_SetIfAlarmHighValid, RVPAX_MSetting_GetIfAlarmHighValid},
      {"IfAlarmValid", 32, RVPAX_MSetting_SetIfAlarmValid, RVPAX_MSetting_GetIfAlarmValid},
      {"IfERCHighValid", 33, RVPAX_MSetting_SetIfERCHighValid, RVPAX_MSetting_GetIfERCHighValid},
      {"IfERCValid", 34, RVPAX_MSetting_SetIfERCValid, RVPAX_MSetting_GetIfERCValid},
      {"IfELHighValid", 37, RVPAX_MSetting_SetIfELHighValid, RVPAX_MSetting_GetIfELHighValid},
      {"IfEMGHighValid", 38, RVPAX_MSetting_SetIfEMGHighValid, RVPAX_MSetting_GetIfEMGHighValid},
      {"IfELValid", 39, RVPAX_MSetting_SetIfELValid, RVPAX_MSetting_GetIfELValid},
      {"IfMELValid", 40, RVPAX_MSetting_SetIfMELValid, RVPAX_MSetting_GetIfMELValid},
      {"HandWheelSet", 41, RVPAX_MSetting_SetHandWheelSet, RVPAX_MSetting_GetHandWheelSet},
      {"IfEMGValid", 43, RVPAX_MSetting_SetIfEMGValid, RVPAX_MSetting_GetIfEMGValid},
      {"SecialInFilterSet", 44, RVPAX_MSetting_SetSecialInFilterSet, RVPAX_MSetting_GetSecialInFilterSet},
      {"HomeEzTimes", 47, RVPAX_MSetting_SetHomeEzTimes, RVPAX_MSetting_GetHomeEzTimes},
      {"IfEzValid", 49, RVPAX_MSetting_SetIfEzValid, RVPAX_MSetting_GetIfEzValid},
      {"IfEzHighValid", 50, RVPAX_MSetting_SetIfEzHighValid, RVPAX_MSetting_GetIfEzHighValid},
      {"IfLatchHighValid", 51, RVPAX_MSetting_SetIfLatchHighValid, RVPAX_MSetting_GetIfLatchHighValid},
      {"IfLatchAll", 54, RVPAX_MSetting_SetIfLatchAll, RVPAX_MSetting_GetIfLatchAll},
      {"IfMELHighValid", 56, RVPAX_MSetting_SetIfMELHighValid, RVPAX_MSetting_GetIfMELHighValid},
      {"IfDecStopWhenMEl", 57, RVPAX_MSetting_SetIfDecStopWhenMEl, RVPAX_MSetting_GetIfDecStopWhenMEl},
      {"IoCountMode", 85, RVPAX_MSetting_SetIoCountMode, RVPAX_MSetting_GetIoCountMode},
      {"LtcOutValid", 87, RVPAX_MSetting_SetLtcOutValid, RVPAX_MSetting_GetLtcOutValid},
      {"LtcOutIoNum", 88, RVPAX_MSetting_SetLtcOutIoNum, RVPAX_MSetting_GetLtcOutIoNum},
      {"IfHomeLatchValid", 92, RVPAX_MSetting_SetIfHomeLatchValid, RVPAX_MSetting_GetIfHomeLatchValid},
      {"IfHOMELatchHighValid", 93, RVPAX_MSetting_SetIfHOMELatchHighValid, RVPAX_MSetting_GetIfHOMELatchHighValid},
      {"IfHOMELatchSource", 94, RVPAX_MSetting_SetIfHOMELatchSource, RVPAX_MSetting_GetIfHOMELatchSource},
      {"HomingLatchSource", 217, RVPAX_MSetting_SetHomingLatchSource, RVPAX_MSetting_GetHomingLatchSource},
  };
  // The template arguments are spelled out because the plain int literals would conflict with the
  // types deduced from the pair. Writing 0xAB must send AB 00 00 00; the reply's first byte C8
  // must read as 200, not as the signed -56.
  for (const U8Pair& p : rows) check_pair<uint8_t, int>(p, 0xAB, 200, -1);
}

// These getters return uint32_t, so failure is marked by 0xFFFFFFFF instead of -1, a value that a
// successful read could also give.
TEST_F(SettingsWrappers, WordSettings) {
  const U32Pair rows[] = {
      {"Compensation", 2, RVPAX_MSetting_SetCompensation, RVPAX_MSetting_GetCompensation},
      {"Acceleration", 3, RVPAX_MSetting_SetAcceleration, RVPAX_MSetting_GetAcceleration},
      {"Deceleration", 4, RVPAX_MSetting_SetDeceleration, RVPAX_MSetting_GetDeceleration},
      {"MotionAxisSpeed", 5, RVPAX_MSetting_SetMotionAxisSpeed, RVPAX_MSetting_GetMotionAxisSpeed},
      {"ZeroSpeedMode", 6, RVPAX_MSetting_SetZeroSpeedMode, RVPAX_MSetting_GetZeroSpeedMode},
      {"ZeroSpeed", 7, RVPAX_MSetting_SetZeroSpeed, RVPAX_MSetting_GetZeroSpeed},
      {"SCurveSet", 8, RVPAX_MSetting_SetSCurveSet, RVPAX_MSetting_GetSCurveSet},
      {"MotionSoftLimitionPlus", 10, RVPAX_MSetting_SetMotionSoftLimitionPlus, RVPAX_MSetting_GetMotionSoftLimitionPlus},
      {"MotionSoftLimitionDec", 11, RVPAX_MSetting_SetMotionSoftLimitionDec, RVPAX_MSetting_GetMotionSoftLimitionDec},
      {"LinerSpeedRatio", 18, RVPAX_MSetting_SetLinerSpeedRatio, RVPAX_MSetting_GetLinerSpeedRatio},
      {"LinerSpeedVariable", 19, RVPAX_MSetting_SetLinerSpeedVariable, RVPAX_MSetting_GetLinerSpeedVariable},
      {"LinerSpeed", 20, RVPAX_MSetting_SetLinerSpeed, RVPAX_MSetting_GetLinerSpeed},
      {"LinerAcceleration", 21, RVPAX_MSetting_SetLinerAcceleration, RVPAX_MSetting_GetLinerAcceleration},
      {"LinerDeceleration", 22, RVPAX_MSetting_SetLinerDeceleration, RVPAX_MSetting_GetLinerDeceleration},
      {"LinerSCurveSet", 24, RVPAX_MSetting_SetLinerSCurveSet, RVPAX_MSetting_GetLinerSCurveSet},
      {"ERCValidTimeus", 35, RVPAX_MSetting_SetERCValidTimeus, RVPAX_MSetting_GetERCValidTimeus},
      {"ERCOffTimeus", 36, RVPAX_MSetting_SetERCOffTimeus, RVPAX_MSetting_GetERCOffTimeus},
      {"StartSpeed", 45, RVPAX_MSetting_SetStartSpeed, RVPAX_MSetting_GetStartSpeed},
      {"EndSpeed", 62, RVPAX_MSetting_SetEndSpeed, RVPAX_MSetting_GetEndSpeed},
      {"SmoothTime", 63, RVPAX_MSetting_SetSmoothTime, RVPAX_MSetting_GetSmoothTime},
      {"IoCountFilter", 86, RVPAX_MSetting_SetIoCountFilter, RVPAX_MSetting_GetIoCountFilter},
      {"DecStopTime", 89, RVPAX_MSetting_SetDecStopTime, RVPAX_MSetting_GetDecStopTime},
      {"DecStopDist", 134, RVPAX_MSetting_SetDecStopDist, RVPAX_MSetting_GetDecStopDist},
      {"VectorDecStopTime", 302, RVPAX_MSetting_SetVectorDecStopTime, RVPAX_MSetting_GetVectorDecStopTime},
  };
  // The setter must send 78 56 34 12. The reply C8 34 12 80 reads as 0x801234C8, and the four
  // trailing 9 bytes must not affect it.
  for (const U32Pair& p : rows) check_pair<uint32_t, uint32_t>(p, 0x12345678u, 0x801234C8u, 0xFFFFFFFFu);
}

TEST_F(SettingsWrappers, WideAndHalfWordSettings) {
  // Identifiers 10 and 11 also stand in the word table. The wrapper decides the width: there a
  // four-byte value is sent, here an eight-byte one, and the read takes up to eight bytes of the
  // reply.
  const U64Pair wide[] = {
      {"MotionSoftLimitionPlusEx", 10, RVPAX_MSetting_SetMotionSoftLimitionPlusEx, RVPAX_MSetting_GetMotionSoftLimitionPlusEx},
      {"MotionSoftLimitionDecEx", 11, RVPAX_MSetting_SetMotionSoftLimitionDecEx, RVPAX_MSetting_GetMotionSoftLimitionDecEx},
  };
  for (const U64Pair& p : wide) {
    // The failure value is 4294967295, all ones in the lower 32 bits only, although the getter
    // returns 64 bits.
    check_pair<uint64_t, uint64_t>(p, 0x1122334455667788ull, 0x09090909801234C8ull, 4294967295ull);
  }
  // 0xBEEF goes out as EF BE 00 00, and the reply's first two bytes, C8 34, come back as 0x34C8.
  // The int return type leaves -1 free for failure.
  check_pair<uint16_t, int>(U16Pair{"EzCount", 122, RVPAX_MSetting_SetEzCount, RVPAX_MSetting_GetEzCount}, 0xBEEF,
                            0x34C8, -1);
  // The IO totals are read-only and take the index (0, or 255 for the second count) as given.
  const uint16_t all = 255;
  // Without a setter these cannot form a Pair, so the getter check is called directly. The index
  // expected in the packet is 255 itself, not the 44 used by the axis settings.
  check_get<int>("TotalIn", 70, 255, [&] { return RVPAX_MSetting_GetTotalIn(kConn, all); }, 0x34C8, -1);
  check_get<int>("TotalOut", 71, 255, [&] { return RVPAX_MSetting_GetTotalOut(kConn, all); }, 0x34C8, -1);
}

// These wrappers take no index argument, so their function types do not fit Pair and a local row
// type is used. The packet must still contain an index field, and it must be 0.
TEST_F(SettingsWrappers, ControllerWideSettingsSendIndexZero) {
  struct Row {
    const char* name;
    uint16_t id;
    int (*set)(uint16_t, uint8_t);
    int (*get)(uint16_t);
  };
  const Row rows[] = {
      {"GeneralInputFilterSet", 42, RVPAX_MSetting_SetGeneralInputFilterSet, RVPAX_MSetting_GetGeneralInputFilterSet},
      {"LatchSel", 52, RVPAX_MSetting_SetLatchSel, RVPAX_MSetting_GetLatchSel},
      {"IfOutSpeakHighValid", 53, RVPAX_MSetting_SetIfOutSpeakHighValid, RVPAX_MSetting_GetIfOutSpeakHighValid},
  };
  for (const Row& r : rows) {
    // The value is a byte, so the type is given as uint8_t to get the padded field AB 00 00 00;
    // deduced from the literal it would be int.
    check_set<uint8_t>(r.name, r.id, 0, [&] { return r.set(kConn, 0xAB); }, 0xAB);
    check_get<int>(r.name, r.id, 0, [&] { return r.get(kConn); }, 200, -1);
  }
}

// These wrappers fit none of the tables: their physical type differs from the packet type, or
// their index is wider than a byte.
TEST_F(SettingsWrappers, ScaledFloatAndCompareChannelSettings) {
  uint16_t axis = kWideIndex;
  // The caller passes a double but a u32 travels, so the expected field is built from 2.5 x 1000 =
  // 2500.
  check_set<uint32_t>("DecStopDistUnit", 155, kSentIndex, [&] { return RVPAX_MSetting_SetDecStopDistUnit(kConn, axis, 2.5); },
                      2500);
  // check_get compares doubles exactly. That holds because both sides are the same count divided
  // by 1000: 0x801234C8 is 2148676808, giving 2148676.808, and the failure marker gives
  // 4294967.295.
  check_get<double>("DecStopDistUnit", 155, kSentIndex, [&] { return RVPAX_MSetting_GetDecStopDistUnit(kConn, axis); },
                    0x801234C8u / 1000.0, 4294967.295);
  // The double 0.1 is rounded to the nearest float before it is sent, so the expected bytes are
  // those of 0.1f.
  check_set<float>("PulseEquPara", 106, kSentIndex, [&] { return RVPAX_MSetting_SetPulseEquPara(kConn, axis, 0.1); },
                   0.1f);
  // This getter returns the result code and delivers the value through the pointer, so got and
  // failed are the codes 0 and 17 here, not values.
  double equiv = 0;
  check_get<int>("PulseEquPara", 106, kSentIndex, [&] { return RVPAX_MSetting_GetPulseEquPara(kConn, axis, &equiv); }, 0,
                 17);
  float reply_as_float = 0;
  // Copying the bytes reinterprets them as a float without a numeric conversion, which matches the
  // little-endian packet on a little-endian host. The later failed read must also have left equiv
  // unchanged for the comparison to hold.
  std::memcpy(&reply_as_float, kReplyValue.data(), sizeof reply_as_float);
  EXPECT_EQ(equiv, static_cast<double>(reply_as_float));  // from the successful read
  // The two-axis compare enable keeps its 16-bit channel number.
  const uint16_t channel = 0x1234;
  // 0x1234 needs both index bytes: a wrapper that narrowed it as the axis wrappers do would send
  // 0x34 and fail here.
  check_set<uint8_t>("IfCMPValid_2D", 218, channel, [&] { return RVPAX_MSetting_SetIfCMPValid_2D(kConn, channel, 1); }, 1);
  check_get<int>("IfCMPValid_2D", 218, channel, [&] { return RVPAX_MSetting_GetIfCMPValid_2D(kConn, channel); }, 200, -1);
}

}  // namespace
}  // namespace paxtest
