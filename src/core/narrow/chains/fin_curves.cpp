// Fin curves that are straight lines in the parameter space of their faces, spanning a whole run
// of edges: they keep an edge that runs along a parameter line, or a ruling, exactly on its
// surface.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <vormel/errors.h>
#include <vormel/geom.h>

#include "api/version.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/narrow/chains/chain_replacement.h"
#include "core/simplify/onsurface/curve_su_simplificator.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/polyline/polyline.h"
#include "core/util/vector/vector3.h"
#include "kernel/common/spcurve.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/discontinuities.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Makes, for the fins of a kept edge, surface curves that are straight in u and v and span the
// whole edge run. BuildFinCurves finds the run's outer vertices; CollectFinRun then gathers the
// fins beside each one on its loop, and BuildFinCurve samples them, fits a line to the fin's own
// samples and widens it while the deviation in space stays within tolerance. RunSamples carries
// the growing set between these steps. Returning false aborts the whole call, whereas true with a
// null curve only leaves that fin without one. Curves handed back belong to the caller.
constexpr double kChordShare = 0.1;
constexpr double kSmallestChord = 5e-8;
constexpr double kLargestChord = 1e-5;
constexpr double kRefusedShare = 0.03;  // of the run's length that may lie off the line
// A fitted direction with one component below this, about 11.5 degrees off the axis for a unit
// direction, is also tried as a line of constant u or v.
constexpr double kIsoComponent = 0.2;
constexpr double kExactDeviation = 1e-8;
// A constant-parameter line may deviate up to this many times as far as the fitted line and still
// be tried before it.
constexpr double kIsoPreference = 100.0;
// Stands in for a distance that could not be measured; it must stay above any tolerance in use, so
// that the comparison with tol refuses the curve.
constexpr double kFailedDistance = 1000.0;
constexpr double kNoDirection = 1e-11;
// A break nearer than this to the edge of the line's box counts as lying on the edge, where the
// curve ends without crossing it.
constexpr double kDiscontinuityMargin = 1e-8;
constexpr int kMostDiscontinuities = 3;

bool ReusesStartVertexForClosedRuns(int version) {
  return IsVersionAtLeast(version, Release(37, 0, 7));
}
// Older versions let a fin without samples through; it then adds nothing to the sample lists.
bool RefusesUnsampledFins(int version) { return IsVersionAtLeast(version, Release(32, 1, 0)); }

// A line in parameter space, u and v in x and y.
struct UVLine {
  MX_VECTOR_t origin{};
  MX_VECTOR_t direction{};
};

MX_VECTOR_t AsPoint(const MX_UV_t& uv) { return {uv.u, uv.v, 0.0}; }

struct FinSamples {
  std::vector<MX_VECTOR_t> points;  // in space
  std::vector<MX_VECTOR_t> uvs;     // their parameters, as points
};

// The farthest sample from the surface along the line, stopping at the first beyond tol. A failed
// evaluation ends the scan and leaves `within` as it stood.
double UVLineDeviation(const std::vector<MX_VECTOR_t>& points, const std::vector<MX_VECTOR_t>& uvs,
                       MX_SURF_t surf, const UVLine& line, double tol, bool& within) {
  within = true;
  double largest = 0.0;
  for (std::size_t i = 0; i < points.size() && i < uvs.size(); ++i) {
    // The line's point is chosen in parameter space and compared in space. It need not be the
    // nearest point of the line's image, so the result can overstate the true distance but not
    // understate it.
    const MX_VECTOR_t onLine = ProjectPointOnLine(uvs[i], line.origin, line.direction);
    MX_VECTOR_t position{};
    if (ToMXApi::Surf::EvalAt(surf, onLine.x, onLine.y, position) != MX_ERROR_none) break;
    largest = std::max(largest, DistanceSquared(position, points[i]));
    // Squares are compared to save a root for each sample. After an early stop the returned value
    // only proves that tol was exceeded; it is not the largest deviation.
    if (largest > tol * tol) {
      within = false;
      break;
    }
  }
  return std::sqrt(largest);
}

