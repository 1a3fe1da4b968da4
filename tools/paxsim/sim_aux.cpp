// Auxiliary services of the virtual controller: the distance travelled and still to go of an
// axis, the follower list, tangent following, axis conflict, acute angle, dispensing and jog
// profiles kept as written, a user library that keeps its parameters, and serial ports that
// hand back on their reads what was written to them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim_held.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdSetAcuteAngle = 284,
  kCmdGetAcuteAngle = 285,
  kCmdSetTangentFollow = 434,
  kCmdGetTangentFollow = 435,
  kCmdDisableFollowMove = 436,
  kCmdSetAxisConflict = 486,
  kCmdGetAxisConflict = 487,
  kCmdDistanceToStart = 558,
  kCmdSetFollowAxes = 590,
  kCmdGetFollowAxes = 591,
  kCmdComSetMode = 4000,
  kCmdComRead = 4001,
  kCmdComWrite = 4002,
  kCmdGlueSetProcess = 5100,
  kCmdGlueGetProcess = 5101,
  kCmdGlueSetDrop = 5102,
  kCmdGlueGetDrop = 5103,
  kCmdGlueSetSpeed = 5104,
  kCmdGlueGetSpeed = 5105,
  kCmdSetJogProfile = 5200,
  kCmdGetJogProfile = 5201,
  kCmdUserlibLoad = 11000,
  kCmdUserlibSetParameter = 11001,
  kCmdUserlibGetParameter = 11002,
};

constexpr Kept kKept[] = {
    {kCmdSetAcuteAngle, kCmdGetAcuteAngle, 2, 17},
    {kCmdSetTangentFollow, kCmdGetTangentFollow, 1, 11},
    {kCmdSetAxisConflict, kCmdGetAxisConflict, 0, 21},
};

// Profiles of u32 words behind a u32 index, read back as a counted reply.
struct WordProfile {
  uint16_t set, get;
  uint32_t words;
};
constexpr WordProfile kProfiles[] = {
    {kCmdGlueSetProcess, kCmdGlueGetProcess, 7},
    {kCmdGlueSetSpeed, kCmdGlueGetSpeed, 6},
    {kCmdSetJogProfile, kCmdGetJogProfile, 13},
};
constexpr uint32_t kDropWords = 10;  // index, three floats, a 24-byte record
constexpr uint16_t kMaxFollowAxes = 63;
constexpr double kThousand = 1000.0;
constexpr size_t kDistanceReply = 5;  // reply bytes before the two values
constexpr uint16_t kMaxComBytes = 512;
constexpr size_t kComBuffer = 4096;

const WordProfile* profile_of(uint16_t code) {
  for (const WordProfile& p : kProfiles) {
    if (p.set == code || p.get == code) return &p;
  }
  return nullptr;
}

int32_t set_profile(Call& c) {
  const WordProfile* p = profile_of(c.req.command());
  uint32_t index = 0;
  if (p == nullptr || c.req.payload_size() != (1 + p->words) * 4 || !c.req.get(0, index)) return kBadArg;
  hold_bytes(c.st, p->set, index, c.req.payload() + 4, p->words * 4);
  return kOk;
}

int32_t get_profile(Call& c) {
  const WordProfile* p = profile_of(c.req.command());
  uint32_t index = 0;
  if (p == nullptr || !c.req.get(0, index)) return kBadArg;
  std::vector<uint32_t> words(p->words, 0);
  if (const std::vector<uint8_t>* v = held_bytes(c.st, p->set, index)) std::memcpy(words.data(), v->data(), v->size());
  put_words(c, words.data(), words.size());
  return kOk;
}

// The drop profile is one record; its getter names no index.
int32_t set_drop(Call& c) {
  if (c.req.payload_size() != kDropWords * 4) return kBadArg;
  hold_bytes(c.st, kCmdGlueSetDrop, 0, c.req.payload(), kDropWords * 4);
  return kOk;
}

int32_t get_drop(Call& c) {
  uint32_t words[kDropWords] = {};
  if (const std::vector<uint8_t>* v = held_bytes(c.st, kCmdGlueSetDrop, 0)) std::memcpy(words, v->data(), sizeof words);
  put_words(c, words, kDropWords);
  return kOk;
}

// Following ends: the follower's values are forgotten.
int32_t disable_follow(Call& c) {
  uint16_t follower = 0;
  if (!c.req.get(0, follower)) return kBadArg;
  c.st.extras.held.erase(uint64_t{kCmdSetTangentFollow} << 32 | (follower & 0xFFu));
  return kOk;
}

// ---- follower list: u16 crd, u16 n, n axes ----

int32_t set_follow_axes(Call& c) {
  uint16_t crd = 0, n = 0;
  if (!c.req.fields(crd, n) || n > kMaxFollowAxes || c.req.payload_size() != 4u + 2u * n) return kBadArg;
  if (crd >= c.st.board.model.coords) return kBadArg;
  for (uint16_t k = 0; k < n; ++k) {
    uint16_t axis = 0;
    if (!c.req.get(4 + 2 * k, axis) || axis >= c.st.axes.size()) return kBadArg;
  }
  hold_bytes(c.st, kCmdSetFollowAxes, crd, c.req.payload() + 2, 2u + 2u * n);
  return kOk;
}

