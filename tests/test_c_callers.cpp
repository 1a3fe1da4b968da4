// C applications that declare the library's calls from their documented types: one-byte values
// arrive whole, one-byte outputs get one byte, and the program-run call takes three arguments.
#include "c_callers.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

class CCallers : public MotionTest {};

const Bytes kIoCheckPacket = {2, 1, 10, 5, 4, 7, 6, 9, 8, 20};

TEST_F(CCallers, IoCheckSettersTakeOneByteValues) {
  for (const int rvpax : {0, 1}) {
    SCOPED_TRACE(rvpax ? "command layer" : "api");
    clear();
    EXPECT_EQ(pax_c_set_io_check(kConn, rvpax, 10, 20), 0);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(440, kIoCheckPacket)});
  }
  // A register whose bits above the byte are leftovers still carries 10 and 20.
  clear();
  EXPECT_EQ(pax_c_set_io_check_dirty(kConn, 10, 20), 0);
#if defined(__x86_64__)
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(440, kIoCheckPacket)});
#endif
}

TEST_F(CCallers, IoCheckGettersWriteOneByteIntoOneByteOutputs) {
  for (const int rvpax : {0, 1}) {
    SCOPED_TRACE(rvpax ? "command layer" : "api");
    fake.on_reply(441, 0, {2, 1, 0xFE, 5, 4, 7, 6, 9, 8, 0xFD});
    PaxCIoCheck out{};
    ASSERT_EQ(pax_c_get_io_check(kConn, rvpax, &out), 0);
    EXPECT_EQ(out.v1, 0x0102);
    EXPECT_EQ(out.v2, 0xFE);
    EXPECT_EQ(out.v3, 0x0405);
    EXPECT_EQ(out.v4, 0x0607);
    EXPECT_EQ(out.v5, 0x0809);
    EXPECT_EQ(out.v6, 0xFD);
    EXPECT_EQ(out.guard2, PAX_C_GUARD);
    EXPECT_EQ(out.guard6, PAX_C_GUARD);
  }
}

TEST_F(CCallers, RunProgramFileTakesTaskAndName) {
  clear();
  EXPECT_EQ(pax_c_run_program_file(kConn, 1, "a.bas"), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(305, {'a', '.', 'b', 'a', 's', 0})});
  EXPECT_EQ(pax_c_run_program_file(kConn, 3, nullptr), 2);
  // A connection that is not open answers 9, whatever the unused argument holds.
  EXPECT_EQ(pax_c_run_program_file(kConn + 1, 0xFF, "a.bas"), 9);
}

}  // namespace
}  // namespace paxtest