bool FitUVLine(const std::vector<MX_VECTOR_t>& uvs, UVLine& line) {
  LineShape shape{};
  double largest = 0.0;
  // The fit's own residual is in parameter units and says nothing about distance in space, so it
  // is dropped and callers measure with UVLineDeviation. On failure the line is left untouched.
  if (!FitLine2D(uvs, shape, largest)) return false;
  line = {shape.point, shape.direction};
  return true;
}

// `fins` is indexed like the fin run. `accumulated` must equal the samples of the `accepted` fins
// joined in ascending index order, because its first and last entries are later taken as the two
// ends of the line.
struct RunSamples {
  std::vector<FinSamples> fins;
  FinSamples accumulated;
  std::vector<int> accepted;  // fin indices, ascending
};

// Fills one entry per fin, in run order, with points and uvs of equal count. Any fin that cannot
// be sampled fails the whole run.
bool SampleFinsInUV(const std::vector<int>& run, MX_SURF_t surf, double chord, int version,
                    std::vector<FinSamples>& samples) {
  samples.assign(run.size(), {});
  std::vector<MX_VECTOR_t> all;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (!SampleFinCurve(run[i], {.tolerance = chord}, samples[i].points, false)) return false;
    if (samples[i].points.empty() && RefusesUnsampledFins(version)) return false;
    all.insert(all.end(), samples[i].points.begin(), samples[i].points.end());
  }
  std::vector<MX_UV_t> uvs;
  // The points of the whole run go to the kernel in one call and the results are dealt back out
  // below by a running index. The size check keeps that index within the returned list.
  if (ToMXApi::Surf::ParameterisePositions(surf, all, uvs, true) != MX_ERROR_none ||
      uvs.size() != all.size()) {
    return false;
  }
  std::size_t next = 0;
  for (FinSamples& fin : samples) {
    for (std::size_t k = 0; k < fin.points.size(); ++k) fin.uvs.push_back(AsPoint(uvs[next++]));
  }
  return true;
}

// Offers fin `index` to the line through the accepted fins. False only when the fit fails.
bool TryAddFinToLine(int index, RunSamples& run, MX_SURF_t surf, double tol, UVLine& line,
                     double& deviation, bool& accepted) {
  accepted = false;
  std::vector<int> order = run.accepted;
  // Inserting at the upper bound keeps the indices ascending. With {2} accepted, offering 4 gives
  // {2, 4}, which appends; offering 0 then prepends; offering 3 lands in the middle, and the
  // samples have to be joined afresh from the separate fins.
  order.insert(std::upper_bound(order.begin(), order.end(), index), index);
  const FinSamples& fin = run.fins[index];
  FinSamples candidate;
  if (order.front() == index) {
    candidate = fin;
    candidate.points.insert(candidate.points.end(), run.accumulated.points.begin(),
                            run.accumulated.points.end());
    candidate.uvs.insert(candidate.uvs.end(), run.accumulated.uvs.begin(),
                         run.accumulated.uvs.end());
  } else if (order.back() == index) {
    candidate = run.accumulated;
    candidate.points.insert(candidate.points.end(), fin.points.begin(), fin.points.end());
    candidate.uvs.insert(candidate.uvs.end(), fin.uvs.begin(), fin.uvs.end());
  } else {
    for (const int k : order) {
      const FinSamples& part = run.fins[k];
      candidate.points.insert(candidate.points.end(), part.points.begin(), part.points.end());
      candidate.uvs.insert(candidate.uvs.end(), part.uvs.begin(), part.uvs.end());
    }
  }
  UVLine fitted;
  if (!FitUVLine(candidate.uvs, fitted)) return false;
  bool within = false;
  const double candidateDeviation =
      UVLineDeviation(candidate.points, candidate.uvs, surf, fitted, tol, within);
  // A refusal is not an error: the accepted set, the line and the deviation stay as they were, so
  // the next fin is tried against the last good state.
  if (!within) return true;
  accepted = true;
  run.accepted = std::move(order);
  run.accumulated = std::move(candidate);
  line = fitted;
  deviation = candidateDeviation;
  return true;
}

