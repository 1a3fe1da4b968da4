// Path generators that feed a continuous list: the rectangle raster and spiral, the spiral of
// half circles and the cubic B-spline, the single moves that run each of them in a list of
// its own, and the extended lines that overshoot each end point.
#include "api/path_moves.h"

#include <cmath>
#include <thread>

#include "api/common.h"
#include "api/coord.h"
#include "api/path_geometry.h"
#include "pax/pax_coord.h"
#include "pax/pax_path.h"
#include "support/trace.h"

namespace pax {
namespace {

using Clock = std::chrono::steady_clock;
using path::Point;
using path::Segment;

constexpr uint16_t kPlane = 2;            // the generators' plane: the first two listed axes
constexpr double kExtendMin = 0.00001;    // extensions up to this length are plain lines
// Upper axis count for a line with overshoot; pax_conti_line_unit_ex takes 2 or 3 axes once the
// extension passes kExtendMin.
constexpr uint16_t kExtendMaxAxes = 3;

// The absolute positions the list of crd has reached on the listed axes: false when the host
// does not know one of them.
bool current_positions(uint16_t connect_no, uint16_t crd, uint16_t n, const uint16_t* axes, double* out) {
  // On false the entries before the failing axis are already written, so callers give up and don't
  // use out.
  for (uint16_t i = 0; i < n; ++i) {
    if (!conti_known_position(connect_no, crd, axes[i], out[i])) return false;
  }
  return true;
}

// The position mode is fixed at 1 because path points are absolute by the time they get here;
// relative input must be shifted by the caller first.
int line_to(uint16_t connect_no, uint16_t crd, const uint16_t* axes, Point p, long mark) {
  const double pos[kPlane] = {p.x, p.y};
  return pax_conti_line_unit(connect_no, crd, kPlane, axes, pos, 1, mark);
}

// 2 unless crd names one of the card's coordinate systems (at most 16).
bool bad_card_crd(uint16_t connect_no, uint16_t crd) {
  // card() is looked up by connection number, so callers check bad_connect before they come here.
  return bad_crd(crd) || card(connect_no).coord_count > PAX_MAX_CRD || crd >= card(connect_no).coord_count;
}

// Turns the arguments into absolute points, lets plan_rectangle check the shape, then sends each
// corner as a line. With S (0,0), mark (1,0), target (10,4), count 3 and mode 0 the lines end at
// (10,0), (10,2), (0,2), (0,4) and (10,4).
int rectangle(uint16_t c, uint16_t crd, const uint16_t* axes, const double* target, const double* mark_pos,
              long count, uint16_t rect_mode, uint16_t posi_mode, long mark) {
  if (rect_mode > 1 || posi_mode > 1 || !finite_array(target, kPlane) || !finite_array(mark_pos, kPlane) ||
      check_axis_list(c, kPlane, axes, kPlane) != kOk)
    return kErrArg;
  // Tested before the position lookup, so a single line works even when the host doesn't know
  // where the axes are. Target and posi_mode pass through unchanged.
  if (count < 2) return pax_conti_line_unit(c, crd, kPlane, axes, target, posi_mode, mark);
  double s[kPlane];
  // Needed in absolute mode too: the current position is the corner S from which the whole
  // rectangle is built.
  if (!current_positions(c, crd, kPlane, axes, s)) return kErrArg;
  Point t{target[0], target[1]}, m{mark_pos[0], mark_pos[1]};
  // Target and mark are both offsets from S here: with S (10,20), a target of (5,0) becomes
  // (15,20).
  if (posi_mode != 1) {
    t = {s[0] + t.x, s[1] + t.y};
    m = {s[0] + m.x, s[1] + m.y};
  }
  path::RectanglePlan plan;
  if (int rc = path::plan_rectangle({s[0], s[1]}, m, t, count, rect_mode, plan); rc != kOk) return rc;
  // A mark or target at the current position leaves no rectangle: one line as asked.
  if (plan.single_line) return pax_conti_line_unit(c, crd, kPlane, axes, target, posi_mode, mark);
  // A non-zero result from the wait or the line ends the walk and is returned; lines sent before
  // it are not taken back here.
  return path::walk_rectangle(plan, [&](const Segment& seg) {
    // A walk can need more lines than the list has slots, 4 x count for a spiral, so every line
    // waits for room first.
    if (int rc = wait_list_space(c, crd, kSpaceNoProgress); rc != kOk) return rc;
    return line_to(c, crd, axes, seg.end, mark);
  });
}

// Only the first two axes trace the half circles; further axes move in proportion to the arcs
// done. Arcs are worked out one at a time, so a large circle count needs no extra memory.
int helix(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* axes, const double* start_pos,
          const double* target_pos, uint16_t arc_dir, long circle, uint16_t posi_mode, long mark) {
  if (int rc = check_crd(c, crd); rc != kOk) return rc;
  if (n < kPlane || n > PAX_MAX_AXES || axes == nullptr || posi_mode > 1 || !finite_array(start_pos, n) ||
      !finite_array(target_pos, n) || !fit_bytes(arc_dir) ||
      check_axis_list(c, n, axes, PAX_MAX_AXES) != kOk)
    return kErrArg;
  // at stays zero in absolute mode, so the same sums below serve both modes.
  double start[PAX_MAX_AXES], target[PAX_MAX_AXES], at[PAX_MAX_AXES] = {};
  // In relative mode start and target are both offsets from the position the list has reached, not
  // from each other.
  if (posi_mode == 0 && !current_positions(c, crd, n, axes, at)) return kErrArg;
  for (uint16_t j = 0; j < n; ++j) {
    start[j] = at[j] + start_pos[j];
    target[j] = at[j] + target_pos[j];
  }
  path::HelixPlan plan;
  if (int rc = path::plan_helix({start[0], start[1]}, {target[0], target[1]}, circle, plan); rc != kOk) return rc;
  // Read once before the first arc and not refreshed; the restart test in the loop compares the
  // arc number with this figure.
  const int32_t space = pax_conti_remain_space(c, crd);
  for (int64_t i = 0; i < plan.arcs; ++i) {
    const Segment seg = path::helix_arc(plan, i);
    // Axes beyond the plane keep a centre of 0; only the first two entries are filled.
    double end[PAX_MAX_AXES], centre[PAX_MAX_AXES] = {};
    end[0] = seg.end.x;
    end[1] = seg.end.y;
    centre[0] = seg.centre.x;
    centre[1] = seg.centre.y;
    const bool last = i + 1 == plan.arcs;
    // With circle 2 there are 3 arcs, so an axis going from 0 to 9 ends them at 3, 6 and 9. The
    // last value is copied from target, so rounding cannot leave the axis short.
    for (uint16_t j = kPlane; j < n; ++j)
      end[j] = last ? target[j] : start[j] + (target[j] - start[j]) * path::helix_fraction(plan, i);
    const int rc = pax_conti_arc_move_center_unit(c, crd, n, axes, end, centre, arc_dir, 0, 1, mark);
    if (rc != kOk) return rc;
    // More arcs than there were free slots: a list that ran dry and stopped is started again.
    if (i + 1 > space && pax_conti_get_run_state(c, crd) == kRunStateStopped) pax_conti_start_list(c, crd);
  }
  return kOk;
}

// Sends every spline point as its own absolute line. The whole input is checked first, so a bad
// control value is refused before anything is appended.
int nurbs(uint16_t c, uint16_t crd, const uint16_t* axes, const double* px, const double* py, uint64_t n,
          uint64_t steps, uint16_t posi_mode, long mark) {
  if (int rc = check_crd(c, crd); rc != kOk) return rc;
  uint64_t count = 0;
  // count is worked out only to refuse sizes that overflow: 4 control points with 10 steps give 5
  // x 10 + 1 = 51 points. Zero steps pass, and the walk then sends just the last control point.
  if (axes == nullptr || px == nullptr || py == nullptr || posi_mode > 1 || !path::bspline3_count(n, steps, count) ||
      !finite_array(px, n) || !finite_array(py, n))
    return kErrArg;
  double offset[kPlane] = {0, 0};
  if (posi_mode == 0 && !current_positions(c, crd, kPlane, axes, offset)) return kErrArg;
  // Set inside the callback, because walk_bspline3 reports only true or false; its result is
  // dropped and the real error code comes back through rc.
  int rc = kOk;
  path::walk_bspline3(px, py, n, steps, [&](double x, double y) {
    rc = line_to(c, crd, axes, {offset[0] + x, offset[1] + y}, mark);
    return rc == kOk;
  });
  return rc;
}

// What the extended lines know of each list: the axes opened with pax_conti_open_list_ex and,
// per axis, where the path should be (nominal) and where the last overshoot left it (actual).
struct ExtendLineState {
  uint32_t list;  // conti_open_count of the list it was filled for
  uint16_t count;
  // Held in list order, whereas nominal and actual are indexed by the axis number itself.
  uint16_t axes[PAX_MAX_AXES];
  double nominal[PAX_MAX_AXES];
  double actual[PAX_MAX_AXES];
};
// Starts zeroed, so a count of 0 makes tracked find no axis until pax_conti_open_list_ex has
// filled the entry.
ExtendLineState g_extend[PAX_CONNECT_COUNT][PAX_MAX_CRD];

// Axes of an earlier list (reopened since, or its board closed) are not followed any more.
bool tracked(uint16_t c, uint16_t crd, const ExtendLineState& s, uint16_t axis) {
  if (s.list != conti_open_count(c, crd)) return false;
  for (uint16_t i = 0; i < s.count && i < PAX_MAX_AXES; ++i) {
    if (s.axes[i] == axis) return true;
  }
  return false;
}

// Sends a line to the nominal end and, with an extension, a second one beyond it. From (0,0) to
// (10,0) with extension 2 the tool stops at (12,0): nominal is then (10,0) and actual (12,0), and
// a relative (0,10) next ends at (10,10).
int extended_line(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* axes, const double* pos, uint16_t posi_mode,
                  long mark, double extend) {
  if (int rc = check_crd(c, crd); rc != kOk) return rc;
  // NaN has to go here: it fails every comparison and would otherwise be taken for a plain line
  // below.
  if (n > PAX_MAX_AXES || (n > 0 && axes == nullptr) || posi_mode > 1 || !finite_array(pos, n) ||
      std::isnan(extend))
    return kErrArg;
  ExtendLineState& s = g_extend[c][crd];
  bool all_tracked = true;
  for (uint16_t i = 0; i < n; ++i) {
    // Must come before any use of nominal or actual, since the axis number is the index into them.
    if (check_axis(c, axes[i]) != kOk) return kErrArg;
    all_tracked = all_tracked && tracked(c, crd, s, axes[i]);
  }
  double end[PAX_MAX_AXES];
  // Relative moves count from the nominal position, so overshoots don't add up along the path.
  for (uint16_t i = 0; i < n; ++i) end[i] = pos[i] + (posi_mode != 1 ? s.nominal[axes[i]] : 0.0);
  // Finite inputs can still overflow when added, so the sum is checked again.
  if (!finite_array(end, n)) return kErrArg;

  // Zero and negative extensions also take this branch.
  if (!(extend > kExtendMin)) {
    // The controller would add a relative line to the last overshoot point, so a list the
    // extended lines follow gets the nominal end itself.
    const bool absolute = all_tracked && n > 0;
    const int rc = absolute ? pax_conti_line_unit(c, crd, n, axes, end, 1, mark)
                            : pax_conti_line_unit(c, crd, n, axes, pos, posi_mode, mark);
    if (rc != kOk) return rc;
    // Reached only when the line was accepted, so a refused one leaves the record unchanged.
    // Without overshoot both positions are the same.
    for (uint16_t i = 0; i < n; ++i) s.nominal[axes[i]] = s.actual[axes[i]] = end[i];
    return kOk;
  }
  // An overshoot needs a known starting point on every axis for its direction; an infinite
  // extension gets past the NaN check and stops here.
  if (!all_tracked || !std::isfinite(extend)) return kErrArg;
  double start[PAX_MAX_AXES], beyond[PAX_MAX_AXES];
  // The direction is taken from where the tool really stands, overshoot included, not from the
  // nominal corner.
  for (uint16_t i = 0; i < n; ++i) start[i] = s.actual[axes[i]];
  // Worked out before either line is sent, so an end equal to the start fails with nothing
  // appended.
  if (int rc = path::extend_point(n, start, end, extend, beyond); rc != kOk) return rc;
  int rc = pax_conti_line_unit(c, crd, n, axes, end, 1, mark);
  if (rc != kOk) return rc;
  rc = pax_conti_line_unit(c, crd, n, axes, beyond, 1, mark);
  // Without the overshoot the tool stands at the nominal end.
  for (uint16_t i = 0; i < n; ++i) {
    s.nominal[axes[i]] = end[i];
    s.actual[axes[i]] = rc == kOk ? beyond[i] : end[i];
  }
  // May be an error although the line to the nominal end is already in the list.
  return rc;
}

// The first value of an array for a trace line; 0 when there is none.
template <class T>
T first_or_zero(const T* values, uint16_t n) {
  return values != nullptr && n > 0 ? values[0] : T{};
}

}  // namespace

// Polls until a line can be appended. The limit applies to time without change, not to the whole
// wait, so a slow but moving list can hold the caller much longer than no_progress.
int wait_list_space(uint16_t connect_no, uint16_t crd, std::chrono::milliseconds no_progress) {
  int32_t last = -1;
  Clock::time_point since = Clock::now();
  for (;;) {
    int32_t reported = 0;
    if (int rc = RVPAX_Motion_Liner_GetRemainBufferSpace(connect_no, crd, &reported); rc != kOk) return rc;
    const int32_t space = conti_free_slots(connect_no, crd, reported);
    // One free slot still counts as full.
    if (space > 1) return kOk;
    uint8_t state = 0;
    if (int rc = RVPAX_Motion_Liner_GetState(connect_no, crd, &state); rc != kOk) return rc;
    // A stopped list uses up no entries, so waiting on would only end in the timeout.
    if (state == kRunStateStopped) return kErrListStopped;
    const Clock::time_point now = Clock::now();
    // Any change, up or down, restarts the clock: with a limit of 1000 ms, a change seen at 900 ms
    // allows waiting until 1900 ms.
    if (space != last) {
      last = space;
      since = now;
    } else if (now - since >= no_progress) {
      return kErrTimeout;
    }
    std::this_thread::sleep_for(kSpacePoll);
  }
}

}  // namespace pax

