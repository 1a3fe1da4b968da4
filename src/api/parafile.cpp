// Parameter files: each key carried by the ordinary getter or setter of its setting, the
// file parsed once, every key applied in memory and the file written once.
#include "api/parafile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "api/common.h"
#include "pax/pax_axis_config.h"
#include "pax/pax_coord.h"
#include "pax/pax_motion.h"
#include "support/convert.h"
#include "support/ini.h"
#include "support/profile.h"
#include "support/text.h"
#include "support/trace.h"
#include "transport/connection.h"

namespace pax {
namespace {

// Longest file name accepted, in bytes without the terminator. Path buffers are one larger, so a
// name of 255 bytes still fits whole.
constexpr size_t kNameMax = 255;
// Result of a download whose file cannot be loaded or does not carry the FileValid mark.
constexpr int kNotValid = 2104;
// Result of save_file when replace_file reports that the writing itself failed; its other failures
// give kErrArg.
constexpr int kShortWrite = 6;
constexpr long kFileValid = 65278;
// Added to a call's base in place of a result that would push the sum past 16 bits; see with_base.
constexpr int kOverflowCode = 999;
constexpr uint32_t kModel260 = 260;
// Results that let run_calls go on with the next call. A getter that returns one of the two
// nonzero codes leaves its keys at their upload defaults.
constexpr int kTolerated[] = {kOk, PAX_ERR_NOT_SUPPORTED, 1010};
constexpr uint16_t kLinerSections = 4;  // coordinate systems 0 to 3 have a section
constexpr int kBaseVectorProfile = 50000;
constexpr int kBaseVectorSProfile = 51000;

using IniPtr = std::unique_ptr<INI, decltype(&ini_free)>;

// Decides how a value is turned into text and back. kInt keys are whole numbers from 0 to 65535;
// kF64 and kF32 keys are both parsed as doubles, and kF32 only changes the writing, where matching
// at float precision is enough.
enum Kind : uint8_t { kInt, kF64, kF32 };

// The axis keys in the order the file holds them.
enum Key : uint8_t {
  // The plain keys index kPlainKeys by position, so a key added or moved here has to be added or
  // moved there too, or names and values drift apart.
  kPulseMode, kPulseUnit, kBackLash, kEncoderCountMode, kEncoderCountReverse, kStartVel, kRunVel, kStopVel,
  kTacc, kTdec, kTspara, kPlanMode, kHomeVelLow, kHomeVelHigh, kHomeTacc, kHomeMode, kHomeDir,
  kHomingLatchSrc, kHomeHighValid, kHomeFinishMode, kHomeOffsetPos, kEzHighValid, kSlValid, kSlSource,
  kSlStopMode, kSlNlimitValue, kSlPlimitValue, kElValid, kElHighValid, kElStopMode, kEMGValid,
  kEMGHighValid, kAlmValid, kAlmHighValid, kInpValid, kInpHighValid, kDstpValid, kDstpHighValid, kDstpTime,
  // Each signal map takes three slots after the 39 plain keys, so seven maps fill slots 39 to 59
  // and kKeyCount is 60.
  kMapFirst, kKeyCount = kMapFirst + 21
};

struct KeyDef {
  const char* name;
  Kind kind;
  double download_default;
  double upload_default;
  bool local;  // written only for the controller's own axes
};

// Entries stand in the order of Key. The array size is fixed by kMapFirst, so an extra entry fails
// to compile, but a forgotten one compiles and leaves a null name at the end.
constexpr KeyDef kPlainKeys[kMapFirst] = {
    {"PulseMode", kInt, 0, 0, true},          {"PulseUnit", kF32, 1, 1, false},
    {"BackLash", kF32, 0, 0, true},           {"EncoderCountMode", kInt, 1, 0, true},
    {"EncoderCountReverse", kInt, 0, 0, true}, {"StartVel", kF64, 0, 0, false},
    {"RunVel", kF64, 100, 100, false},        {"StopVel", kF64, 0, 0, false},
    {"Tacc", kF64, 0.001, 0.01, false},       {"Tdec", kF64, 0.001, 0.01, false},
    {"Tspara", kF64, 0, 0, false},            {"PlanMode", kInt, 0, 0, false},
    {"HomeVelLow", kF64, 100, 0, false},      {"HomeVelHigh", kF64, 1000, 0, false},
    {"HomeTacc", kF64, 1, 0, false},          {"HomeMode", kInt, 0, 0, false},
    {"HomeDir", kInt, 0, 0, false},           {"HomingLatchSrc", kInt, 0, 0, true},
    {"HomeHighValid", kInt, 0, 0, true},      {"HomeFinishMode", kInt, 0, 0, true},
    {"HomeOffsetPos", kF64, 0, 0, true},      {"EzHighValid", kInt, 0, 0, true},
    {"SlValid", kInt, 0, 0, false},           {"SlSource", kInt, 0, 0, false},
    {"SlStopMode", kInt, 0, 0, false},        {"SlNlimitValue", kF64, -1000, 0, false},
    {"SlPlimitValue", kF64, 1000, 0, false},  {"ElValid", kInt, 1, 1, true},
    {"ElHighValid", kInt, 0, 0, true},        {"ElStopMode", kInt, 0, 0, true},
    {"EMGValid", kInt, 0, 0, false},          {"EMGHighValid", kInt, 0, 0, false},
    {"AlmValid", kInt, 1, 1, true},           {"AlmHighValid", kInt, 0, 0, true},
    {"InpValid", kInt, 0, 0, true},           {"InpHighValid", kInt, 0, 0, true},
    {"DstpValid", kInt, 0, 0, false},         {"DstpHighValid", kInt, 0, 0, false},
    {"DstpTime", kF64, 1, 1, false},
};

// The signal maps: three keys each (type, index, filter), in file order.
struct SignalMap {
  // The key names are this text followed by MsgMapIo and then Type, Index or Filter.
  const char* prefix;
  // The number passed to the IO map calls. It is not the position in kMaps: Alm is entry 5 with
  // signal 5, while Inp is entry 6 with signal 7.
  uint16_t signal;
  double type_default;
  bool local;
  // The filter is written and read as a whole number, so a text such as 1.5 is refused for this
  // map and accepted for the others.
  bool int_filter;
};
constexpr SignalMap kMaps[] = {
    {"Pel", 0, 0, true, false},  {"Nel", 1, 1, true, true},    {"Org", 2, 2, true, false},
    {"Emg", 3, 6, false, false}, {"Dstp", 4, 6, false, false}, {"Alm", 5, 3, true, false},
    {"Inp", 7, 5, true, false},
};
constexpr size_t kMapCount = std::size(kMaps);
// Stops the build when a map is added or removed without changing the size reserved in Key.
static_assert(kMapFirst + 3 * kMapCount == kKeyCount);

// name owns the key's text. Use it rather than def.name, which is null for the signal map keys.
struct KeyInfo {
  std::string name;
  KeyDef def;
};

// Joins the plain keys and the generated map keys into one table indexed by Key. It is built on
// the first call and shared afterwards; initialization of a function-local static runs once even
// with several threads.
const std::array<KeyInfo, kKeyCount>& key_table() {
  static const std::array<KeyInfo, kKeyCount> table = [] {
    std::array<KeyInfo, kKeyCount> t;
    for (size_t i = 0; i < kMapFirst; ++i) t[i] = {kPlainKeys[i].name, kPlainKeys[i]};
    for (size_t m = 0; m < kMapCount; ++m) {
      const SignalMap& s = kMaps[m];
      const std::string p = std::string(s.prefix) + "MsgMapIo";
      // Map 1 (Nel) starts at 39 + 3 * 1 = 42, so NelMsgMapIoType, Index and Filter sit at 42, 43
      // and 44.
      const size_t at = kMapFirst + 3 * m;
      t[at] = {p + "Type", {nullptr, kInt, s.type_default, s.type_default, s.local}};
      t[at + 1] = {p + "Index", {nullptr, kInt, 0, 0, s.local}};
      t[at + 2] = {p + "Filter", {nullptr, s.int_filter ? kInt : kF64, 0, 0, s.local}};
    }
    return t;
  }();
  return table;
}

using Values = std::array<double, kKeyCount>;

// One getter or setter call and the keys it carries; local and fw mark calls made only for
// the controller's own axes and only for models other than 260.
struct AxisCall {
  // Added to a failing result so that the caller can tell which call failed: result 5 from the
  // soft limit call comes back as 26005.
  int base;
  bool local;
  bool fw;
  // Reads its arguments from v or stores its results there, and returns the library's own code
  // without the base.
  int (*run)(uint16_t c, uint16_t a, Values& v);
};

// Signal map m's keys start here.
constexpr size_t map_key(size_t m) { return kMapFirst + 3 * m; }

// Fills the three slots of map M. As with the other getters, v changes only on kOk, which is what
// keeps the upload defaults in place after a tolerated failure.
template <size_t M>
int get_map(uint16_t c, uint16_t a, Values& v) {
  uint16_t type = 0, index = 0;
  double filter = 0;
  const int rc = pax_get_axis_io_map(c, a, kMaps[M].signal, &type, &index, &filter);
  if (rc == kOk) {
    v[map_key(M)] = type;
    v[map_key(M) + 1] = index;
    // Drops the fraction for a whole-number filter, so 2.7 is kept as 2, the form parse_int can
    // read again.
    v[map_key(M) + 2] = kMaps[M].int_filter ? std::trunc(filter) : filter;
  }
  return rc;
}

template <size_t M>
int set_map(uint16_t c, uint16_t a, Values& v) {
  return pax_set_axis_io_map(c, a, kMaps[M].signal, static_cast<uint16_t>(v[map_key(M)]),
                             static_cast<uint16_t>(v[map_key(M) + 1]), v[map_key(M) + 2]);
}

// The argument must lie between 0 and 65535, since converting a double outside the target's range
// is undefined. parse_int refuses larger values and signs, and the defaults of the kInt keys are
// small.
uint16_t u16(double v) { return static_cast<uint16_t>(v); }

// Getters in the order they are called.
constexpr AxisCall kGetters[] = {
    {14000, true, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t m = 0;
       const int rc = pax_get_pulse_outmode(c, a, &m);
       if (rc == kOk) v[kPulseMode] = m;
       return rc;
     }},
    {15000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       double e = 0;
       const int rc = pax_get_equiv(c, a, &e);
       if (rc == kOk) v[kPulseUnit] = e;
       return rc;
     }},
    {16000, true, false, [](uint16_t c, uint16_t a, Values& v) {
       double b = 0;
       const int rc = pax_get_backlash_unit(c, a, &b);
       if (rc == kOk) v[kBackLash] = b;
       return rc;
     }},
    {17000, true, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t m = 0;
       const int rc = pax_get_counter_inmode(c, a, &m);
       if (rc == kOk) v[kEncoderCountMode] = m;
       return rc;
     }},
    {18000, true, true, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t r = 0;
       const int rc = pax_get_counter_reverse(c, a, &r);
       if (rc == kOk) v[kEncoderCountReverse] = r;
       return rc;
     }},
    {19000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       double s = 0, m = 0, ta = 0, td = 0, e = 0;
       const int rc = pax_get_profile_unit(c, a, &s, &m, &ta, &td, &e);
       // The call's arguments run start, max, acceleration, deceleration, stop, which is not the
       // order of the keys, so each value is stored by name.
       if (rc == kOk) v[kStartVel] = s, v[kRunVel] = m, v[kTacc] = ta, v[kTdec] = td, v[kStopVel] = e;
       return rc;
     }},
    {20000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       double s = 0;
       const int rc = pax_get_s_profile(c, a, 0, &s);
       if (rc == kOk) v[kTspara] = s;
       return rc;
     }},
    {21000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       double lo = 0, hi = 0, ta = 0, td = 0;
       const int rc = pax_get_home_profile_unit(c, a, &lo, &hi, &ta, &td);
       // The deceleration time td is read but not kept. The file has a single homing time,
       // HomeTacc, and the setter passes it for both.
       if (rc == kOk) v[kHomeVelLow] = lo, v[kHomeVelHigh] = hi, v[kHomeTacc] = ta;
       return rc;
     }},
    {22000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t dir = 0, mode = 0, src = 0;
       double vel_mode = 0;
       const int rc = pax_get_homemode(c, a, &dir, &vel_mode, &mode, &src);
       // vel_mode has no key in the file and is dropped; the setter passes 0.0 in its place.
       // HomingLatchSrc is filled for a bus axis as well, but upload_axis leaves it out of that
       // axis's section.
       if (rc == kOk) v[kHomeDir] = dir, v[kHomeMode] = mode, v[kHomingLatchSrc] = src;
       return rc;
     }},
    {23000, true, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t logic = 0;
       double filter = 0;
       const int rc = pax_get_home_pin_logic(c, a, &logic, &filter);
       // Only the logic level has a key. The filter is discarded here and set to 0 on download.
       if (rc == kOk) v[kHomeHighValid] = logic;
       return rc;
     }},
    {24000, true, true, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t en = 0;
       double pos = 0;
       const int rc = pax_get_home_position_unit(c, a, &en, &pos);
       if (rc == kOk) v[kHomeFinishMode] = en, v[kHomeOffsetPos] = pos;
       return rc;
     }},
    {25000, true, true, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t logic = 0, mode = 0;
       double filter = 0;
       const int rc = pax_get_ez_mode(c, a, &logic, &mode, &filter);
       // mode and filter have no keys either, and the setter sends 0 for both.
       if (rc == kOk) v[kEzHighValid] = logic;
       return rc;
     }},
    {26000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t en = 0, src = 0, act = 0;
       double n = 0, p = 0;
       const int rc = pax_get_softlimit_unit(c, a, &en, &src, &act, &n, &p);
       if (rc == kOk) v[kSlValid] = en, v[kSlSource] = src, v[kSlStopMode] = act, v[kSlNlimitValue] = n, v[kSlPlimitValue] = p;
       return rc;
     }},
    {27000, false, true, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t en = 0, logic = 0;
       const int rc = pax_get_io_dstp_mode(c, a, &en, &logic);
       if (rc == kOk) v[kDstpValid] = en, v[kDstpHighValid] = logic;
       return rc;
     }},
    {28000, false, true, [](uint16_t c, uint16_t a, Values& v) {
       double t = 0;
       const int rc = pax_get_dec_stop_time(c, a, &t);
       if (rc == kOk) v[kDstpTime] = t;
       return rc;
     }},
    {29000, true, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t en = 0, logic = 0, mode = 0;
       const int rc = pax_get_el_mode(c, a, &en, &logic, &mode);
       if (rc == kOk) v[kElValid] = en, v[kElHighValid] = logic, v[kElStopMode] = mode;
       return rc;
     }},
    {30000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t en = 0, logic = 0;
       const int rc = pax_get_emg_mode(c, a, &en, &logic);
       if (rc == kOk) v[kEMGValid] = en, v[kEMGHighValid] = logic;
       return rc;
     }},
    {31000, true, false, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t en = 0, logic = 0, act = 0;
       const int rc = pax_get_alm_mode(c, a, &en, &logic, &act);
       // The action act is not stored in the file; the setter sends 0 for it.
       if (rc == kOk) v[kAlmValid] = en, v[kAlmHighValid] = logic;
       return rc;
     }},
    {32000, true, true, get_map<0>},
    {33000, true, true, get_map<1>},
    {34000, true, true, get_map<2>},
    {35000, false, true, get_map<3>},
    {36000, false, true, get_map<4>},
    {37000, true, true, get_map<5>},
    {38000, true, true, get_map<6>},
    {40000, false, true, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t m = 0;
       const int rc = pax_get_plan_mode(c, a, &m);
       if (rc == kOk) v[kPlanMode] = m;
       return rc;
     }},
    {39000, true, true, [](uint16_t c, uint16_t a, Values& v) {
       uint16_t en = 0, logic = 0;
       const int rc = pax_get_inp_mode(c, a, &en, &logic);
       if (rc == kOk) v[kInpValid] = en, v[kInpHighValid] = logic;
       return rc;
     }},
};