// The parameter of the vertex's position on the line, its parameters moved by whole periods next
// to the sample's.
bool VertexLineParam(MX_SURF_t surf, const MX_VECTOR_t& position, const MX_VECTOR_t& sample,
                     const std::array<bool, 2>& periodic, const std::array<double, 2>& periods,
                     const UVLine& line, double& t) {
  double u = 0.0, v = 0.0;
  if (ToMXApi::Surf::RangeParamUV(surf, position, u, v) != MX_ERROR_none) return false;
  std::array<double, 2> uv{u, v};
  const std::array<double, 2> near{sample.x, sample.y};
  for (int k = 0; k < 2; ++k) {
    if (periodic[k] && periods[k] > 0.0) {
      // With a period of 6.283, a vertex at u = 0.1 and a sample at 6.2, the quotient 0.97 rounds
      // to 1 and u becomes 6.383, beside the sample instead of a full turn away.
      uv[k] += std::round((near[k] - uv[k]) / periods[k]) * periods[k];
    }
  }
  t = Dot(MX_VECTOR_t{uv[0], uv[1], 0.0} - line.origin, line.direction);
  return true;
}

// The fin run's line made into a curve on the surface, from the run's start to its end vertex; 0
// when the line would cross a discontinuity or the kernel cannot make one curve.
MX_CURVE_t MakeUVLineCurve(const std::vector<int>& run, const std::vector<MX_VECTOR_t>& uvs,
                           UVLine line, MX_SURF_t surf) {
  if (uvs.empty()) return MX_ENTITY_null;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  MX_VECTOR_t startPosition{}, endPosition{};
  bool periodicU = false, periodicV = false;
  MX_INTERVAL_t uRange{}, vRange{};
  if (ToMXApi::Fin::AskEndVertex(run.front(), false, start) != MX_ERROR_none ||
      ToMXApi::Fin::AskEndVertex(run.back(), true, end) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(start, startPosition) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(end, endPosition) != MX_ERROR_none ||
      ToMXApi::Surf::AskPeriodicity(surf, periodicU, periodicV, &uRange, &vRange) !=
          MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  // The first sample must lie on the negative side of the origin, so that tmin belongs to the
  // run's start and tmax to its end. Otherwise the curve would run against the fin.
  if (Dot(uvs.front() - line.origin, line.direction) > 0.0) line.direction = -1.0 * line.direction;
  double tmin = 0.0, tmax = 0.0;
  for (const MX_VECTOR_t& uv : uvs) {
    const double t = Dot(uv - line.origin, line.direction);
    tmin = std::min(tmin, t);
    tmax = std::max(tmax, t);
  }
  const std::array<bool, 2> periodic{periodicU, periodicV};
  const std::array<MX_INTERVAL_t, 2> ranges{uRange, vRange};
  const std::array<double, 2> periods{uRange.high - uRange.low, vRange.high - vRange.low};
  double t = 0.0;
  // The samples may stop short of the vertices, so the range is stretched to reach them. It is
  // never shortened here, and a vertex without parameters leaves it unchanged.
  if (VertexLineParam(surf, startPosition, uvs.front(), periodic, periods, line, t)) {
    tmin = std::min(tmin, t);
  }
  if (VertexLineParam(surf, endPosition, uvs.back(), periodic, periods, line, t)) {
    tmax = std::max(tmax, t);
  }
  const std::array<double, 2> origin{line.origin.x, line.origin.y};
  const std::array<double, 2> direction{line.direction.x, line.direction.y};
  for (int k = 0; k < 2; ++k) {
    // Only a direction with real bounds clips the line; a periodic surface carries on past its
    // range. A line that hardly moves in this parameter is skipped too, as the division would blow
    // up.
    if (periodic[k] || std::abs(direction[k]) < kNoDirection) continue;
    // For u in [0, 1], an origin at 0.5 and a direction component of 0.8, the line is inside from
    // -0.625 to 0.625. A negative component swaps the two ends, hence the exchange below.
    double entry = (ranges[k].low - origin[k]) / direction[k];
    double exit = (ranges[k].high - origin[k]) / direction[k];
    if (entry > exit) std::swap(entry, exit);
    tmin = std::max(tmin, entry);
    tmax = std::min(tmax, exit);
  }
  const MX_VECTOR_t p0 = line.origin + tmin * line.direction;
  const MX_VECTOR_t p1 = line.origin + tmax * line.direction;

  const MX_UVBOX_t box{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x),
                       std::max(p0.y, p1.y)};
  // Only a line that moves in both u and v is checked for breaks; one of constant u or v passes
  // straight on to the kernel call.
  const bool oblique = std::abs(direction[0]) >= kNoDirection &&
                       std::abs(direction[1]) >= kNoDirection &&
                       box.umax - box.umin >= kNoDirection && box.vmax - box.vmin >= kNoDirection;
  if (oblique) {
    std::vector<double> uBreaks, vBreaks;
    // Three or more breaks in either parameter refuse the line, wherever they lie; fewer are
    // allowed as long as none falls inside the box.
    if (ToMXApi::Surf::FindDiscontinuitiesInUVBox(surf, box, MX_CONTINUITY_c1, uBreaks, vBreaks) !=
            MX_ERROR_none ||
        static_cast<int>(uBreaks.size()) >= kMostDiscontinuities ||
        static_cast<int>(vBreaks.size()) >= kMostDiscontinuities) {
      return MX_ENTITY_null;
    }
    const auto inside = [](const std::vector<double>& breaks, double low, double high) {
      return std::any_of(breaks.begin(), breaks.end(), [&](double b) {
        return b - low >= kDiscontinuityMargin && high - b >= kDiscontinuityMargin;
      });
    };
    if (inside(uBreaks, box.umin, box.umax) || inside(vBreaks, box.vmin, box.vmax)) {
      return MX_ENTITY_null;
    }
  }
  std::vector<MX_SPCURVE_t> curves;
  const int code =
      ToMXApi::Common::CreateBCurveOnSurf(surf, {p0.x, p0.y}, {p1.x, p1.y}, curves, start == end);
  // One curve has to span the whole run. If the kernel splits the line, or fails after making some
  // pieces, the pieces are deleted here, since nobody else holds them.
  if (code == MX_ERROR_none && curves.size() == 1) return curves.front();
  for (const MX_SPCURVE_t curve : curves) ToMXApi::Geom::DeleteSingle(curve);
  return MX_ENTITY_null;
}