using namespace pax;

PAX_API uint16_t pax_conti_rectangle_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                               const uint16_t* AxisList, const double* Target_Pos,
                                               const double* Mark_Pos, long Count, uint16_t rect_mode,
                                               uint16_t posi_mode, int32_t mark) {
  // The pointers are checked here because the trace below reads the first element of each array
  // even when the move failed.
  if (bad_connect(ConnectNo) || AxisNum != kPlane || bad_card_crd(ConnectNo, Crd) || AxisList == nullptr ||
      Target_Pos == nullptr || Mark_Pos == nullptr)
    return kErrArg;
  const int rc = rectangle(ConnectNo, Crd, AxisList, Target_Pos, Mark_Pos, Count, rect_mode, posi_mode, mark);
  trace(rc,
        "%s,L:%u,pax_conti_rectangle_move_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f, "
        "Mark_Pos[0]:%f,Count:%d,rect_mode:%d,posi_mode:%d,mark:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, AxisList[0], Target_Pos[0], Mark_Pos[0], static_cast<int>(Count),
        rect_mode, posi_mode, static_cast<int>(mark), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_helix_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                           const double* StartPos, const double* TargetPos, uint16_t Arc_Dir,
                                           int32_t Circle, uint16_t posi_mode, int32_t mark) {
  // Clamped before the call so that the trace shows the turn count really used.
  const long circle = Circle <= 0 ? 1 : Circle;
  const int rc = helix(ConnectNo, Crd, AxisNum, AxisList, StartPos, TargetPos, Arc_Dir, circle, posi_mode, mark);
  if (trace_wanted(rc)) {
    trace(rc,
          "%s,L:%u,pax_conti_helix_move_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,TargetPos[0]:%f,"
          "StratPos[0]:%f,Arc_Dir:%d,Circle:%d,mark:%d,return:%d\r\n",
          kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, first_or_zero(AxisList, AxisNum), first_or_zero(TargetPos, AxisNum),
          first_or_zero(StartPos, AxisNum), Arc_Dir, static_cast<int>(circle), static_cast<int>(mark), rc);
    // helix may have refused the call because of a null array, so the per-axis trace checks them
    // again.
    const bool arrays = AxisList != nullptr && StartPos != nullptr && TargetPos != nullptr;
    for (uint16_t i = 0; arrays && i < AxisNum && i < PAX_MAX_AXES; ++i)
      trace(rc, "%s,L:%u,pax_conti_helix_move_unit:i:%d,AxisList[i]:%d,StartPos[i]:%f,TargetPos[i]:%f\r\n",
            kTraceSrc, __LINE__, i, AxisList[i], StartPos[i], TargetPos[i]);
  }
  return api_result(rc);
}

PAX_API uint16_t pax_conti_nurbs_move_unit(uint16_t ConnectNo, uint16_t Crd, const uint16_t* AxisList,
                                           const double* PosX, const double* PosY, uint64_t PosNum,
                                           uint64_t InsertNum, uint16_t posi_mode, int32_t mark) {
  if (PosNum < 3) return kErrArg;
  const int rc = nurbs(ConnectNo, Crd, AxisList, PosX, PosY, PosNum, InsertNum, posi_mode, mark);
  // PosNum is traced with 4 added, which is the number of padded control values the walk reads: 3
  // points with both ends tripled make 7.
  trace(rc,
        "%s,L:%u,pax_conti_nurbs_move_unit(ConnectNo:%d,Crd:%d,AxisList:%d,%d,PosNum:%d,InsertNum:%d,posi_mode:%d,"
        "mark:%d)=%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisList != nullptr ? AxisList[0] : 0,
        AxisList != nullptr ? AxisList[1] : 0, static_cast<int>(PosNum + 4), static_cast<int>(InsertNum), posi_mode,
        static_cast<int>(mark), rc);
  return api_result(rc);
}

// Opens, fills and closes the list, and only then starts it, so motion begins after every point
// has been appended.
PAX_API uint16_t pax_nurbs_move_unit(uint16_t ConnectNo, uint16_t Crd, const uint16_t* AxisList, const double* PosX,
                                     const double* PosY, uint64_t PosNum, uint64_t InsertNum, uint16_t posi_mode,
                                     int32_t mark) {
  int rc = pax_conti_open_list(ConnectNo, Crd, kPlane, AxisList);
  if (rc == kOk) rc = pax_conti_nurbs_move_unit(ConnectNo, Crd, AxisList, PosX, PosY, PosNum, InsertNum, posi_mode, mark);
  const bool appended = rc == kOk;
  // Called even when opening or filling failed; its result counts only if nothing failed earlier.
  const int closed = pax_conti_close_list(ConnectNo, Crd);
  if (rc == kOk) rc = closed;
  // Depends on the points having been appended, not on the close, so a failed close still lets the
  // list start while its error is kept.
  if (appended) {
    const int started = pax_conti_start_list(ConnectNo, Crd);
    if (rc == kOk) rc = started;
  }
  trace(rc, "%s,L:%u,pax_nurbs_move_unit:ConnectNo:%d,Crd:%d,PosNum:%d,InsertNum:%d,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, static_cast<int>(PosNum), static_cast<int>(InsertNum), posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_helix_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                     const double* StartPos, const double* TargetPos, uint16_t Arc_Dir, int32_t Circle,
                                     uint16_t posi_mode) {
  int rc = check_crd(ConnectNo, Crd);
  // A refused coordinate system skips the block, so the close below can't touch a list this call
  // never tried to open.
  if (rc == kOk) {
    rc = pax_conti_open_list(ConnectNo, Crd, AxisNum, AxisList);
    if (rc == kOk)
      rc = pax_conti_helix_move_unit(ConnectNo, Crd, AxisNum, AxisList, StartPos, TargetPos, Arc_Dir, Circle,
                                     posi_mode, 0);
    // Started while still open and closed afterwards; after a failed append there is no start
    // here, just the close, whose result is ignored.
    if (rc == kOk) rc = pax_conti_start_list(ConnectNo, Crd);
    pax_conti_close_list(ConnectNo, Crd);
  }
  trace(rc, "%s,L:%u,pax_helix_move_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,Arc_Dir:%d,Circle:%d,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, Arc_Dir, static_cast<int>(Circle), posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rectangle_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                         const double* Target_Pos, const double* Mark_Pos, int32_t Count,
                                         uint16_t rect_mode, uint16_t posi_mode) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  if (bad_card_crd(ConnectNo, Crd)) return kErrArg;
  int rc = pax_conti_open_list(ConnectNo, Crd, AxisNum, AxisList);
  // Started before any line is added, because the rectangle waits for free slots: only a running
  // list frees them, and wait_list_space gives up on a stopped one.
  if (rc == kOk) rc = pax_conti_start_list(ConnectNo, Crd);
  if (rc == kOk)
    rc = pax_conti_rectangle_move_unit(ConnectNo, Crd, AxisNum, AxisList, Target_Pos, Mark_Pos, Count, rect_mode,
                                       posi_mode, 0);
  // Runs after a failure as well, and its result doesn't replace rc.
  pax_conti_close_list(ConnectNo, Crd);
  trace(rc, "%s,L:%u,pax_rectangle_move_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,Count:%d,rect_mode:%d,posi_mode:%d,"
            "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, Count, rect_mode, posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_open_list_ex(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList) {
  const uint16_t rc = pax_conti_open_list(ConnectNo, Crd, AxisNum, AxisList);
  // A failed open or an empty axis list leaves the overshoot record as it was.
  if (rc != kOk || AxisNum == 0) return rc;
  ExtendLineState& s = g_extend[ConnectNo][Crd];
  // Ties the record to this opening; once the list is opened again the count differs and tracked
  // refuses the old axes.
  s.list = conti_open_count(ConnectNo, Crd);
  for (uint16_t i = 0; i < AxisNum && i < PAX_MAX_AXES; ++i) {
    double pos = 0;
    if (!conti_known_position(ConnectNo, Crd, AxisList[i], pos)) continue;
    s.count = AxisNum;
    s.axes[i] = AxisList[i];
    // No overshoot has happened yet, so both positions begin at the known one.
    s.nominal[AxisList[i]] = s.actual[AxisList[i]] = pos;
  }
  return rc;
}

PAX_API uint16_t pax_conti_line_unit_ex(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                        const double* pPosList, uint16_t posi_mode, int32_t mark, double ExtendLength) {
  // Plain lines are not held to 2 or 3 axes. A NaN length passes this comparison and is refused in
  // extended_line.
  if (ExtendLength > kExtendMin && AxisNum != 2 && AxisNum != kExtendMaxAxes) return kErrArg;
  const int rc = extended_line(ConnectNo, Crd, AxisNum, AxisList, pPosList, posi_mode, mark, ExtendLength);
  trace(rc,
        "%s,L:%u,pax_conti_line_unit_ex:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,pPosList[0]:%f,posi_mode:%d,"
        "mark:%d,ExtendLength:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, first_or_zero(AxisList, AxisNum), first_or_zero(pPosList, AxisNum), posi_mode,
        static_cast<int>(mark), ExtendLength, rc);
  return api_result(rc);
}
