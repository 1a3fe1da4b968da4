// Register-mapped command path: command blocks written into the extension module's holding
// registers, the completion poll, and the direct reads of its done, position, IO and coils.
#include "command/register_path.h"

#include <cstring>
#include <initializer_list>

#include "command/packet.h"
#include "support/convert.h"
#include "support/result.h"
#include "pax/pax_modbus.h"
#include "transport/connection.h"

// Each block command runs in one cycle: a guard checks the connection, the module flag and, where
// one applies, the axis; a Block collects the registers; and, under g_csCanSend, the block is
// written from register 1 and register 1 is polled until the module clears it. Getters read their
// results from register 3 before they release that lock. Done, position, IO and coil reads bypass
// both the block and the lock. Can_InitializeCriticalSection has to run first for a connection,
// because the guards refuse one whose entry in this array is not 1.
uint32_t m_IfUseCanModle[255];

namespace pax {

std::mutex g_csCanSend;

// The returned reference leads to one shared object, and the wait loop rereads the interval on
// each pass, so a change also reaches a wait already under way.
CanTiming& can_timing() {
  static CanTiming timing;
  return timing;
}

bool can_module_present(uint16_t connect_no) {
  return !bad_connect(connect_no) && m_IfUseCanModle[connect_no] == 1;
}

}  // namespace pax

namespace {

using pax::kErrArg;
using pax::kOk;

// Register map of the module.
constexpr uint16_t kStateAddr = 0;
// This register has two roles: it receives the command code as the first register of a block, and
// it is then polled as the status, 0 meaning finished.
constexpr uint16_t kCmdAddr = 1;
// A getter block fills just registers 1 and 2 (code and axis), so its results begin directly
// behind it.
constexpr uint16_t kResultAddr = 3;
// One register per axis: with axes 0 to 99 the last is 199, directly below the position area.
constexpr uint16_t kCheckDoneAddr = 100;
// Two registers per axis, low word first: axis 99 uses 398 and 399, directly below the IO area at
// 400.
constexpr uint16_t kPositionAddr = 200;
constexpr uint16_t kAxisIoAddr = 400;
constexpr uint16_t kInCoilAddr = 0;
// Input coils therefore end at 999, and the read functions pass this value as the end of the input
// area.
constexpr uint16_t kOutCoilAddr = 1000;
constexpr uint32_t kCoilSpace = 65536;
constexpr uint16_t kModulePresent = 0xFEFE;
// The other 15 bits carry the error code, so a status of 0x8005 is failure 5.
constexpr uint16_t kFailedBit = 0x8000;
// A failure status whose code bits are all 0 must not read as success.
constexpr int kModuleFailedNoCode = 65535;

// Command codes of the blocks.
enum CanCode : uint16_t {
  // A code stays in the polled register until the module replaces it, so it must be neither 0
  // (finished) nor have the top bit set (failed). Set and get codes keep no fixed distance: equiv
  // uses 1 and 100, backlash 19 and 107.
  kSetEquiv = 1, kSetProfileUnit = 2, kSetSprofile = 3, kSetHomeMode = 4, kSetHomePinLogic = 5,
  kSetHomeProfileUnit = 6, kPmoveUnit = 7, kVmove = 8, kHmove = 9, kStopAxis = 10,
  kEmgStop = 11, kSetElMode = 12, kSetEmgMode = 13, kSetSoftlimitUnit = 14,
  kWriteOutBitEx = 15, kWriteOutPortEx = 16, kSetPositionUnit = 17, kSetPulseMode = 18,
  kSetBacklash = 19, kSetAlmMode = 20,
  kGetEquiv = 100, kGetProfileUnit = 101, kGetSprofile = 102, kGetHomeMode = 103,
  kGetHomePinLogic = 104, kGetHomeProfileUnit = 105, kGetBacklash = 107, kGetElMode = 108,
  kGetEmgMode = 109, kGetSoftlimitUnit = 110, kGetAlmMode = 111,
};

// The soft limit block reaches this size: code, axis, three u16, two f32 of two registers each and
// three spares make 12. Regs shares the bound, and its largest read is 10 registers.
constexpr size_t kMaxBlock = 12;  // the longest block: code, axis and ten parameter registers

// One command block as the u16 registers written from register 1.
class Block {
 public:
  explicit Block(uint16_t code) { reg(code); }
  // A register beyond the twelfth is dropped and ok_ stays true, so a longer command needs a
  // larger kMaxBlock first.
  Block& reg(uint16_t v) {
    if (n_ < kMaxBlock) regs_[n_++] = static_cast<int16_t>(v);
    return *this;
  }
  // The low word goes first: 0x00012345 becomes 0x2345, then 0x0001. Regs::u32 reads pairs back in
  // the same order.
  Block& u32(uint32_t v) { return reg(static_cast<uint16_t>(v)).reg(static_cast<uint16_t>(v >> 16)); }
  // A value beyond f32 (or NaN) spoils the block: it is refused with 2, never written.
  Block& f32(double v) {
    // Starting from 0 keeps the copied bits defined when the conversion is refused; ok_ is not set
    // back to true by later values.
    float f = 0;
    if (!pax::to_f32(v, f)) ok_ = false;
    uint32_t image;
    std::memcpy(&image, &f, sizeof image);
    return u32(image);
  }
  const int16_t* data() const { return regs_; }
  uint16_t size() const { return n_; }
  bool ok() const { return ok_; }