// Setters in the order they are called.
constexpr AxisCall kSetters[] = {
    {39000, true, true, [](uint16_t c, uint16_t a, Values&) { return int{pax_set_inp_mode(c, a, 0, 0)}; }},
    {14000, true, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_pulse_outmode(c, a, u16(v[kPulseMode]))}; }},
    {15000, false, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_equiv(c, a, v[kPulseUnit])}; }},
    {16000, true, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_backlash_unit(c, a, v[kBackLash])}; }},
    {17000, true, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_counter_inmode(c, a, u16(v[kEncoderCountMode]))}; }},
    {18000, true, true, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_counter_reverse(c, a, u16(v[kEncoderCountReverse]))}; }},
    {19000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       // Stop velocity goes last, in the same argument order as the getter.
       return int{pax_set_profile_unit(c, a, v[kStartVel], v[kRunVel], v[kTacc], v[kTdec], v[kStopVel])};
     }},
    {20000, false, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_s_profile(c, a, 0, v[kTspara])}; }},
    {40000, false, true, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_plan_mode(c, a, u16(v[kPlanMode]))}; }},
    {21000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       // HomeTacc is passed twice, as acceleration and as deceleration time, because the file
       // holds one value for the two.
       return int{pax_set_home_profile_unit(c, a, v[kHomeVelLow], v[kHomeVelHigh], v[kHomeTacc], v[kHomeTacc])};
     }},
    {22000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       // On a bus axis HomingLatchSrc is normally missing from the section, because uploads omit
       // it there, and its download default 0 is sent.
       return int{pax_set_homemode(c, a, u16(v[kHomeDir]), 0.0, u16(v[kHomeMode]), u16(v[kHomingLatchSrc]))};
     }},
    {23000, true, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_home_pin_logic(c, a, u16(v[kHomeHighValid]), 0)}; }},
    {24000, true, true, [](uint16_t c, uint16_t a, Values& v) {
       return int{pax_set_home_position_unit(c, a, u16(v[kHomeFinishMode]), v[kHomeOffsetPos])};
     }},
    {25000, true, true, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_ez_mode(c, a, u16(v[kEzHighValid]), 0, 0)}; }},
    {26000, false, false, [](uint16_t c, uint16_t a, Values& v) {
       // Both limits 0 is what an upload writes when the controller had no soft limit to give.
       if (v[kSlNlimitValue] == 0 && v[kSlPlimitValue] == 0) return int{kOk};
       // Reached only with a lower limit below the upper one, since read_axis_values refuses other
       // pairs except 0 and 0.
       return int{pax_set_softlimit_unit(c, a, u16(v[kSlValid]), u16(v[kSlSource]), u16(v[kSlStopMode]),
                                         v[kSlNlimitValue], v[kSlPlimitValue])};
     }},
    {27000, false, true, [](uint16_t c, uint16_t a, Values& v) {
       return int{pax_set_io_dstp_mode(c, a, u16(v[kDstpValid]), u16(v[kDstpHighValid]))};
     }},
    {28000, false, true, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_dec_stop_time(c, a, v[kDstpTime])}; }},
    {29000, true, false, [](uint16_t c, uint16_t a, Values& v) {
       return int{pax_set_el_mode(c, a, u16(v[kElValid]), u16(v[kElHighValid]), u16(v[kElStopMode]))};
     }},
    {30000, false, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_emg_mode(c, a, u16(v[kEMGValid]), u16(v[kEMGHighValid]))}; }},
    {31000, true, false, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_alm_mode(c, a, u16(v[kAlmValid]), u16(v[kAlmHighValid]), 0)}; }},
    {32000, true, true, set_map<0>},
    {33000, true, true, set_map<1>},
    {34000, true, true, set_map<2>},
    {35000, false, true, set_map<3>},
    {36000, false, true, set_map<4>},
    {37000, true, true, set_map<5>},
    {38000, true, true, set_map<6>},
    {39000, true, true, [](uint16_t c, uint16_t a, Values& v) { return int{pax_set_inp_mode(c, a, u16(v[kInpValid]), u16(v[kInpHighValid]))}; }},
};