int32_t get_follow_axes(Call& c) {
  uint16_t crd = 0;
  if (!c.req.get(0, crd)) return kBadArg;
  if (const std::vector<uint8_t>* v = held_bytes(c.st, kCmdSetFollowAxes, crd)) {
    c.reply.bytes(v->data(), v->size());
  } else {
    c.reply.put(uint16_t{0});
  }
  return kOk;
}

// ---- distance to start: the selector names an axis; the distance travelled since its move
// began and the distance still to its target, in thousandths ----

int32_t distance_to_start(Call& c) {
  uint8_t selector = 0;
  if (c.req.payload_size() != 17 || !c.req.get(4, selector)) return kBadArg;
  Axis* a = axis_at(c.st, selector);
  if (a == nullptr) return kBadArg;
  const double pos = a->position(c.now);
  const bool moving = a->mode != RunMode::kIdle;
  const double travelled = moving ? pos - a->origin : 0;
  const double to_go = moving && a->mode == RunMode::kPoint ? a->target - pos : 0;
  c.reply.at(pax::kReplyHead + kDistanceReply)
      .put(static_cast<int32_t>(std::trunc(travelled * kThousand)))
      .put(static_cast<int32_t>(std::trunc(to_go * kThousand)));
  return kOk;
}

// ---- user library ----

int32_t userlib_load(Call& c) {
  const std::string name = c.req.text(0);
  if (name.empty() || c.req.payload_size() != name.size() + 1) return kBadArg;
  hold_bytes(c.st, kCmdUserlibLoad, 0, reinterpret_cast<const uint8_t*>(name.data()), name.size());
  return kOk;
}

int32_t userlib_set(Call& c) {
  uint32_t type = 0;
  if (!c.req.get(0, type)) return kBadArg;
  if (held_bytes(c.st, kCmdUserlibLoad, 0) == nullptr) return kWrongState;
  hold_bytes(c.st, kCmdUserlibSetParameter, type, c.req.payload() + 4, c.req.payload_size() - 4);
  return kOk;
}

// At most the asked length of what was set under the type.
int32_t userlib_get(Call& c) {
  uint32_t type = 0, length = 0;
  if (!c.req.fields(type, length)) return kBadArg;
  if (held_bytes(c.st, kCmdUserlibLoad, 0) == nullptr) return kWrongState;
  if (const std::vector<uint8_t>* v = held_bytes(c.st, kCmdUserlibSetParameter, type)) {
    c.reply.bytes(v->data(), std::min<size_t>({v->size(), length, c.reply.room()}));
  }
  return kOk;
}

// ---- serial ports: a loopback per port ----

int32_t com_set_mode(Call& c) {
  uint16_t port = 0, mode = 0;
  if (!c.req.fields(port, mode)) return kBadArg;
  const uint8_t bytes[2] = {static_cast<uint8_t>(mode), static_cast<uint8_t>(mode >> 8)};
  hold_bytes(c.st, kCmdComSetMode, port, bytes, sizeof bytes);
  return kOk;
}

int32_t com_read(Call& c) {
  uint16_t port = 0, count = 0;
  if (!c.req.fields(port, count) || count > kMaxComBytes) return kBadArg;
  std::deque<uint8_t>& q = c.st.extras.com[port];
  const size_t n = std::min<size_t>(q.size(), count);
  for (size_t k = 0; k < n; ++k) {
    c.reply.put(q.front());
    q.pop_front();
  }
  return kOk;
}

// port, length, the bytes padded to whole u16 values; answered with the bytes taken.
int32_t com_write(Call& c) {
  uint16_t port = 0, length = 0;
  if (!c.req.fields(port, length) || length > kMaxComBytes || c.req.payload_size() != 4u + length + length % 2u) {
    return kBadArg;
  }
  std::deque<uint8_t>& q = c.st.extras.com[port];
  const size_t taken = std::min<size_t>(length, kComBuffer - std::min(q.size(), kComBuffer));
  q.insert(q.end(), c.req.payload() + 4, c.req.payload() + 4 + taken);
  c.reply.put(static_cast<uint16_t>(taken));
  return kOk;
}

}  // namespace

void install_aux(Core& core, State&) {
  add_kept<kKept>(core);
  for (const WordProfile& p : kProfiles) core.add({{p.set, set_profile}, {p.get, get_profile}});
  core.add({
      {kCmdDisableFollowMove, disable_follow},
      {kCmdSetFollowAxes, set_follow_axes},
      {kCmdGetFollowAxes, get_follow_axes},
      {kCmdDistanceToStart, distance_to_start},
      {kCmdGlueSetDrop, set_drop},
      {kCmdGlueGetDrop, get_drop},
      {kCmdUserlibLoad, userlib_load},
      {kCmdUserlibSetParameter, userlib_set},
      {kCmdUserlibGetParameter, userlib_get},
      {kCmdComSetMode, com_set_mode},
      {kCmdComRead, com_read},
      {kCmdComWrite, com_write},
  });
}

}  // namespace paxsim