 private:
  int16_t regs_[kMaxBlock] = {};
  uint16_t n_ = 0;
  bool ok_ = true;
};

// Registers read back, with typed views of a position in them.
struct Regs {
  int16_t r[kMaxBlock] = {};
  // The cast to unsigned comes before any widening; otherwise a low word of 0x8000 or more would
  // sign-extend and fill the high half in u32.
  uint16_t u16(size_t i) const { return static_cast<uint16_t>(r[i]); }
  uint32_t u32(size_t i) const { return u16(i) | static_cast<uint32_t>(u16(i + 1)) << 16; }
  double f32(size_t i) const {
    const uint32_t image = u32(i);
    float f;
    std::memcpy(&f, &image, sizeof f);
    return f;
  }
};

// Null outputs are skipped here, which lets callers of the getters leave out values they do not
// need.
template <class T>
void put_out(T* out, T value) {
  if (out) *out = value;
}

// 9 for a bad number, 2 without module; index only after the number is checked.
int module_guard(uint16_t connect_no) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  return pax::can_module_present(connect_no) ? kOk : kErrArg;
}

// Connection and module errors take precedence over a bad axis; the highest axis accepted is 99.
int axis_guard(uint16_t connect_no, uint16_t axis) {
  const int rc = module_guard(connect_no);
  if (rc != kOk) return rc;
  return axis < pax::kCanMaxAxes ? kOk : kErrArg;
}

// Writes the block and waits for the module; the caller holds g_csCanSend.
int write_and_wait(uint16_t connect_no, const Block& block) {
  // A spoiled block is turned away before the first register write, so the module sees no part of
  // it.
  if (!block.ok()) return kErrArg;
  const int rc = pax_set_modbus_4x(connect_no, kCmdAddr, block.size(), block.data());
  return rc != kOk ? rc : WaitForFinishAction(connect_no);
}

// The lock spans both the write and the poll, so commands on other connections wait too. The mutex
// is not recursive: code that already holds it must call write_and_wait instead, as run_getter
// does.
int run_setter(uint16_t connect_no, const Block& block) {
  std::lock_guard<std::mutex> lock(pax::g_csCanSend);
  return write_and_wait(connect_no, block);
}

int set_axis(uint16_t connect_no, uint16_t axis, const Block& block) {
  const int rc = axis_guard(connect_no, axis);
  return rc != kOk ? rc : run_setter(connect_no, block);
}

// Writes [code, axis], waits, and reads count result registers from register 3.
int run_getter(uint16_t connect_no, uint16_t code, uint16_t axis, uint16_t count, Regs& out) {
  int rc = axis_guard(connect_no, axis);
  if (rc != kOk) return rc;
  // The lock is taken after the guard, so a refused call does not queue, and it is held through
  // the result read because another block's parameters would overwrite register 3 onwards.
  std::lock_guard<std::mutex> lock(pax::g_csCanSend);
  rc = write_and_wait(connect_no, Block(code).reg(axis));
  if (rc != kOk) return rc;
  // The count must not exceed kMaxBlock, the size of the array in out.
  return pax_get_modbus_4x(connect_no, kResultAddr, count, out.r);
}

