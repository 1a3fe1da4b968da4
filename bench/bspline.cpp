// B-spline points per second: RVPAXBSpline3_Calculate (forward differences) over 1,000
// control points with 1,000 steps per span, beside a direct evaluation of the same clamped
// uniform cubic B-spline from its basis matrix in the same run (and, for reference, from each
// span's polynomial by Horner's rule). After the runs it prints the speed-ups and the largest
// distance between forward differences and the basis matrix against the rounding bound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pax/pax_path.h"

namespace {

// Times three evaluators of one curve and then checks the accuracy of the first. All of them read
// the control points from control() and write into global buffers, one entry per point in the same
// order, so results can be compared index by index. Google Benchmark runs the timed functions,
// Reporter collects their rates by name, and main divides those rates. Two of the benchmarks share
// the g_bm buffers, so main fills these again before it compares. The exit status tells whether
// the bound held.
constexpr uint64_t kControlPoints = 1000;
constexpr uint64_t kSteps = 1000;
// Repeating the end values gives kControlPoints + 1 spans of kSteps points each, and one closing
// point follows: 1001 x 1000 + 1 = 1,001,001. The output buffers have exactly this length, so a
// change to the number of points written must change it too.
constexpr uint64_t kPoints = (kControlPoints + 1) * kSteps + 1;
constexpr double kBoundConstant = 8;  // c of the bound c x steps x epsilon x max|P|

struct Spline {
  std::vector<double> x, y;
  double max_abs = 0;
};

const Spline& control() {
  // The static local is built on the first call and shared afterwards, and the fixed seed gives
  // each evaluator the same points.
  static const Spline s = [] {
    Spline out;
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> d(-500, 500);
    for (uint64_t i = 0; i < kControlPoints; ++i) {
      out.x.push_back(d(gen));
      out.y.push_back(d(gen));
      // Covers both coordinates, because main applies a single bound to x and y.
      out.max_abs = std::max({out.max_abs, std::fabs(out.x.back()), std::fabs(out.y.back())});
    }
    return out;
  }();
  return s;
}

// [t^3 t^2 t 1] M P / 6 per point, the end values repeated three times.
void basis_matrix(const std::vector<double>& px, const std::vector<double>& py, uint64_t steps, double* ox,
                  double* oy) {
  static const double m[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
  const uint64_t n = px.size();
  // Indices 0, 1 and 2 all give the first point, and indices from n + 1 on give the last: with n =
  // 1000, index 1003 becomes min(1001, 999) = 999. p must not be empty, since n - 1 would wrap
  // around.
  auto padded = [n](const std::vector<double>& p, uint64_t k) { return p[k < 2 ? 0 : std::min(k - 2, n - 1)]; };
  uint64_t at = 0;
  for (uint64_t w = 0; w <= n; ++w) {
    const double x[4] = {padded(px, w), padded(px, w + 1), padded(px, w + 2), padded(px, w + 3)};
    const double y[4] = {padded(py, w), padded(py, w + 1), padded(py, w + 2), padded(py, w + 3)};
    for (uint64_t i = 0; i < steps; ++i) {
      // t runs from 1/steps to 1, so a span leaves out its start, which is the end of the span
      // before it. Computing t afresh from i keeps rounding errors from adding up along the span,
      // as a reference needs.
      const double t = static_cast<double>(i + 1) / static_cast<double>(steps);
      const double powers[4] = {t * t * t, t * t, t, 1};
      double b[4] = {0, 0, 0, 0};
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) b[c] += powers[r] * m[r][c];
      ox[at] = (b[0] * x[0] + b[1] * x[1] + b[2] * x[2] + b[3] * x[3]) / 6;
      oy[at] = (b[0] * y[0] + b[1] * y[1] + b[2] * y[2] + b[3] * y[3]) / 6;
      ++at;
    }
  }
  // At t = 1 the weights are 0, 1, 4 and 1 over 6, and the last window holds the last point in all
  // three weighted places. The closing entry therefore repeats the end of the curve, copied
  // without rounding.
  ox[at] = px[n - 1];
  oy[at] = py[n - 1];
}

// The same points from the per-span polynomial coefficients (M P, once per span) by Horner's
// rule: three multiplications and three additions per coordinate and point.
void span_polynomial(const std::vector<double>& px, const std::vector<double>& py, uint64_t steps, double* ox,
                     double* oy) {
  const uint64_t n = px.size();
  auto padded = [n](const std::vector<double>& p, uint64_t k) { return p[k < 2 ? 0 : std::min(k - 2, n - 1)]; };
  auto coefficients = [&](const std::vector<double>& p, uint64_t w, double a[4]) {
    const double p0 = padded(p, w), p1 = padded(p, w + 1), p2 = padded(p, w + 2), p3 = padded(p, w + 3);
    // For the values 0, 6, 12, 18 this gives a[3] = 0, a[2] = 0, a[1] = 6 and a[0] = 6, so the
    // span runs evenly from 6 at t = 0 to 12 at t = 1.
    a[3] = (-p0 + 3 * p1 - 3 * p2 + p3) / 6;
    a[2] = (3 * p0 - 6 * p1 + 3 * p2) / 6;
    a[1] = (-3 * p0 + 3 * p2) / 6;
    a[0] = (p0 + 4 * p1 + p2) / 6;
  };
  uint64_t at = 0;
  for (uint64_t w = 0; w <= n; ++w) {
    double ax[4], ay[4];
    coefficients(px, w, ax);
    coefficients(py, w, ay);
    for (uint64_t i = 0; i < steps; ++i) {
      const double t = static_cast<double>(i + 1) / static_cast<double>(steps);
      ox[at] = ((ax[3] * t + ax[2]) * t + ax[1]) * t + ax[0];
      oy[at] = ((ay[3] * t + ay[2]) * t + ay[1]) * t + ay[0];
      ++at;
    }
  }
  ox[at] = px[n - 1];
  oy[at] = py[n - 1];
}

std::vector<double> g_fd_x(kPoints), g_fd_y(kPoints), g_bm_x(kPoints), g_bm_y(kPoints);

void BM_ForwardDifferences(benchmark::State& state) {
  const Spline& s = control();
  uint64_t count = 0;
  for (auto _ : state) {
    if (RVPAXBSpline3_Calculate(s.x.data(), s.y.data(), kControlPoints, kSteps, g_fd_x.data(), g_fd_y.data(),
                                &count) != 0) {
      state.SkipWithError("RVPAXBSpline3_Calculate failed");
      return;
    }
    // Makes the compiler assume the buffer is read, so it cannot drop the writes as unused.
    benchmark::DoNotOptimize(g_fd_x.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ForwardDifferences)->Unit(benchmark::kMillisecond);

void BM_BasisMatrix(benchmark::State& state) {
  const Spline& s = control();
  for (auto _ : state) {
    basis_matrix(s.x, s.y, kSteps, g_bm_x.data(), g_bm_y.data());
    benchmark::DoNotOptimize(g_bm_x.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_BasisMatrix)->Unit(benchmark::kMillisecond);

void BM_SpanPolynomial(benchmark::State& state) {
  const Spline& s = control();
  for (auto _ : state) {
    span_polynomial(s.x, s.y, kSteps, g_bm_x.data(), g_bm_y.data());
    benchmark::DoNotOptimize(g_bm_x.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_SpanPolynomial)->Unit(benchmark::kMillisecond);

// The console report, keeping each benchmark's points per second for the summary.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rate[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rate;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const Spline& s = control();
  uint64_t count = 0;
  // Runs outside the timing, because a benchmark filter on the command line may have left the
  // buffers unfilled.
  RVPAXBSpline3_Calculate(s.x.data(), s.y.data(), kControlPoints, kSteps, g_fd_x.data(), g_fd_y.data(), &count);
  basis_matrix(s.x, s.y, kSteps, g_bm_x.data(), g_bm_y.data());
  double worst = 0;
  for (uint64_t i = 0; i < kPoints; ++i)
    worst = std::max({worst, std::fabs(g_fd_x[i] - g_bm_x[i]), std::fabs(g_fd_y[i] - g_bm_y[i])});
  // For values near 500 this is about 8 x 1000 x 2.2e-16 x 500 = 8.9e-10. The factor kSteps allows
  // for the error that repeated addition gathers along a span.
  const double bound =
      kBoundConstant * static_cast<double>(kSteps) * std::numeric_limits<double>::epsilon() * s.max_abs;
  // Indexing the map adds a 0 for a benchmark that did not run; the tests below then leave out its
  // line instead of dividing by zero.
  const double fd = reporter.rate["BM_ForwardDifferences"], bm = reporter.rate["BM_BasisMatrix"],
               sp = reporter.rate["BM_SpanPolynomial"];
  std::printf("\nB-spline, %llu control points, %llu steps per span: %llu points\n",
              static_cast<unsigned long long>(kControlPoints), static_cast<unsigned long long>(kSteps),
              static_cast<unsigned long long>(count));
  if (fd > 0 && bm > 0)
    std::printf("forward differences %.3g points/s, basis matrix %.3g points/s: %.2fx (goal 1.5x)\n", fd, bm, fd / bm);
  if (fd > 0 && sp > 0) std::printf("span polynomial by Horner's rule %.3g points/s: %.2fx\n", sp, fd / sp);
  std::printf("largest difference %.3g, bound %.3g (%s)\n", worst, bound, worst <= bound ? "within" : "EXCEEDED");
  return worst <= bound ? 0 : 1;
}