// The fins of the run in loop order, around `fin`, between the run's outer vertices.
bool CollectFinRun(const std::set<int>& runEdges, MX_FIN_t fin, MX_VERTEX_t start, MX_VERTEX_t end,
                   std::vector<int>& fins) {
  fins.clear();
  std::set<int> taken;
  MX_EDGE_t own = MX_ENTITY_null;
  if (ToMXApi::Fin::AskEdge(fin, own) != MX_ERROR_none) return false;
  // Both walks share this set, so on a closed loop the forward walk cannot take an edge that the
  // backward walk already has.
  taken.insert(own);
  std::array<std::vector<int>, 2> walks;
  for (int w = 0; w < 2; ++w) {
    const bool forwards = w == 1;
    MX_FIN_t current = fin;
    while (true) {
      MX_VERTEX_t vertex = MX_ENTITY_null;
      if (ToMXApi::Fin::AskEndVertex(current, forwards, vertex) != MX_ERROR_none) return false;
      // Either outer vertex ends either walk, because the fins on the other side of the edges run
      // the opposite way. For run A, B, C a fin on B yields A, B, C on one side and C, B, A on the
      // other.
      if (vertex == start || vertex == end) break;
      MX_FIN_t next = MX_ENTITY_null;
      MX_EDGE_t edge = MX_ENTITY_null;
      if (ToMXApi::Fin::AskNextOrPrevious(current, forwards, next) != MX_ERROR_none ||
          ToMXApi::Fin::AskEdge(next, edge) != MX_ERROR_none) {
        return false;
      }
      if (!runEdges.contains(edge) || next == fin || taken.contains(edge)) break;
      walks[w].push_back(next);
      taken.insert(edge);
      current = next;
    }
  }
  // The backward walk recorded the nearest fin first, so it is reversed to give loop order.
  fins.assign(walks[0].rbegin(), walks[0].rend());
  fins.push_back(fin);
  fins.insert(fins.end(), walks[1].begin(), walks[1].end());
  return true;
}