// Getters whose results are consecutive registers (u16 each) or register pairs (f32 each),
// delivered in order to the outputs that are given.
int get_u16s(uint16_t connect_no, uint16_t code, uint16_t axis, std::initializer_list<uint16_t*> outs) {
  // The registers of skipped outputs are still read, so the later ones keep their places. On
  // failure no output is touched.
  Regs r;
  const int rc = run_getter(connect_no, code, axis, static_cast<uint16_t>(outs.size()), r);
  if (rc != kOk) return rc;
  size_t i = 0;
  for (uint16_t* out : outs) put_out(out, r.u16(i++));
  return kOk;
}

int get_f32s(uint16_t connect_no, uint16_t code, uint16_t axis, std::initializer_list<double*> outs) {
  Regs r;
  // Each double takes a pair of registers, so the five profile values request 10.
  const int rc = run_getter(connect_no, code, axis, static_cast<uint16_t>(2 * outs.size()), r);
  if (rc != kOk) return rc;
  size_t i = 0;
  for (double* out : outs) put_out(out, r.f32(2 * i++));
  return kOk;
}

// Base plus axis is computed by the callers before this guard runs, but it is used only once the
// axis has passed. Without g_csCanSend, these reads do not wait for a command block to finish.
int read_regs(uint16_t connect_no, uint16_t axis, uint16_t base, uint16_t count, Regs& out) {
  const int rc = axis_guard(connect_no, axis);
  return rc != kOk ? rc : pax_get_modbus_4x(connect_no, base, count, out.r);
}

// Reads count coils from start; false when they would run past the area's end.
int read_coils(uint16_t connect_no, uint32_t start, uint32_t count, uint32_t area_end, uint8_t* bytes) {
  const int rc = module_guard(connect_no);
  if (rc != kOk) return rc;
  // The first test keeps the subtraction from wrapping. Example: 32 coils from 992 with the area
  // ending at 1000 leave 8, so the read is refused with kErrArg.
  if (start >= area_end || count > area_end - start) return kErrArg;
  return pax_get_modbus_0x(connect_no, static_cast<uint16_t>(start), static_cast<uint16_t>(count), bytes);
}

int read_bit(uint16_t connect_no, uint32_t start, uint32_t area_end, uint8_t* level) {
  uint8_t byte = 0;
  const int rc = read_coils(connect_no, start, 1, area_end, &byte);
  // The requested coil is the lowest bit of the byte; the mask makes the delivered level exactly 0
  // or 1.
  if (rc == kOk) put_out(level, static_cast<uint8_t>(byte & 1));
  return rc;
}

int read_port(uint16_t connect_no, uint32_t start, uint32_t area_end, int32_t* value) {
  uint8_t bytes[4] = {};
  const int rc = read_coils(connect_no, start, 32, area_end, bytes);
  if (rc != kOk) return rc;
  // The first coil becomes bit 0 and the last bit 31. The top byte is widened to unsigned first,
  // since shifting 0x80 or more by 24 would not fit an int.
  const uint32_t v = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  put_out(value, static_cast<int32_t>(v));
  return kOk;
}

}  // namespace

extern "C" {

int Can_InitializeCriticalSection(uint16_t connect_no) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  // The flag is cleared before the read, so a failed read or a different state leaves the module
  // disabled. The return value reports the read alone: it is kOk without a module too.
  m_IfUseCanModle[connect_no] = 0;
  int16_t state = 0;
  const int rc = pax_get_modbus_4x(connect_no, kStateAddr, 1, &state);
  if (rc == kOk && static_cast<uint16_t>(state) == kModulePresent) m_IfUseCanModle[connect_no] = 1;
  return rc;
}

