// Register-mapped command path against a fake extension module: detection, the command
// blocks and their read-back, the completion wait (done, failed, slow), the direct reads and
// the guards that keep numbers inside the register map.
#include <gtest/gtest.h>

#include <limits>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "command/register_path.h"
#include "pax/pax_board.h"
#include "test_register_module.h"

namespace paxtest {
namespace {

// Plays a FakeModule on a FakeController, opens a connection to it and lets
// Can_InitializeCriticalSection read register 0 to set the connection's entry in m_IfUseCanModle.
// From then on a command writes its block from register 1, the module's hook leaves a status
// there, and the caller polls that register until it reads 0, has its top bit set or the wait runs
// out; getters then fetch results from register 3. Position, done, IO status and coil calls read
// the map without a block. The flag table and pax::can_timing() outlive a test, so the fixture
// puts them back.
constexpr uint16_t kCan = 11;

// A connection with a detected module and an empty traffic record. Without a hook the module
// leaves status 0 after a block, so commands finish at the first poll unless a test installs one.
class CanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RVPAXOpen(0x82, fake.address().c_str(), 0, 0, 0, 0, kCan), 0);
    ASSERT_EQ(Can_InitializeCriticalSection(kCan), 0);
    // The return code alone does not prove detection: an absent module also gives 0, with the flag
    // left at 0.
    ASSERT_EQ(m_IfUseCanModle[kCan], 1u);
    // Detection leaves one read of register 0 in the record, which would upset the tests that
    // expect an exact list of reads.
    module.clear();
  }
  // Runs before the members are destroyed, so the connection is closed while the controller and
  // module still exist. Resetting the timing undoes the shortened wait of the slow module test.
  void TearDown() override {
    RVPAXClose(kCan);
    m_IfUseCanModle[kCan] = 0;
    pax::can_timing() = pax::CanTiming{};
  }

  // The order matters: module registers its handler on fake in its constructor, so fake has to be
  // built first.
  FakeController fake;
  FakeModule module{fake};
};

TEST(CanDetect, FlagIsSetOnlyWhenRegisterZeroReadsFeFe) {
  struct Row {
    uint16_t state;
    uint8_t exception;
    int rc;
    uint32_t flag;
  };
  // A register 0 that reads well but holds another value is no error: the call returns 0 and just
  // clears the flag. 0xFEFF differs from the expected 0xFEFE in one bit, so the whole value must
  // match. In the last row the value is right but the read is refused with exception 2, which
  // comes back as 522.
  const Row rows[] = {
      {0xFEFE, 0, 0, 1}, {0xFEFF, 0, 0, 0}, {0x0000, 0, 0, 0}, {0xFEFE, 2, 522, 0},
  };
  for (const Row& row : rows) {
    FakeController fake;
    FakeModule module(fake, row.state);
    module.fail_reads(row.exception);
    ASSERT_EQ(RVPAXOpen(0x82, fake.address().c_str(), 0, 0, 0, 0, kCan), 0);
    m_IfUseCanModle[kCan] = 1;  // a stale flag from an earlier init must not survive
    EXPECT_EQ(Can_InitializeCriticalSection(kCan), row.rc) << row.state;
    EXPECT_EQ(m_IfUseCanModle[kCan], row.flag) << row.state;
    // The fake answers an exception before it records the read, so a refused read counts 0 and the
    // row adds 1. Either way the sum shows that detection makes a single attempt at most on
    // record.
    ASSERT_EQ(module.reads().size() + (row.exception ? 1u : 0u), 1u);
    RVPAXClose(kCan);
    m_IfUseCanModle[kCan] = 0;
  }
  EXPECT_EQ(Can_InitializeCriticalSection(255), 9);
}