bool BuildFinCurve(const ChainRecord& record, const std::vector<int>& run, MX_FIN_t fin, double tol,
                   MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Fin::AskSurf(fin, surf) != MX_ERROR_none || surf == MX_ENTITY_null) return false;
  // A tenth of the tolerance within fixed limits: tol 1e-6 gives 1e-7, while 1e-7 would give 1e-8
  // and is raised to 5e-8.
  const double chord = std::clamp(kChordShare * tol, kSmallestChord, kLargestChord);
  RunSamples samples;
  if (!SampleFinsInUV(run, surf, chord, record.version, samples.fins)) return false;
  const int own = static_cast<int>(std::find(run.begin(), run.end(), fin) - run.begin());
  if (own >= static_cast<int>(run.size())) return false;

  UVLine line;
  if (!FitUVLine(samples.fins[own].uvs, line)) return false;
  bool within = false;
  double deviation =
      UVLineDeviation(samples.fins[own].points, samples.fins[own].uvs, surf, line, tol, within);
  // When even the fin's own samples do not follow a straight line in parameter space, the fin goes
  // without a curve and the others can still get theirs.
  if (!within) return true;

  samples.accepted = {own};
  samples.accumulated = samples.fins[own];
  std::vector<double> lengths;
  std::vector<int> others;
  double total = 0.0;
  for (int k = 0; k < static_cast<int>(run.size()); ++k) {
    const double length = PolylineLength(samples.fins[k].points);
    total += length;
    if (k == own) continue;
    lengths.push_back(length);
    others.push_back(k);
  }
  // Longer fins are offered first, so that they shape the line before the short ones. The keys
  // must be reordered together with the indices, as lengths[i] is read below as the length of
  // others[i].
  if (!HeapSortByKey(lengths, others, false)) return false;
  double refused = 0.0;
  for (std::size_t i = 0; i < others.size(); ++i) {
    bool accepted = false;
    if (!TryAddFinToLine(others[i], samples, surf, tol, line, deviation, accepted)) return false;
    if (!accepted) refused += lengths[i];
  }
  // With lengths 6, 3 and 0.2 the limit is 0.276: refusing the 0.2 fin still allows a curve,
  // refusing the 3 fin does not.
  if (refused > kRefusedShare * total) return true;

  const std::vector<MX_VECTOR_t>& points = samples.accumulated.points;
  const std::vector<MX_VECTOR_t>& uvs = samples.accumulated.uvs;
  // The chord joins the run's first and last samples, whether or not their fins joined the line.
  MX_VECTOR_t first = uvs.front(), last = uvs.back();
  for (const FinSamples& fin : samples.fins) {
    if (fin.uvs.empty()) continue;
    first = fin.uvs.front();
    break;
  }
  for (auto fin = samples.fins.rbegin(); fin != samples.fins.rend(); ++fin) {
    if (fin->uvs.empty()) continue;
    last = fin->uvs.back();
    break;
  }
  const UVLine chordLine{0.5 * (first + last), Vector3(last - first).Normalised()};
  bool chordWithin = false;
  // The chord may start or end on a refused fin, yet it is judged only by the samples of the
  // accepted ones.
  UVLineDeviation(points, uvs, surf, chordLine, tol, chordWithin);
  bool hasIso = false;
  UVLine isoLine{line.origin, {}};
  if (std::abs(line.direction.x) < kIsoComponent) {
    isoLine.direction = {0.0, 1.0, 0.0};
    hasIso = true;
  } else if (std::abs(line.direction.y) < kIsoComponent) {
    isoLine.direction = {1.0, 0.0, 0.0};
    hasIso = true;
  }
  bool isoWithin = false;
  const double isoDeviation =
      hasIso ? UVLineDeviation(points, uvs, surf, isoLine, tol, isoWithin) : kFailedDistance;
  isoWithin = hasIso && isoWithin;

  std::vector<UVLine> candidates;
  const bool exactIso = isoWithin && isoDeviation < kExactDeviation;
  if (exactIso) candidates.push_back(isoLine);
  if (chordWithin) candidates.push_back(chordLine);
  if (isoWithin && !exactIso) {
    // If the fitted line deviates by 2e-7, a constant-parameter line goes first up to 2e-5. A
    // fitted line that is already exact keeps its place in front.
    if (deviation >= kExactDeviation && isoDeviation <= kIsoPreference * deviation) {
      candidates.insert(candidates.end(), {isoLine, line});
    } else {
      candidates.insert(candidates.end(), {line, isoLine});
    }
  } else {
    candidates.push_back(line);
  }
  // The order is the preference: an exact constant-parameter line, then the chord, then the rest.
  // The first curve that holds wins, so later candidates are not even made.
  for (const UVLine& candidate : candidates) {
    const MX_CURVE_t made = MakeUVLineCurve(run, uvs, candidate, surf);
    if (made == MX_ENTITY_null) continue;
    double largest = kFailedDistance;
    // The finished curve is measured again, since its ends were moved to the vertices and clipped
    // to the surface after the line was judged.
    if (ToMXApi::Geom::RangeVectorMany(made, points, largest) != MX_ERROR_none) {
      largest = kFailedDistance;
    }
    if (largest <= tol) {
      curve = made;
      return true;
    }
    ToMXApi::Geom::DeleteSingle(made);
  }
  return true;
}