// Takes no lock itself; write_and_wait calls it with g_csCanSend already held.
int WaitForFinishAction(uint16_t connect_no) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  const uint32_t start = pax::tick_ms();
  for (;;) {
    // The time is sampled before the status read, so a timeout needs a read begun at or after the
    // deadline to show the command unfinished. Even an interval of 0 gives one read.
    const uint32_t elapsed = pax::tick_ms() - start;  // modulo 2^32: a tick wrap is harmless
    int16_t status = 0;
    const int rc = pax_get_modbus_4x(connect_no, kCmdAddr, 1, &status);
    if (rc != kOk) return rc;
    const auto value = static_cast<uint16_t>(status);
    if (value & kFailedBit) {
      const int16_t zero = 0;
      // The status is reset after a failure. The result of this write is ignored, so the caller
      // gets the module's own code.
      pax_set_modbus_4x(connect_no, kCmdAddr, 1, &zero);
      const int code = value & ~kFailedBit;
      // Codes of 15 bits end at 32767, so 65535 for a bare 0x8000 cannot be mistaken for one of
      // them.
      return code != 0 ? code : kModuleFailedNoCode;
    }
    if (value == 0) return kOk;
    if (elapsed >= pax::can_timing().finish_wait_ms) return pax::kErrTimeout;
  }
}

int RVPAXSetEquiv(uint16_t connect_no, uint16_t axis, double equiv) {
  return set_axis(connect_no, axis, Block(kSetEquiv).reg(axis).f32(equiv));
}

int RVPAXGetEquiv(uint16_t connect_no, uint16_t axis, double* equiv) {
  return get_f32s(connect_no, kGetEquiv, axis, {equiv});
}

int RVPAXSetProfileUnit(uint16_t connect_no, uint16_t axis, double Min_Vel, double Max_Vel, double Tacc,
                        double Tdec, double Stop_Vel) {
  // Code, axis and five f32 pairs fill the block to its limit of 12 registers.
  return set_axis(connect_no, axis,
                  Block(kSetProfileUnit).reg(axis).f32(Min_Vel).f32(Max_Vel).f32(Tacc).f32(Tdec).f32(Stop_Vel));
}

int RVPAXGetProfileUnit(uint16_t connect_no, uint16_t axis, double* Min_Vel, double* Max_Vel, double* Tacc,
                        double* Tdec, double* Stop_Vel) {
  return get_f32s(connect_no, kGetProfileUnit, axis, {Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel});
}

int RVPAXSetSprofile(uint16_t connect_no, uint16_t axis, uint16_t /*s_mode*/, double s_para) {
  // s_mode is not transmitted; the block carries just the axis and s_para.
  return set_axis(connect_no, axis, Block(kSetSprofile).reg(axis).f32(s_para));
}

int RVPAXGetSprofile(uint16_t connect_no, uint16_t axis, uint16_t /*s_mode*/, double* s_para) {
  return get_f32s(connect_no, kGetSprofile, axis, {s_para});
}

int RVPAXSetHomeMode(uint16_t connect_no, uint16_t axis, uint16_t home_dir, uint16_t home_mode, uint16_t pos_source) {
  return set_axis(connect_no, axis, Block(kSetHomeMode).reg(axis).reg(home_dir).reg(home_mode).reg(pos_source));
}

int RVPAXGetHomeMode(uint16_t connect_no, uint16_t axis, uint16_t* home_dir, uint16_t* home_mode,
                     uint16_t* pos_source) {
  return get_u16s(connect_no, kGetHomeMode, axis, {home_dir, home_mode, pos_source});
}

int RVPAXSetHomePinLogic(uint16_t connect_no, uint16_t axis, uint16_t org_logic) {
  return set_axis(connect_no, axis, Block(kSetHomePinLogic).reg(axis).reg(org_logic));
}

int RVPAXGetHomePinLogic(uint16_t connect_no, uint16_t axis, uint16_t* org_logic) {
  return get_u16s(connect_no, kGetHomePinLogic, axis, {org_logic});
}

int RVPAXSetHomeProfileUnit(uint16_t connect_no, uint16_t axis, double Low_Vel, double High_Vel, double Tacc,
                            double Tdec) {
  return set_axis(connect_no, axis,
                  Block(kSetHomeProfileUnit).reg(axis).f32(Low_Vel).f32(High_Vel).f32(Tacc).f32(Tdec));
}

int RVPAXGetHomeProfileUnit(uint16_t connect_no, uint16_t axis, double* Low_Vel, double* High_Vel, double* Tacc,
                            double* Tdec) {
  return get_f32s(connect_no, kGetHomeProfileUnit, axis, {Low_Vel, High_Vel, Tacc, Tdec});
}