bool tolerated(int rc) {
  for (int t : kTolerated)
    if (rc == t) return true;
  return false;
}

// The two facts about an axis that decide which calls it takes part in.
struct AxisKind {
  bool local;
  bool model_260;
};

// Axes are numbered with the controller's own first: with a local_axis_count of 4, axes 0 to 3 are
// local and axis 4 is a bus axis.
AxisKind axis_kind(uint16_t connect_no, uint16_t axis) {
  return {axis < card(connect_no).local_axis_count, card(connect_no).firmware_id == kModel260};
}

// The two flags exclude independently. A bus axis on model 260 keeps only the calls with neither
// flag: bases 15000, 19000, 20000, 21000, 22000, 26000 and 30000.
bool skipped(const AxisCall& call, AxisKind k) { return (call.local && !k.local) || (call.fw && k.model_260); }

// Runs the calls in order; the first result that is not tolerated, with its base.
int run_calls(const AxisCall* calls, size_t n, uint16_t c, uint16_t a, Values& v) {
  const AxisKind k = axis_kind(c, a);
  for (size_t i = 0; i < n; ++i) {
    if (skipped(calls[i], k)) continue;
    const int rc = calls[i].run(c, a, v);
    if (!tolerated(rc)) return with_base(calls[i].base, rc);
  }
  return kOk;
}