// The run's outer vertex at the first edge's side, from the vertices that it shares with the next.
bool OuterVertex(MX_EDGE_t edge, MX_EDGE_t neighbour, MX_VERTEX_t& outer, bool& sharesTwo) {
  MX_VERTEX_t shared = MX_ENTITY_null, second = MX_ENTITY_null;
  ToMXApi::Edge::VertexPair vertices{};
  if (ToMXApi::Edge::AskSharedVertex(edge, neighbour, shared, second) != MX_ERROR_none ||
      shared == MX_ENTITY_null || ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none) {
    return false;
  }
  sharesTwo = second != MX_ENTITY_null;
  // When both vertices are shared, as in a ring of two edges, neither is the outer one and the
  // edge's first vertex is taken.
  outer = sharesTwo || vertices[0] != shared ? vertices[0] : vertices[1];
  return true;
}

}  // namespace

bool BuildFinCurves(const ChainRecord& record, const std::vector<int>& run, MX_EDGE_t kept,
                    double tol, std::map<int, int>& finCurves) {
  finCurves.clear();
  const auto fail = [&] {
    for (const auto& [fin, curve] : finCurves) {
      if (curve != MX_ENTITY_null) ToMXApi::Geom::DeleteSingle(curve);
    }
    finCurves.clear();
    return false;
  };
  if (run.size() < 2) return fail();
  const std::set<int> runEdges(run.begin(), run.end());
  std::vector<int> fins;
  if (ToMXApi::Edge::AskFinsVector(kept, fins) != MX_ERROR_none) return fail();
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  bool firstSharesTwo = false, lastSharesTwo = false;
  if (!OuterVertex(run[0], run[1], start, firstSharesTwo) ||
      !OuterVertex(run[run.size() - 1], run[run.size() - 2], end, lastSharesTwo)) {
    return fail();
  }
  // In a ring of two edges each call picks its own edge's first vertex, and these can differ.
  // Using one vertex for both ends lets the fin walks go round the whole ring.
  if (firstSharesTwo && ReusesStartVertexForClosedRuns(record.version)) end = start;

  bool any = false;
  for (const int fin : fins) {
    std::vector<int> finRun;
    MX_CURVE_t curve = MX_ENTITY_null;
    if (!CollectFinRun(runEdges, fin, start, end, finRun) ||
        !BuildFinCurve(record, finRun, fin, tol, curve)) {
      return fail();
    }
    // Null entries are stored too, so that a caller can tell a fin without a curve from one that
    // is not in the map.
    finCurves[fin] = curve;
    any = any || curve != MX_ENTITY_null;
  }
  if (!any) finCurves.clear();
  return true;
}

}  // namespace mendrix