int RVPAXPmoveUnit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode) {
  // kOk means that the module cleared register 1; the axis's done register is read separately,
  // through RVPAXCheckDone.
  return set_axis(connect_no, axis, Block(kPmoveUnit).reg(axis).f32(Dist).reg(posi_mode));
}

int RVPAXVmove(uint16_t connect_no, uint16_t axis, uint16_t dir) {
  return set_axis(connect_no, axis, Block(kVmove).reg(axis).reg(dir));
}

int RVPAXHmove(uint16_t connect_no, uint16_t axis) {
  return set_axis(connect_no, axis, Block(kHmove).reg(axis));
}

int RVPAXStopAxis(uint16_t connect_no, uint16_t axis, uint16_t stop_mode) {
  return set_axis(connect_no, axis, Block(kStopAxis).reg(axis).reg(stop_mode));
}

int RVPAXEmgStop(uint16_t connect_no) {
  const int rc = module_guard(connect_no);
  return rc != kOk ? rc : run_setter(connect_no, Block(kEmgStop));
}

int RVPAXSetElMode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t el_logic, uint16_t el_mode) {
  return set_axis(connect_no, axis, Block(kSetElMode).reg(axis).reg(enable).reg(el_logic).reg(el_mode));
}

int RVPAXGetElMode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* el_logic, uint16_t* el_mode) {
  return get_u16s(connect_no, kGetElMode, axis, {enable, el_logic, el_mode});
}

int RVPAXSetEmgMode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t emg_logic) {
  return set_axis(connect_no, axis, Block(kSetEmgMode).reg(axis).reg(enable).reg(emg_logic));
}

int RVPAXGetEmgMode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* emg_logic) {
  return get_u16s(connect_no, kGetEmgMode, axis, {enable, emg_logic});
}

int RVPAXSetSoftlimitUnit(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t source_sel,
                          uint16_t SL_action, double N_limit, double P_limit) {
  return set_axis(connect_no, axis,
                  Block(kSetSoftlimitUnit).reg(axis).reg(enable).reg(source_sel).reg(SL_action)
                      .f32(N_limit).f32(P_limit).reg(0).reg(0).reg(0));
}

int RVPAXGetSoftlimitUnit(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* source_sel,
                          uint16_t* SL_action, double* N_limit, double* P_limit) {
  Regs r;
  // The module's result area mirrors the set block, three spare registers included.
  const int rc = run_getter(connect_no, kGetSoftlimitUnit, axis, 10, r);
  if (rc != kOk) return rc;
  // Indexes count from register 3: 0 to 2 are the u16 values, 3 and 5 start the two limits, and 7
  // to 9 are the unused spares.
  put_out(enable, r.u16(0));
  put_out(source_sel, r.u16(1));
  put_out(SL_action, r.u16(2));
  put_out(N_limit, r.f32(3));
  put_out(P_limit, r.f32(5));
  return kOk;
}

int RVPAXWriteOutBitEx(uint16_t connect_no, uint16_t bit, uint16_t on_off) {
  // The second register is an output number rather than an axis, so the axis limit of 99 is not
  // applied.
  const int rc = module_guard(connect_no);
  return rc != kOk ? rc : run_setter(connect_no, Block(kWriteOutBitEx).reg(bit).reg(on_off));
}

int RVPAXWriteOutPortEx(uint16_t connect_no, uint16_t port, uint32_t value) {
  const int rc = module_guard(connect_no);
  return rc != kOk ? rc : run_setter(connect_no, Block(kWriteOutPortEx).reg(port).u32(value));
}

int RVPAXSetPositionUnit(uint16_t connect_no, uint16_t axis, double pos) {
  return set_axis(connect_no, axis, Block(kSetPositionUnit).reg(axis).f32(pos));
}

int RVPAXSetPulseMode(uint16_t connect_no, uint16_t axis, uint16_t outmode) {
  return set_axis(connect_no, axis, Block(kSetPulseMode).reg(axis).reg(outmode));
}

int RVPAXGetPulseMode(uint16_t /*connect_no*/, uint16_t /*axis*/, uint16_t* /*outmode*/) {
  // The only block on offer (code 18) would set the mode rather than read it.
  return pax::kErrObsolete;
}