std::string axis_section(uint16_t axis) { return "ParaAxis" + std::to_string(axis); }

// The shortest text that reads back exactly, in plain decimals unless that runs long.
template <class T>
std::string shortest_text(T v) {
  constexpr size_t kPlainMax = 32;
  // Roomy enough for the longest plain form of a double, which runs to more than 300 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // Falls back to the shorter of plain and exponent form. 0.0125 stays plain, while 1e300 would
  // need 301 digits and becomes 1e+300.
  if (r.ec != std::errc{} || static_cast<size_t>(r.ptr - buf) > kPlainMax) r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Three decimals are kept even when they are zeros: 100 becomes 100.000 and 0.01 becomes 0.010.
std::string fixed3_text(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return r.ec == std::errc{} ? std::string(buf, r.ptr) : shortest_text(v);
}

// Tells whether the text still stands for v after a round trip. For an f32 value both sides are
// compared as floats, so 0.100 is accepted for a float 0.1 although the doubles differ.
bool reads_back(const std::string& text, double v, bool f32) {
  const double back = profile_double(text.c_str());
  return f32 ? static_cast<float>(back) == static_cast<float>(v) : back == v;
}

// Full-text number parses, independent of the locale; false for anything else. A leading
// '+' is taken as strtod and strtol take it.
std::string_view unsigned_part(const std::string& text) {
  std::string_view t = text;
  // from_chars does not accept a plus sign, so one is removed here. A lone + and the pair +- are
  // left as they are, which makes the parsers refuse them instead of reading +-5 as -5.
  if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
  return t;
}

// Accepts decimal or 0x text up to 65535 and leaves out untouched on refusal. 0x1F gives 31 and
// 010 gives 10, as a leading zero does not mean octal. 65536, -1 and 1.0 are refused.
bool parse_int(const std::string& text, double& out) {
  std::string_view t = unsigned_part(text);
  int base = 10;
  // The prefix needs a digit after it: a bare 0x stays in base 10, where parsing stops at the x
  // and the text is refused.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2), base = 16;
  uint32_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
  // The pointer check demands that the whole text was used, so 12abc fails rather than passing as
  // 12.
  if (t.empty() || r.ec != std::errc{} || r.ptr != t.data() + t.size() || v > 0xFFFF) return false;
  out = static_cast<double>(v);
  return true;
}

bool parse_double(const std::string& text, double& out) {
  const std::string_view t = unsigned_part(text);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars accepts inf and nan as text, so they are refused here. A number too large for a
  // double, such as 1e999, already fails through r.ec.
  if (t.empty() || r.ec != std::errc{} || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// The section's values (defaults for missing keys); false when a value is refused.
bool read_axis_values(const ParaStore& store, const std::string& section, Values& v) {
  const auto& keys = key_table();
  std::string text;
  for (size_t i = 0; i < kKeyCount; ++i) {
    // The default goes in first, so a missing key only has to move on to the next one.
    v[i] = keys[i].def.download_default;
    if (!store.get(section.c_str(), keys[i].name.c_str(), text)) continue;
    const bool ok = keys[i].def.kind == kInt ? parse_int(text, v[i]) : parse_double(text, v[i]);
    if (!ok) return false;
  }
  // The equivalent travels as f32: a value that rounds to 0 there is an equivalent of 0.
  float equiv = 1;
  if (to_f32(v[kPulseUnit], equiv) && equiv == 0) return false;
  const bool limits_kept = v[kSlNlimitValue] == 0 && v[kSlPlimitValue] == 0;
  // The lower limit must be strictly below the upper one, after defaults are filled in. A section
  // holding only SlPlimitValue = -2000 is refused, because the missing lower limit becomes -1000.
  return limits_kept || v[kSlNlimitValue] < v[kSlPlimitValue];
}

// The text form follows the key's kind; a kInt value loses any fraction in the cast to long.
std::string value_text(const KeyDef& def, double v) {
  return def.kind == kInt ? para_int_text(static_cast<long>(v)) : para_double_text(v, def.kind == kF32);
}

// ---------------------------------------------------------------- coordinate systems

enum LinerKey : uint8_t { kLStartVel, kLRunVel, kLStopVel, kLTacc, kLTdec, kLTspara, kLinerKeyCount };

// Indexed by LinerKey, so the order must match it. The defaults differ from those of the axis keys
// of the same names: a missing RunVel is applied as 1000 here and as 100 for an axis.
constexpr KeyDef kLinerKeys[kLinerKeyCount] = {
    {"StartVel", kF64, 0, 0, false},    {"RunVel", kF64, 1000, 100, false}, {"StopVel", kF64, 0, 0, false},
    {"Tacc", kF64, 0.002, 0.01, false}, {"Tdec", kF64, 0.002, 0.01, false}, {"Tspara", kF64, 0, 0, false},
};

using LinerValues = std::array<double, kLinerKeyCount>;

std::string liner_section(uint16_t crd) { return "ParaLiner" + std::to_string(crd); }

// A controller with 2 coordinate systems gets 2 sections, one with 8 gets 4.
uint16_t liner_count(uint16_t connect_no) { return std::min<uint16_t>(card(connect_no).coord_count, kLinerSections); }

// ---------------------------------------------------------------- files

// An object bound to the store interface.
ParaStore object_store(INI* ini) {
  // The functions keep the raw pointer and do not own the object, so the store must not be used
  // after the INI is freed. Writes change the object in memory only; save_file puts them on disk.
  ParaStore s;
  s.put = [ini](const char* section, const char* key, const std::string& text) {
    return ini_put(ini, section, key, text.c_str()) == 1;
  };
  s.get = [ini](const char* section, const char* key, std::string& text) {
    const char* v = ini_get(ini, section, key, nullptr);
    // An absent key is reported as false with text unchanged, which is how the readers know to
    // keep a default.
    if (v == nullptr) return false;
    text = v;
    return true;
  };
  s.has_section = [ini](const char* section) { return ini_has_section(ini, section) == 1; };
  return s;
}

// The existing file parsed, or a new object when there is none; 2 when it cannot be read
// or parsed.
int load_file(const char* path, IniPtr& out) {
  // The parsed object is the base for uploads, so sections and keys that an upload does not write
  // are carried over into the saved file.
  size_t size = 0;
  int code = 0;
  // The buffer is released with std::free, hence the matching deleter.
  std::unique_ptr<char, decltype(&std::free)> text(read_file(path, &size, &code), std::free);
  if (code == kIniNewObject) {
    // A missing file is therefore no error at this level. An upload creates it, while a full
    // download finds no FileValid mark in the empty object and answers kNotValid.
    out.reset(ini_read(nullptr, nullptr, nullptr));
  } else if (code == kIniSuccess && text) {
    int err = 0;
    out.reset(ini_parse_text(text.get(), size, &err, nullptr));
  }
  return out ? kOk : kErrArg;
}

// The whole text is built in memory before the file is touched, and the existing file is then
// replaced in one call.
int save_file(INI* ini, const char* path) {
  std::string text;
  ini_write_text(*ini, text);
  bool write_failed = false;
  if (replace_file(path, text, &write_failed)) return kOk;
  return write_failed ? kShortWrite : kErrArg;
}

// Checked before Path_To_Abs, whose bounded copy would otherwise cut a longer name short and lead
// to a different file.
bool name_ok(const char* name) { return name != nullptr && std::strlen(name) <= kNameMax; }

template <class Fn>
int guarded(Fn fn) {
  try {
    return fn();
  } catch (...) {
    return kErrArg;
  }
}

// A connection that is not open has an empty card record: without this an upload would
// write a completed file with no axis in it and a download would apply nothing, both as 0.
bool not_open(uint16_t connect_no) { return open_connection(connect_no) == nullptr; }

// Collects all axes and coordinate systems in memory and saves once at the end. Any error returns
// before save_file, so the file on disk keeps its old contents.
int upload(uint16_t connect_no, const char* name) {
  if (bad_connect(connect_no) || not_open(connect_no)) return kErrNoConnection;
  if (!name_ok(name)) return kErrArg;
  char path[kNameMax + 1];
  Path_To_Abs(name, path);
  IniPtr ini(nullptr, ini_free);
  int rc = load_file(path, ini);
  if (rc != kOk) return rc;
  const ParaStore store = object_store(ini.get());
  for (uint16_t axis = 0; axis < card(connect_no).axis_count; ++axis) {
    rc = upload_axis(connect_no, axis, store);
    if (rc != kOk) return rc;
  }
  for (uint16_t crd = 0; crd < liner_count(connect_no); ++crd) {
    rc = upload_liner(connect_no, crd, store);
    if (rc != kOk) return rc;
  }
  // The mark goes in after every section has been collected; download refuses a file without it.
  if (!store.put("CardInf", "FileValid", para_int_text(kFileValid))) return kErrArg;
  return save_file(ini.get(), path);
}

int download(uint16_t connect_no, const char* name) {
  if (bad_connect(connect_no) || not_open(connect_no)) return kErrNoConnection;
  if (!name_ok(name)) return kErrArg;
  char path[kNameMax + 1];
  Path_To_Abs(name, path);
  IniPtr ini(nullptr, ini_free);
  // Any load failure is reported as kNotValid here, unlike in upload, which passes on the code
  // from load_file.
  if (load_file(path, ini) != kOk) return kNotValid;
  const char* mark = ini_get(ini.get(), "CardInf", "FileValid", nullptr);
  if (mark == nullptr || profile_long(mark) != kFileValid) return kNotValid;
  const ParaStore store = object_store(ini.get());
  const uint16_t axes = card(connect_no).axis_count;
  const uint16_t liners = liner_count(connect_no);
  // The first pass only parses and checks, the second sends. A bad value in the last section is
  // thus found before the first setter runs. A setter failing in the second pass still leaves the
  // earlier ones applied.
  for (bool apply : {false, true}) {
    for (uint16_t axis = 0; axis < axes; ++axis) {
      const int rc = download_axis(connect_no, axis, store, apply);
      if (rc != kOk) return rc;
    }
    for (uint16_t crd = 0; crd < liners; ++crd) {
      const int rc = download_liner(connect_no, crd, store, apply);
      if (rc != kOk) return rc;
    }
  }
  return kOk;
}

}  // namespace

std::string para_int_text(long value) { return std::to_string(value); }

// Prefers three decimals and uses more digits only when those would change the value: 0.1 gives
// 0.100, while 0.0125 does not survive rounding to three decimals and gives 0.0125.
std::string para_double_text(double value, bool f32) {
  // Rounds to float first, so the text describes the value at the precision it is used with.
  const double v = f32 ? static_cast<double>(static_cast<float>(value)) : value;
  std::string text = fixed3_text(v);
  if (reads_back(text, v, f32)) return text;
  if (f32) {
    // The float overload gives the short form: one third becomes 0.33333334 instead of the long
    // digits of the widened double.
    text = shortest_text(static_cast<float>(v));
    if (reads_back(text, v, true)) return text;
  }
  return shortest_text(v);
}

int with_base(int base, int rc) {
  // Added as unsigned, where wrapping is defined. Base 50000 with result 3 gives 50003; base 40000
  // with result 30000 would be 70000, beyond 16 bits, and gives 40999.
  const uint32_t sum = static_cast<uint32_t>(base) + static_cast<uint32_t>(rc);
  return sum > 0xFFFF ? base + kOverflowCode : static_cast<int>(sum);
}

// Starts from the upload defaults, lets the getters overwrite what they can deliver, then writes
// the section. The store is not touched until every getter has run, so a failing getter leaves the
// section as it was. Throws std::bad_alloc when the store refuses a value.
int upload_axis(uint16_t connect_no, uint16_t axis, const ParaStore& store) {
  const auto& keys = key_table();
  Values v;
  for (size_t i = 0; i < kKeyCount; ++i) v[i] = keys[i].def.upload_default;
  const int rc = run_calls(kGetters, std::size(kGetters), connect_no, axis, v);
  if (rc != kOk) return rc;
  const bool local = axis_kind(connect_no, axis).local;
  const std::string section = axis_section(axis);
  for (size_t i = 0; i < kKeyCount; ++i) {
    // A bus axis gets no entry for local keys: its section holds PulseUnit but not PulseMode.
    if (keys[i].def.local && !local) continue;
    if (!store.put(section.c_str(), keys[i].name.c_str(), value_text(keys[i].def, v[i]))) throw std::bad_alloc();
  }
  return kOk;
}

// Parses the complete section before any setter runs; with apply false it stops after the check.
// The first setter switches the INP mode off and the last one gives it the file's values, so if a
// call between them fails, INP stays off.
int download_axis(uint16_t connect_no, uint16_t axis, const ParaStore& store, bool apply) {
  const std::string section = axis_section(axis);
  // An axis without a section keeps its current settings and counts as success.
  if (!store.has_section(section.c_str())) return kOk;
  Values v;
  if (!read_axis_values(store, section, v)) return kErrArg;
  if (!apply) return kOk;
  // Model 260 ends after the ALM mode and a bus axis after signal map 4: both fall out of
  // the calls' flags.
  return run_calls(kSetters, std::size(kSetters), connect_no, axis, v);
}

// Stricter than the axis upload: any result but kOk ends it, including the codes run_calls
// tolerates. The section is written only after both getters have succeeded.
int upload_liner(uint16_t connect_no, uint16_t crd, const ParaStore& store) {
  LinerValues v;
  for (size_t i = 0; i < kLinerKeyCount; ++i) v[i] = kLinerKeys[i].upload_default;
  int rc = pax_get_vector_profile_unit(connect_no, crd, &v[kLStartVel], &v[kLRunVel], &v[kLTacc], &v[kLTdec],
                                       &v[kLStopVel]);
  if (rc != kOk) return with_base(kBaseVectorProfile, rc);
  rc = pax_get_vector_s_profile(connect_no, crd, 0, &v[kLTspara]);
  if (rc != kOk) return with_base(kBaseVectorSProfile, rc);
  const std::string section = liner_section(crd);
  for (size_t i = 0; i < kLinerKeyCount; ++i) {
    if (!store.put(section.c_str(), kLinerKeys[i].name, value_text(kLinerKeys[i], v[i]))) throw std::bad_alloc();
  }
  return kOk;
}

// Same scheme as download_axis: no section means nothing to do, all keys are parsed before the
// first setter, and apply false ends after the check. Both setters must return kOk.
int download_liner(uint16_t connect_no, uint16_t crd, const ParaStore& store, bool apply) {
  const std::string section = liner_section(crd);
  if (!store.has_section(section.c_str())) return kOk;
  LinerValues v;
  std::string text;
  for (size_t i = 0; i < kLinerKeyCount; ++i) {
    v[i] = kLinerKeys[i].download_default;
    // A missing key keeps the default set just above; only a key that is present and malformed
    // refuses the section.
    if (store.get(section.c_str(), kLinerKeys[i].name, text) && !parse_double(text, v[i])) return kErrArg;
  }
  if (!apply) return kOk;
  int rc = pax_set_vector_profile_unit(connect_no, crd, v[kLStartVel], v[kLRunVel], v[kLTacc], v[kLTdec], v[kLStopVel]);
  if (rc != kOk) return with_base(kBaseVectorProfile, rc);
  rc = pax_set_vector_s_profile(connect_no, crd, 0, v[kLTspara]);
  return rc != kOk ? with_base(kBaseVectorSProfile, rc) : kOk;
}

}  // namespace pax

extern "C" {

// Copies the name as given, without adding a directory. The caller's buffer must hold 256 bytes,
// as that is the bound passed on.
PAX_API uint16_t Path_To_Abs(const char* name, char* path) {
  if (name == nullptr || path == nullptr) return pax::kErrArg;
  pax::copy_bounded(path, static_cast<int>(pax::kNameMax + 1), name);
  return 0;
}

PAX_API uint16_t pax_upload_parafile_ex(uint16_t ConnectNo, const char* FileName) {
  const int rc = pax::guarded([&] { return pax::upload(ConnectNo, FileName); });
  if (rc != pax::kOk) {
    pax::trace(rc, "pax_upload_parafile(ConnectNo:%d,FileName:%s)=%d\n", ConnectNo, pax::trace_text(FileName), rc);
  }
  return pax::api_result(rc);
}

PAX_API uint16_t pax_upload_parafile(uint16_t ConnectNo, const char* FileName) {
  return pax_upload_parafile_ex(ConnectNo, FileName);
}

PAX_API uint16_t pax_download_parafile_ex(uint16_t ConnectNo, const char* FileName) {
  const int rc = pax::guarded([&] { return pax::download(ConnectNo, FileName); });
  // An unloadable or unmarked file is returned to the caller without a trace line; other failures
  // are traced.
  if (rc != pax::kOk && rc != pax::kNotValid) {
    pax::trace(rc, "pax_download_parafile(ConnectNo:%d,FileName:%s)=%d\n", ConnectNo, pax::trace_text(FileName), rc);
  }
  return pax::api_result(rc);
}

PAX_API uint16_t pax_download_parafile(uint16_t ConnectNo, const char* FileName) {
  return pax_download_parafile_ex(ConnectNo, FileName);
}

// Updates one axis section in an existing or new file. It does not add the FileValid mark, so a
// file created here alone can be read back by RVPAXReadParaFromFileToCard but is refused by a full
// download.
PAX_API uint16_t WriteParaToFileFromCard(uint16_t connect_no, uint16_t axis, const char* path) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  if (path == nullptr) return pax::kErrArg;
  return pax::api_result(pax::guarded([&] {
    pax::IniPtr ini(nullptr, ini_free);
    int rc = pax::load_file(path, ini);
    if (rc == pax::kOk) rc = pax::upload_axis(connect_no, axis, pax::object_store(ini.get()));
    return rc == pax::kOk ? pax::save_file(ini.get(), path) : rc;
  }));
}

PAX_API uint16_t WriteLinerParaToFileFromCard(uint16_t connect_no, uint16_t crd, const char* path) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  // Only coordinate systems 0 to 3 have a section, so 4 and above are refused before the file is
  // opened.
  if (path == nullptr || crd >= pax::kLinerSections) return pax::kErrArg;
  return pax::api_result(pax::guarded([&] {
    pax::IniPtr ini(nullptr, ini_free);
    int rc = pax::load_file(path, ini);
    if (rc == pax::kOk) rc = pax::upload_liner(connect_no, crd, pax::object_store(ini.get()));
    return rc == pax::kOk ? pax::save_file(ini.get(), path) : rc;
  }));
}

