// Five-axis model of the virtual controller: the kinematic model, tool length compensation,
// normal direction control and gap compare kept as written, and forward and inverse
// kinematics of a table-tilting machine (A about X, C about Z, tool along -Z). Also the
// keep-and-give helpers the further features share.
#include <cmath>
#include <cstring>
#include <numbers>

#include "api/fiveaxis_commands.h"
#include "sim_held.h"

namespace paxsim {

const std::vector<uint8_t>* held_bytes(const State& st, uint16_t command, uint32_t key) {
  const auto it = st.extras.held.find(uint64_t{command} << 32 | key);
  return it == st.extras.held.end() ? nullptr : &it->second;
}

void hold_bytes(State& st, uint16_t command, uint32_t key, const uint8_t* from, size_t n) {
  st.extras.held[uint64_t{command} << 32 | key].assign(from, from + n);
}

bool key_of(const Request& req, size_t len, uint32_t& key) {
  if (req.payload_size() < len) return false;
  key = 0;
  for (size_t i = 0; i < len; ++i) key |= uint32_t{req.payload()[i]} << (8 * i);
  return true;
}

namespace {

const Kept* row_of(std::span<const Kept> table, uint16_t code) {
  for (const Kept& k : table) {
    if (k.set == code || k.get == code) return &k;
  }
  return nullptr;
}

}  // namespace

int32_t keep(Call& c, std::span<const Kept> table) {
  const Kept* k = row_of(table, c.req.command());
  uint32_t key = 0;
  if (k == nullptr) return kNotSupported;
  if (c.req.payload_size() != size_t{k->key_len} + k->value_len || !key_of(c.req, k->key_len, key)) return kBadArg;
  hold_bytes(c.st, k->set, key, c.req.payload() + k->key_len, k->value_len);
  return kOk;
}

int32_t give(Call& c, std::span<const Kept> table) {
  const Kept* k = row_of(table, c.req.command());
  uint32_t key = 0;
  if (k == nullptr) return kNotSupported;
  if (!key_of(c.req, k->key_len, key)) return kBadArg;
  if (const std::vector<uint8_t>* v = held_bytes(c.st, k->set, key)) {
    c.reply.bytes(v->data(), v->size());
  } else {
    const std::vector<uint8_t> zeros(k->value_len, 0);
    c.reply.bytes(zeros.data(), zeros.size());
  }
  return kOk;
}

void put_words(Call& c, const uint32_t* words, size_t n) {
  c.reply.put(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) c.reply.put(words[i]);
}

namespace {

using namespace pax::fiveaxis;

constexpr size_t kCrd = 2;  // the u16 coordinate system in front of each value
constexpr size_t kJoints = 5;
constexpr size_t kVector = 3 * sizeof(double);

constexpr Kept kModel[] = {
    {kCmdSetKinematicType, kCmdGetKinematicType, kCrd, 2},
    {kCmdSetEnable, kCmdGetEnable, kCrd, 2},
    {kCmdSetPositionType, kCmdGetPositionType, kCrd, 2},
    {kCmdSetVectorA, kCmdGetVectorA, kCrd, kVector},
    {kCmdSetVectorB, kCmdGetVectorB, kCrd, kVector},
    {kCmdSetVectorC, kCmdGetVectorC, kCrd, kVector},
    {kCmdSetJointOffset, kCmdGetJointOffset, kCrd, kVector},
    {kCmdSetToolLength, kCmdGetToolLength, kCrd, sizeof(double)},
    {kCmdSetRotateLimits, kCmdGetRotateLimits, kCrd, 2 * sizeof(double)},
    {kCmdSetWorkpieceMode, kCmdGetWorkpieceMode, kCrd, 4},
    {kCmdSetWorkpieceOffset, kCmdGetWorkpieceOffset, 2 * kCrd, kJoints * sizeof(double)},
    {kCmdSetToolLengthComp, kCmdGetToolLengthComp, 2, sizeof(double)},
    {kCmdSetNormalDirection, kCmdGetNormalDirection, kCrd, 4},
    {kCmdSetGapCmp, kCmdGetGapCmp, kCrd, 5 * 2 + 4 + kVector},
};

// ---- joint directions: u32 crd and five words, read back as a counted reply ----

int32_t set_directions(Call& c) {
  uint32_t crd = 0;
  if (c.req.payload_size() != (1 + kJoints) * sizeof(uint32_t) || !c.req.get(0, crd) || crd > UINT8_MAX) {
    return kBadArg;
  }
  hold_bytes(c.st, kCmdSetJointsDirection, crd, c.req.payload() + sizeof crd, kJoints * sizeof(uint32_t));
  return kOk;
}

int32_t get_directions(Call& c) {
  uint8_t crd = 0;
  if (!c.req.get(0, crd)) return kBadArg;
  uint32_t words[kJoints] = {};
  if (const std::vector<uint8_t>* v = held_bytes(c.st, kCmdSetJointsDirection, crd)) {
    std::memcpy(words, v->data(), sizeof words);
  }
  put_words(c, words, kJoints);
  return kOk;
}

// ---- kinematics ----

double held_double(const State& st, uint16_t crd) {
  double tool = 0;
  if (const std::vector<uint8_t>* v = held_bytes(st, kCmdSetToolLength, crd)) std::memcpy(&tool, v->data(), sizeof tool);
  return tool;
}

// The tool tip's offset from the spindle point for the rotary joints a and c (degrees): the
// tool vector (0, 0, -tool) turned about X by a, then about Z by c.
void tool_offset(double tool, double a_deg, double c_deg, double (&out)[3]) {
  const double a = a_deg * std::numbers::pi / 180.0;
  const double cz = c_deg * std::numbers::pi / 180.0;
  const double y = tool * std::sin(a);
  const double z = -tool * std::cos(a);
  out[0] = -y * std::sin(cz);
  out[1] = y * std::cos(cz);
  out[2] = z;
}

// crd and five doubles: forward adds the tool offset to the linear joints, inverse takes it off;
// the rotary joints pass through.
int32_t kinematics(Call& c) {
  uint16_t crd = 0;
  double v[kJoints] = {};
  if (c.req.payload_size() != kCrd + sizeof v || !c.req.get(0, crd) || crd >= c.st.board.model.coords) return kBadArg;
  std::memcpy(v, c.req.payload() + kCrd, sizeof v);
  for (const double x : v) {
    if (!std::isfinite(x)) return kBadArg;
  }
  double off[3];
  tool_offset(held_double(c.st, crd), v[3], v[4], off);
  const double sign = c.req.command() == kCmdInverse ? -1.0 : 1.0;
  for (size_t i = 0; i < 3; ++i) v[i] += sign * off[i];
  c.reply.bytes(v, sizeof v);
  return kOk;
}

}  // namespace

void install_fiveaxis(Core& core, State&) {
  add_kept<kModel>(core);
  core.add({
      {kCmdSetJointsDirection, set_directions},
      {kCmdGetJointsDirection, get_directions},
      {kCmdForward, kinematics},
      {kCmdForwardEx, kinematics},
      {kCmdInverse, kinematics},
  });
}

}  // namespace paxsim