int RVPAXSetBacklash(uint16_t connect_no, uint16_t axis, double backlash) {
  return set_axis(connect_no, axis, Block(kSetBacklash).reg(axis).f32(backlash));
}

int RVPAXGetBacklash(uint16_t connect_no, uint16_t axis, double* backlash) {
  return get_f32s(connect_no, kGetBacklash, axis, {backlash});
}

int RVPAXSetAlmMode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t alm_logic, uint16_t alm_action) {
  return set_axis(connect_no, axis, Block(kSetAlmMode).reg(axis).reg(enable).reg(alm_logic).reg(alm_action));
}

int RVPAXGetAlmMode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* alm_logic,
                    uint16_t* alm_action) {
  return get_u16s(connect_no, kGetAlmMode, axis, {enable, alm_logic, alm_action});
}

int RVPAXGetPositionUnit(uint16_t connect_no, uint16_t axis, double* pos) {
  Regs r;
  const int rc = read_regs(connect_no, axis, kPositionAddr + 2 * axis, 2, r);
  if (rc == kOk) put_out(pos, r.f32(0));
  return rc;
}

int RVPAXCheckDone(uint16_t connect_no, uint16_t axis) {
  Regs r;
  // Returns the register as read; a failed read or refused argument also yields 0, whereas the _ex
  // form reports the error separately.
  return read_regs(connect_no, axis, kCheckDoneAddr + axis, 1, r) == kOk ? r.u16(0) : 0;
}

int RVPAXCheckDone_ex(uint16_t connect_no, uint16_t axis, short* done) {
  // A valid connection without a module succeeds with 0, before the axis is looked at; a bad
  // connection number falls through to read_regs and its error.
  if (!pax::bad_connect(connect_no) && !pax::can_module_present(connect_no)) {
    put_out<short>(done, 0);
    return kOk;
  }
  Regs r;
  const int rc = read_regs(connect_no, axis, kCheckDoneAddr + axis, 1, r);
  // A register value other than 1 is delivered as 0.
  if (rc == kOk) put_out<short>(done, r.u16(0) == 1 ? 1 : 0);
  return rc;
}

uint32_t RVPAXAxisIoStatus(uint16_t connect_no, uint16_t axis) {
  Regs r;
  return read_regs(connect_no, axis, kAxisIoAddr + 2 * axis, 2, r) == kOk ? r.u32(0) : 0;
}

int RVPAXAxisIoStatus_ex(uint16_t connect_no, uint16_t axis, uint64_t* status) {
  if (!pax::bad_connect(connect_no) && !pax::can_module_present(connect_no)) {
    put_out<uint64_t>(status, 0);
    return kOk;
  }
  Regs r;
  const int rc = read_regs(connect_no, axis, kAxisIoAddr + 2 * axis, 2, r);
  // The pair gives 32 bits, so the upper half of the status is 0.
  if (rc == kOk) put_out<uint64_t>(status, r.u32(0));
  return rc;
}

int RVPAXReadInBitEx(uint16_t connect_no, uint16_t bit, uint8_t* level) {
  return read_bit(connect_no, kInCoilAddr + bit, kOutCoilAddr, level);
}

int RVPAXReadOutBitEx(uint16_t connect_no, uint16_t bit, uint8_t* level) {
  // The sum can pass 65535, so it stays in 32 bits: bit 64535 is the last accepted, and 64536 is
  // refused instead of wrapping to coil 0.
  return read_bit(connect_no, kOutCoilAddr + static_cast<uint32_t>(bit), kCoilSpace, level);
}

int RVPAXReadInPortEx(uint16_t connect_no, uint16_t port, int32_t* value) {
  // Ports 0 to 30 fit. Port 31 would need coils 992 to 1023, so inputs 992 to 999 can be read just
  // one by one.
  return read_port(connect_no, kInCoilAddr + 32u * port, kOutCoilAddr, value);
}

int RVPAXReadOutPortEx(uint16_t connect_no, uint16_t port, int32_t* value) {
  return read_port(connect_no, kOutCoilAddr + 32u * port, kCoilSpace, value);
}

}  // extern "C"