// Does not ask for the FileValid mark. A missing file or section therefore returns success with
// nothing applied.
PAX_API uint16_t ReadLinerParaFromFileToCard(uint16_t connect_no, uint16_t crd, const char* path) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  if (path == nullptr || crd >= pax::kLinerSections) return pax::kErrArg;
  return pax::api_result(pax::guarded([&] {
    pax::IniPtr ini(nullptr, ini_free);
    if (pax::load_file(path, ini) != pax::kOk) return pax::kErrArg;
    const pax::ParaStore store = pax::object_store(ini.get());
    // The same section goes through twice, first only checked and then sent to the controller.
    const int rc = pax::download_liner(connect_no, crd, store, false);
    return rc != pax::kOk ? rc : pax::download_liner(connect_no, crd, store, true);
  }));
}

PAX_API uint16_t RVPAXReadParaFromFileToCard(uint16_t connect_no, uint16_t axis, const char* path) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  if (path == nullptr) return pax::kErrArg;
  return pax::api_result(pax::guarded([&] {
    pax::IniPtr ini(nullptr, ini_free);
    if (pax::load_file(path, ini) != pax::kOk) return pax::kErrArg;
    // One call with apply true is enough for a single axis, because download_axis checks the whole
    // section before its first setter. The FileValid mark is not consulted here.
    return pax::download_axis(connect_no, axis, pax::object_store(ini.get()), true);
  }));
}

}  // extern "C"