// Register 0 holds 0x1234, so the connection is open but its flag is 0. Calls are then answered
// from the flag, before a frame is built.
TEST(CanDetect, WithoutModuleEveryOperationAnswers2AndSendsNothing) {
  FakeController fake;
  FakeModule module(fake, 0x1234);
  ASSERT_EQ(RVPAXOpen(0x82, fake.address().c_str(), 0, 0, 0, 0, kCan), 0);
  ASSERT_EQ(Can_InitializeCriticalSection(kCan), 0);
  module.clear();
  double d = 0;
  uint16_t u = 0;
  uint8_t level = 0;
  int32_t port = 0;
  // Both outputs start at 7, so the zeros expected below prove that the calls wrote them.
  short done = 7;
  uint64_t status = 7;
  EXPECT_EQ(RVPAXSetEquiv(kCan, 0, 1.0), 2);
  EXPECT_EQ(RVPAXGetEquiv(kCan, 0, &d), 2);
  EXPECT_EQ(RVPAXPmoveUnit(kCan, 0, 1.0, 0), 2);
  EXPECT_EQ(RVPAXEmgStop(kCan), 2);
  EXPECT_EQ(RVPAXGetHomeMode(kCan, 0, &u, &u, &u), 2);
  EXPECT_EQ(RVPAXWriteOutPortEx(kCan, 0, 1), 2);
  EXPECT_EQ(RVPAXGetPositionUnit(kCan, 0, &d), 2);
  EXPECT_EQ(RVPAXReadInBitEx(kCan, 0, &level), 2);
  EXPECT_EQ(RVPAXReadOutPortEx(kCan, 0, &port), 2);
  // The done and IO-status readers answer 0 instead.
  EXPECT_EQ(RVPAXCheckDone(kCan, 0), 0);
  EXPECT_EQ(RVPAXCheckDone_ex(kCan, 0, &done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(RVPAXAxisIoStatus(kCan, 0), 0u);
  EXPECT_EQ(RVPAXAxisIoStatus_ex(kCan, 0, &status), 0);
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(module.writes().empty());
  EXPECT_TRUE(module.reads().empty());
  EXPECT_TRUE(module.coil_reads().empty());
  RVPAXClose(kCan);
}

// block is the full register image expected from register 1: the command code first, then the
// arguments in the order the module takes them.
struct SetterRow {
  const char* name;
  std::function<int()> call;
  Regs16 block;
};

TEST_F(CanTest, SettersWriteTheirBlockAndPollOnce) {
  // Doubles are narrowed to float and take two registers, lower half first: 0.5 is 0x3F000000, so
  // SetEquiv on axis 3 writes {1, 3, 0x0000, 0x3F00}. Port values split the same way: 3 * 65536 +
  // 4 goes out as 4, then 3. Some blocks do not mirror the argument list: the 9 given to
  // SetSprofile is not sent, and SetSoftlimitUnit ends in three zero registers.
  const SetterRow rows[] = {
      {"SetEquiv", [] { return RVPAXSetEquiv(kCan, 3, 0.5); }, join({{1, 3}, pairf(0.5f)})},
      {"SetProfileUnit", [] { return RVPAXSetProfileUnit(kCan, 2, 1, 2, 0.1, 0.2, 0.3); },
       join({{2, 2}, pairf(1), pairf(2), pairf(0.1f), pairf(0.2f), pairf(0.3f)})},
      {"SetSprofile", [] { return RVPAXSetSprofile(kCan, 1, 9, 0.25); }, join({{3, 1}, pairf(0.25f)})},
      {"SetHomeMode", [] { return RVPAXSetHomeMode(kCan, 4, 1, 2, 3); }, {4, 4, 1, 2, 3}},
      {"SetHomePinLogic", [] { return RVPAXSetHomePinLogic(kCan, 5, 1); }, {5, 5, 1}},
      {"SetHomeProfileUnit", [] { return RVPAXSetHomeProfileUnit(kCan, 0, 1, 2, 3, 4); },
       join({{6, 0}, pairf(1), pairf(2), pairf(3), pairf(4)})},
      {"PmoveUnit", [] { return RVPAXPmoveUnit(kCan, 2, -12.5, 1); }, join({{7, 2}, pairf(-12.5f), {1}})},
      {"Vmove", [] { return RVPAXVmove(kCan, 2, 1); }, {8, 2, 1}},
      {"Hmove", [] { return RVPAXHmove(kCan, 99); }, {9, 99}},
      {"StopAxis", [] { return RVPAXStopAxis(kCan, 2, 1); }, {10, 2, 1}},
      {"EmgStop", [] { return RVPAXEmgStop(kCan); }, {11}},
      {"SetElMode", [] { return RVPAXSetElMode(kCan, 1, 1, 0, 2); }, {12, 1, 1, 0, 2}},
      {"SetEmgMode", [] { return RVPAXSetEmgMode(kCan, 1, 1, 0); }, {13, 1, 1, 0}},
      {"SetSoftlimitUnit", [] { return RVPAXSetSoftlimitUnit(kCan, 1, 1, 0, 2, -100, 100); },
       join({{14, 1, 1, 0, 2}, pairf(-100), pairf(100), {0, 0, 0}})},
      {"WriteOutBitEx", [] { return RVPAXWriteOutBitEx(kCan, 17, 1); }, {15, 17, 1}},
      {"WriteOutPortEx", [] { return RVPAXWriteOutPortEx(kCan, 2, 3 * 65536 + 4); }, {16, 2, 4, 3}},
      {"SetPositionUnit", [] { return RVPAXSetPositionUnit(kCan, 0, 1.5); }, join({{17, 0}, pairf(1.5f)})},
      {"SetPulseMode", [] { return RVPAXSetPulseMode(kCan, 0, 3); }, {18, 0, 3}},
      {"SetBacklash", [] { return RVPAXSetBacklash(kCan, 0, 0.01); }, join({{19, 0}, pairf(0.01f)})},
      {"SetAlmMode", [] { return RVPAXSetAlmMode(kCan, 6, 1, 1, 2); }, {20, 6, 1, 1, 2}},
  };
  for (const SetterRow& row : rows) {
    module.clear();
    EXPECT_EQ(row.call(), 0) << row.name;
    const auto blocks = module.blocks();
    ASSERT_EQ(blocks.size(), 1u) << row.name;
    EXPECT_EQ(blocks[0], row.block) << row.name;
    // A module that finishes at once costs one block write and one status read.
    const auto reads = module.reads();
    ASSERT_EQ(reads.size(), 1u) << row.name;
    // The pair is (start, count): the poll fetches register 1 alone, and a setter has no results
    // to fetch after it.
    EXPECT_EQ(reads[0], std::make_pair(uint16_t{1}, uint16_t{1})) << row.name;
  }
}

// call converts its outputs to double so that word and float getters share one table. The float
// values used are exact in binary, which allows comparison without a tolerance.
struct GetterRow {
  const char* name;
  uint16_t code;
  uint16_t axis;
  Regs16 results;  // what the module leaves from register 3
  uint16_t read_count;
  std::function<int(std::vector<double>&)> call;  // fills the outputs as doubles
  std::vector<double> expect;
};

TEST_F(CanTest, GettersWriteCodeAndAxisThenReadTheirResults) {
  // read_count follows from the layout, one register for a word and two for a float: five floats
  // make 10. GetSoftlimitUnit has three words and two floats, which is 7, and also reads the three
  // trailing registers, giving 10.
  const GetterRow rows[] = {
      {"GetEquiv", 100, 3, pairf(0.25f), 2,
       [](auto& o) { double d = 0; int rc = RVPAXGetEquiv(kCan, 3, &d); o = {d}; return rc; }, {0.25}},
      {"GetProfileUnit", 101, 1, join({pairf(1), pairf(2), pairf(0.5f), pairf(0.75f), pairf(3)}), 10,
       [](auto& o) {
         double a, b, c, d, e;
         int rc = RVPAXGetProfileUnit(kCan, 1, &a, &b, &c, &d, &e);
         o = {a, b, c, d, e};
         return rc;
       },
       {1, 2, 0.5, 0.75, 3}},
      {"GetSprofile", 102, 0, pairf(0.125f), 2,
       [](auto& o) { double d = 0; int rc = RVPAXGetSprofile(kCan, 0, 0, &d); o = {d}; return rc; }, {0.125}},
      {"GetHomeMode", 103, 2, {1, 4, 2}, 3,
       [](auto& o) {
         uint16_t a, b, c;
         int rc = RVPAXGetHomeMode(kCan, 2, &a, &b, &c);
         o = {double(a), double(b), double(c)};
         return rc;
       },
       {1, 4, 2}},
      {"GetHomePinLogic", 104, 2, {1}, 1,
       [](auto& o) { uint16_t a; int rc = RVPAXGetHomePinLogic(kCan, 2, &a); o = {double(a)}; return rc; }, {1}},
      {"GetHomeProfileUnit", 105, 0, join({pairf(1), pairf(2), pairf(3), pairf(4)}), 8,
       [](auto& o) {
         double a, b, c, d;
         int rc = RVPAXGetHomeProfileUnit(kCan, 0, &a, &b, &c, &d);
         o = {a, b, c, d};
         return rc;
       },
       {1, 2, 3, 4}},
      {"GetBacklash", 107, 5, pairf(-0.5f), 2,
       [](auto& o) { double d = 0; int rc = RVPAXGetBacklash(kCan, 5, &d); o = {d}; return rc; }, {-0.5}},
      {"GetElMode", 108, 1, {1, 0, 2}, 3,
       [](auto& o) {
         uint16_t a, b, c;
         int rc = RVPAXGetElMode(kCan, 1, &a, &b, &c);
         o = {double(a), double(b), double(c)};
         return rc;
       },
       {1, 0, 2}},
      {"GetEmgMode", 109, 1, {1, 1}, 2,
       [](auto& o) {
         uint16_t a, b;
         int rc = RVPAXGetEmgMode(kCan, 1, &a, &b);
         o = {double(a), double(b)};
         return rc;
       },
       {1, 1}},
      {"GetSoftlimitUnit", 110, 4, join({{1, 0, 2}, pairf(-10), pairf(20), {0, 0, 0}}), 10,
       [](auto& o) {
         uint16_t a, b, c;
         double n, p;
         int rc = RVPAXGetSoftlimitUnit(kCan, 4, &a, &b, &c, &n, &p);
         o = {double(a), double(b), double(c), n, p};
         return rc;
       },
       {1, 0, 2, -10, 20}},
      {"GetAlmMode", 111, 0, {1, 0, 3}, 3,
       [](auto& o) {
         uint16_t a, b, c;
         int rc = RVPAXGetAlmMode(kCan, 0, &a, &b, &c);
         o = {double(a), double(b), double(c)};
         return rc;
       },
       {1, 0, 3}},
  };
  for (const GetterRow& row : rows) {
    module.clear();
    const Regs16 results = row.results;
    // The hook runs inside the module's store() with its mutex held, so it must write through
    // regs; calling module.set() here would lock the same mutex twice. The block fills registers 1
    // and 2, and the results start right behind it at 3.
    module.on_command([results](const Regs16&, std::array<uint16_t, 65536>& regs) {
      for (size_t i = 0; i < results.size(); ++i) regs[3 + i] = results[i];
      return uint16_t{0};
    });
    std::vector<double> out;
    EXPECT_EQ(row.call(out), 0) << row.name;
    EXPECT_EQ(out, row.expect) << row.name;
    const auto blocks = module.blocks();
    ASSERT_EQ(blocks.size(), 1u) << row.name;
    EXPECT_EQ(blocks[0], (Regs16{row.code, row.axis})) << row.name;
    const auto reads = module.reads();
    // The first read is the status poll, the second the results. Reading them before the status is
    // 0 could pick up values the module has not finished.
    ASSERT_EQ(reads.size(), 2u) << row.name;
    EXPECT_EQ(reads[1], std::make_pair(uint16_t{3}, row.read_count)) << row.name;
  }
}

TEST_F(CanTest, GetterOutputsStayUntouchedWhenTheCommandFails) {
  // The top bit of the status marks a failure and the lower 15 bits carry the code, so 0x8007 is
  // returned as 7.
  module.on_command([](const Regs16&, std::array<uint16_t, 65536>&) { return uint16_t{0x8007}; });
  double equiv = 42;
  EXPECT_EQ(RVPAXGetEquiv(kCan, 0, &equiv), 7);
  EXPECT_EQ(equiv, 42);
  // Null outputs are skipped.
  module.on_command(nullptr);
  EXPECT_EQ(RVPAXGetProfileUnit(kCan, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// The largest float is about 3.4e38, so 1e40 and -1e39 have no finite image, and NaN is refused as
// well. In SetProfileUnit the bad value is the last argument: the whole set is checked before the
// block goes out, so the module never sees half a profile.
TEST_F(CanTest, ValuesBeyondF32AreRefusedBeforeAnyBlock) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RVPAXSetEquiv(kCan, 0, 1e40), 2);
  EXPECT_EQ(RVPAXPmoveUnit(kCan, 0, nan, 0), 2);
  EXPECT_EQ(RVPAXSetProfileUnit(kCan, 0, 1, 2, 0.1, 0.1, -1e39), 2);
  EXPECT_TRUE(module.writes().empty());
}

TEST_F(CanTest, ModuleFailureReturnsItsCodeAndResetsTheStatusRegister) {
  struct Row {
    uint16_t status;
    int rc;
  };
  // The code is the status without its top bit: 0x8005 gives 5 and 0xFFFF gives 0x7FFF. 0x8000
  // would give 0, which reads as success, so that case is reported as 65535.
  for (const Row row : {Row{0x8005, 5}, Row{0xFFFF, 0x7FFF}, Row{0x8000, 65535}}) {
    module.clear();
    module.on_command([row](const Regs16&, std::array<uint16_t, 65536>&) { return row.status; });
    EXPECT_EQ(RVPAXVmove(kCan, 0, 1), row.rc) << row.status;
    EXPECT_EQ(module.get(1), 0) << row.status;
    const auto writes = module.writes();
    // The first write is the block and the second the reset of register 1 to 0. Without the reset
    // the old failure status would stay in the map after the call.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], std::make_pair(uint16_t{1}, Regs16{0}));
  }
}

TEST_F(CanTest, SlowModuleTimesOutWith3AfterTheWait) {
  // Shortens the global wait so the test ends quickly; TearDown restores it.
  pax::can_timing().finish_wait_ms = 60;
  // Status 1 is neither 0 nor a failure, so it means still busy, and nothing here ever clears it.
  module.on_command([](const Regs16&, std::array<uint16_t, 65536>&) { return uint16_t{1}; });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(RVPAXHmove(kCan, 0), 3);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(55));  // millisecond ticks
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_GT(module.reads().size(), 1u);  // polled back to back until the wait ran out
}

TEST_F(CanTest, CommandFinishesWhenTheModuleClearsTheStatus) {
  module.on_command([](const Regs16&, std::array<uint16_t, 65536>&) { return uint16_t{1}; });
  // Has to start before RVPAXHmove, which blocks this thread until the status clears. set()
  // changes the map without passing through store(), so it adds no write or block to the record.
  std::thread finisher([&] {
    while (module.reads().size() < 3) std::this_thread::yield();
    module.set(1, {0});
  });
  EXPECT_EQ(RVPAXHmove(kCan, 0), 0);
  finisher.join();
  // The first three reads all returned 1, as the register is cleared after the third was recorded.
  // Seeing the 0 therefore takes at least a fourth.
  EXPECT_GE(module.reads().size(), 4u);
}

TEST_F(CanTest, DirectReadsUseTheirRegisters) {
  // Axis n has its position in two registers from 200 + 2n, its done word at 100 + n and its IO
  // status in two registers from 400 + 2n. For axis 7 these are 214, 107 and 414.
  module.set(200 + 2 * 7, pairf(-3.25f));
  module.set(100 + 7, {1});
  module.set(100 + 8, {7});
  module.set(400 + 2 * 7, pair32(0x89ABCDEF));
  double pos = 0;
  EXPECT_EQ(RVPAXGetPositionUnit(kCan, 7, &pos), 0);
  EXPECT_EQ(pos, -3.25);
  EXPECT_EQ(RVPAXCheckDone(kCan, 7), 1);
  EXPECT_EQ(RVPAXCheckDone(kCan, 8), 7);  // the value itself
  short done = 5;
  EXPECT_EQ(RVPAXCheckDone_ex(kCan, 7, &done), 0);
  EXPECT_EQ(done, 1);
  // RVPAXCheckDone_ex reduces the word to a flag: 1 gives 1, but the 7 of axis 8 gives 0, where
  // RVPAXCheckDone hands out the 7 itself.
  EXPECT_EQ(RVPAXCheckDone_ex(kCan, 8, &done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(RVPAXAxisIoStatus(kCan, 7), 0x89ABCDEFu);
  uint64_t status = 0;
  EXPECT_EQ(RVPAXAxisIoStatus_ex(kCan, 7, &status), 0);
  // The top bit of the 32-bit status is set, so this also shows that widening to 64 bits does not
  // extend the sign.
  EXPECT_EQ(status, 0x89ABCDEFu);
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {{214, 2}, {107, 1}, {108, 1}, {107, 1},
                                                               {108, 1}, {414, 2}, {414, 2}};
  EXPECT_EQ(module.reads(), expected);
  EXPECT_TRUE(module.writes().empty());
}

TEST_F(CanTest, CoilReadsUseInputAndOutputAreas) {
  // Inputs start at coil 0 and outputs at coil 1000. Port n covers 32 coils from 32n within its
  // area, and its lowest coil becomes bit 0.
  module.set_coil(5, true);
  module.set_coil(1000 + 9, true);
  // Input port 1: coils 32..63; output port 2: coils 1064..1095.
  module.set_coil(32, true);
  module.set_coil(32 + 31, true);
  module.set_coil(1064 + 8, true);
  uint8_t level = 9;
  EXPECT_EQ(RVPAXReadInBitEx(kCan, 5, &level), 0);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(RVPAXReadInBitEx(kCan, 6, &level), 0);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(RVPAXReadOutBitEx(kCan, 9, &level), 0);
  EXPECT_EQ(level, 1);
  // A null output does not skip the request: the second {5, 1} in the expected list is this call.
  EXPECT_EQ(RVPAXReadInBitEx(kCan, 5, nullptr), 0);
  int32_t value = 0;
  EXPECT_EQ(RVPAXReadInPortEx(kCan, 1, &value), 0);
  // Coils 32 and 63 are bits 0 and 31 of input port 1, so the signed value is negative and is
  // compared as unsigned.
  EXPECT_EQ(static_cast<uint32_t>(value), 0x80000001u);
  EXPECT_EQ(RVPAXReadOutPortEx(kCan, 2, &value), 0);
  // Output port 2 starts at 1000 + 64, so coil 1072 is bit 8, which is 0x100.
  EXPECT_EQ(value, 0x100);
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {{5, 1}, {6, 1}, {1009, 1}, {5, 1},
                                                               {32, 32}, {1064, 32}};
  EXPECT_EQ(module.coil_reads(), expected);
}

TEST_F(CanTest, NumbersOutsideTheRegisterMapAreRefusedWithoutTraffic) {
  double d = 0;
  uint8_t level = 0;
  int32_t port = 0;
  short done = 0;
  uint64_t status = 0;
  // Axes run from 0 to 99. Axis 100 would find its done word at register 200, where the positions
  // begin, and its position at 400, where the IO status begins.
  EXPECT_EQ(RVPAXSetEquiv(kCan, 100, 1.0), 2);
  EXPECT_EQ(RVPAXGetEquiv(kCan, 100, &d), 2);
  EXPECT_EQ(RVPAXGetPositionUnit(kCan, 100, &d), 2);
  EXPECT_EQ(RVPAXCheckDone(kCan, 100), 0);
  EXPECT_EQ(RVPAXCheckDone_ex(kCan, 100, &done), 2);
  // This call returns the status itself, so a refused axis shows as 0; the _ex form below can
  // report the 2.
  EXPECT_EQ(RVPAXAxisIoStatus(kCan, 65535), 0u);
  EXPECT_EQ(RVPAXAxisIoStatus_ex(kCan, 100, &status), 2);
  EXPECT_EQ(RVPAXReadInBitEx(kCan, 1000, &level), 2);    // would read the output area
  EXPECT_EQ(RVPAXReadInPortEx(kCan, 31, &port), 2);      // coils 992..1023 straddle it
  EXPECT_EQ(RVPAXReadOutBitEx(kCan, 64536, &level), 2);  // past coil 65535
  EXPECT_EQ(RVPAXReadOutPortEx(kCan, 2016, &port), 2);  // coils 65512..65543
  // Checked before the valid calls below, which do add traffic.
  EXPECT_TRUE(module.writes().empty());
  EXPECT_TRUE(module.reads().empty());
  EXPECT_TRUE(module.coil_reads().empty());
  // The last numbers that fit are read.
  EXPECT_EQ(RVPAXReadInBitEx(kCan, 999, &level), 0);
  // Port 30 ends at coil 991, below the outputs at 1000. Output bit 64535 is coil 65535, output
  // port 2015 covers coils 65480 to 65511, and axis 99 has its done word at register 199.
  EXPECT_EQ(RVPAXReadInPortEx(kCan, 30, &port), 0);
  EXPECT_EQ(RVPAXReadOutBitEx(kCan, 64535, &level), 0);
  EXPECT_EQ(RVPAXReadOutPortEx(kCan, 2015, &port), 0);
  EXPECT_EQ(RVPAXCheckDone_ex(kCan, 99, &done), 0);
}

// A connection number out of range gives 9, not the 2 of a connection without a module, and leaves
// outputs alone. Calls that return the value itself give 0.
TEST_F(CanTest, ConnectionNumberIsCheckedBeforeTheFlagTable) {
  double d = 0;
  short done = 3;
  EXPECT_EQ(RVPAXSetEquiv(255, 0, 1.0), 9);
  EXPECT_EQ(RVPAXGetEquiv(65535, 0, &d), 9);
  EXPECT_EQ(RVPAXEmgStop(255), 9);
  EXPECT_EQ(WaitForFinishAction(255), 9);
  EXPECT_EQ(RVPAXCheckDone(65535, 0), 0);
  EXPECT_EQ(RVPAXCheckDone_ex(255, 0, &done), 9);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(RVPAXAxisIoStatus(255, 0), 0u);
}

TEST_F(CanTest, FailedReadsGiveTheirCodeOrZero) {
  // Axis 0 is done in the map, so the 0 expected from RVPAXCheckDone below can come only from the
  // failed read.
  module.set(100, {1});
  // Register writes are still accepted, so the RVPAXHmove at the end gets its block through and
  // fails at the first poll. Exception 4 comes back as 524.
  module.fail_reads(4);
  short done = 3;
  double pos = 8;
  EXPECT_EQ(RVPAXCheckDone(kCan, 0), 0);
  EXPECT_EQ(RVPAXAxisIoStatus(kCan, 0), 0u);
  EXPECT_EQ(RVPAXCheckDone_ex(kCan, 0, &done), 524);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(RVPAXGetPositionUnit(kCan, 0, &pos), 524);
  EXPECT_EQ(pos, 8);
  // A failed status poll ends the wait with the read's code.
  EXPECT_EQ(RVPAXHmove(kCan, 0), 524);
}

TEST_F(CanTest, PulseModeReadIsNotOfferedAndSendsNothing) {
  uint16_t mode = 5;
  // The setter has command 18, but this getter answers 24 by itself, even with a module present,
  // and leaves the output as it was.
  EXPECT_EQ(RVPAXGetPulseMode(kCan, 0, &mode), 24);
  EXPECT_EQ(mode, 5);
  EXPECT_TRUE(module.writes().empty());
  EXPECT_TRUE(module.reads().empty());
}

// Commands of two connections run one after the other: no block reaches a module while
// another module's command is still being polled.
TEST(CanLock, CommandsOfAllConnectionsAreSerialised) {
  constexpr uint16_t kA = 12, kB = 13;
  FakeController fake_a, fake_b;
  FakeModule mod_a(fake_a), mod_b(fake_b);
  std::atomic<int> in_flight{0};
  std::atomic<bool> overlap{false};
  // Each command stays busy until a helper has seen it polled twice.
  auto busy = [&in_flight, &overlap](const Regs16&, std::array<uint16_t, 65536>&) {
    if (in_flight.fetch_add(1) != 0) overlap = true;
    return uint16_t{1};
  };
  mod_a.on_command(busy);
  mod_b.on_command(busy);
  ASSERT_EQ(RVPAXOpen(0x82, fake_a.address().c_str(), 0, 0, 0, 0, kA), 0);
  ASSERT_EQ(RVPAXOpen(0x82, fake_b.address().c_str(), 0, 0, 0, 0, kB), 0);
  ASSERT_EQ(Can_InitializeCriticalSection(kA), 0);
  ASSERT_EQ(Can_InitializeCriticalSection(kB), 0);
  std::atomic<bool> stop{false};
  // Builds the helper thread that plays the slow end of a module's work: it notices a new block,
  // waits for two more reads, then clears the status.
  auto finisher = [&](FakeModule& m) {
    return std::thread([&] {
      size_t seen = 0, reads_then = 0;
      bool pending = false;
      while (!stop) {
        const size_t blocks = m.blocks().size();
        if (blocks > seen) {
          seen = blocks;
          // Taken after the block was noticed, so polls made before that do not count towards the
          // two.
          reads_then = m.reads().size();
          pending = true;
        }
        if (pending && m.reads().size() >= reads_then + 2) {
          pending = false;
          // Must come before the status is cleared. Once register 1 reads 0 the caller may return
          // and the other connection may send its block; a count still at 1 would then be reported
          // as an overlap that did not happen.
          in_flight.fetch_sub(1);
          m.set(1, {0});
        }
        std::this_thread::yield();
      }
    });
  };
  std::thread fa = finisher(mod_a), fb = finisher(mod_b);
  auto worker = [](uint16_t conn) {
    // Both workers compete for 20 rounds, which gives their commands many chances to overlap if
    // nothing holds them apart.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RVPAXHmove(conn, 0), 0);
  };
  std::thread wa(worker, kA), wb(worker, kB);
  wa.join();
  wb.join();
  // The finishers may stop only after both workers are done, since a command still pending would
  // have nobody to clear its status.
  stop = true;
  fa.join();
  fb.join();
  EXPECT_FALSE(overlap.load());
  // One block for each call: waiting for the other connection neither drops a command nor sends it
  // twice.
  EXPECT_EQ(mod_a.blocks().size(), 20u);
  EXPECT_EQ(mod_b.blocks().size(), 20u);
  RVPAXClose(kA);
  RVPAXClose(kB);
  m_IfUseCanModle[kA] = m_IfUseCanModle[kB] = 0;
}

}  // namespace
}  // namespace paxtest
