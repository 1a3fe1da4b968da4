// A null text that reaches a trace line prints "(null)", never an empty text: one row per call
// that traces a caller's text.
#include <cstdint>
#include <functional>
#include <string>

#include "pax/pax.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

class TraceNullTexts : public MotionTest {};

struct NullTextRow {
  const char* name;
  std::function<void()> call;
  const char* field;  // what the line must carry
};

TEST_F(TraceNullTexts, NullTextsPrintNull) {
  static int64_t raw[4];
  static double values[4] = {1.5};
  static uint32_t ucount = 0;
  static int32_t icount = 0;
  static uint32_t line = 0;
  const NullTextRow rows[] = {
      {"board init", [] { pax_board_init(30, 2, nullptr, 0); }, "pconnectstring:(null),"},
      {"board init ex", [] { pax_board_init_ex(30, 2, nullptr, 0, 8, 0, 1); }, "pconnectstring:(null),"},
      {"G-code current line", [] { pax_gcode_current_line(kConn, &line, nullptr); }, "pCurLine\xEF\xBC\x9A(null),"},
      {"modify variable", [] { pax_modify_var_ex(kConn, nullptr, values, 1); }, "varstring:(null),"},
      {"read array", [] { pax_read_array(kConn, nullptr, 0, raw, &ucount); }, "name:(null),"},
      {"read array ex", [] { pax_read_array_ex(kConn, nullptr, 0, values, &icount); }, "name:(null),"},
  };
  pax_set_debug_mode(1);
  for (const NullTextRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = captured(row.call);
    EXPECT_NE(out.find(row.field), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace paxtest
