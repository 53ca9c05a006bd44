/*
 * Repairs and optimises vertex precisions, for one vertex, for a set of edges, for the laminar
 * edges of a body, or for the vertices named in the kernel's report. Where edges take part they
 * are optimised before their vertices, so a vertex is optimised against precisions already
 * reduced. The functions over many entities carry on when a single one fails. Return conventions
 * differ: OptimiseVertex gives 0 for success, while the other two functions returning int give 1.
 */
#include "core/healutil/precision/vertex_optimisation.h"

#include <algorithm>
#include <set>

#include <vormel/errors.h>
#include <vormel/precision.h>
#include <vormel/report.h>

#include "api/kernel_option_defaults.h"
#include "api/library_report.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "kernel/body/laminar_edges.h"
#include "kernel/common/entity.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

// Older versions take just the start vertex of each edge and keep repeats. For edges from A to B
// and from C to B they give A and C, newer ones A, B and C.
bool CollectsBothVerticesOnce(int version) { return IsVersionAtLeast(version, Release(31, 0, 0)); }

std::vector<int> VerticesOfLaminarEdges(const std::vector<int>& edges, int version) {
  std::vector<int> vertices;
  for (const MX_EDGE_t edge : edges) {
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == MX_ENTITY_null) continue;
    if (!CollectsBothVerticesOnce(version)) {
      vertices.push_back(start);
      continue;
    }
    for (const MX_VERTEX_t vertex : {start, end}) {
      if (vertex != MX_ENTITY_null && std::ranges::find(vertices, vertex) == vertices.end())
        vertices.push_back(vertex);
    }
  }
  return vertices;
}

// The vertices that the report names, in its order: each record's originals, then its products.
std::vector<MX_VERTEX_t> ReportedVertices(const std::vector<TrackRecord>& records) {
  // A vertex can appear more than once, in several records or as both original and product. A
  // product whose class cannot be read is left out.
  std::vector<MX_VERTEX_t> vertices;
  for (const TrackRecord& record : records) {
    for (int i = 0; i < record.OriginalCount(); ++i) {
      if (record.OriginalClassAt(i) == MX_CLASS_vertex) vertices.push_back(record.OriginalAt(i));
    }
    for (const MX_ENTITY_t product : record.Products()) {
      MX_CLASS_t productClass = 0;
      if (Common::AskEntityClass(product, productClass) == MX_ERROR_none &&
          productClass == MX_CLASS_vertex)
        vertices.push_back(product);
    }
  }
  return vertices;
}

}  // namespace

bool RepairVertexPrecision(MX_VERTEX_t vertex, bool optimise) {
  int edgeCount = 0;
  if (Vertex::CountOrientedEdges(vertex, edgeCount) != MX_ERROR_none) return false;
  MX_VECTOR_t centre{};
  double radius = kExactPrecision;
  // The radius is measured about the chosen centre, so it holds the ends only once the vertex has
  // been moved there.
  if (!ChooseVertexPositionAll(vertex, centre, radius, /*firstPairOnly=*/true) ||
      Vertex::MoveTo(vertex, centre) != MX_ERROR_none)
    return false;
  const bool set = Vertex::SetPrecision(vertex, radius + kExactPrecision) == MX_ERROR_none;
  if (!optimise) return set;
  // An optimisation that does not succeed leaves the precision just set, which holds the ends.
  return !OptimiseVertexTolerance(vertex, 0.0, false) || set;
}

int OptimiseVertex(MX_VERTEX_t vertex, double tolerance) {
  double precision = 0.0;
  if (const int code = Vertex::AskPrecision(vertex, precision)) return code;
  if (const int code = Vertex::CheckGeometry(vertex, /*checkIntervals=*/true)) return code;
  MX_VERTEX_optimise_o_t options = MX_VERTEX_optimise_o_defaults;
  // The limit is never below the present precision: a tolerance of 1e-5 on a vertex at 3e-5 gives
  // 3e-5.
  options.max_precision = std::max(tolerance, precision);
  options.limit = MX_VERTEX_LIMIT_given;
  KernelOptionDefaults::FillOptimiseOptions(options);
  MX_VERTEX_OPTIMISE_t outcome = MX_VERTEX_OPTIMISE_not_done;
  double achievable = 0.0;
  if (const int code = MX_VERTEX_optimise(vertex, &options, &outcome, &achievable)) return code;
  // The kernel call can succeed without optimising, which gets a code of its own.
  return outcome == MX_VERTEX_OPTIMISE_done ? 0 : kNotOptimised;
}

// Returns 0 only when the vertices cannot be asked; single failures just leave `changed` as it
// was.
int OptimiseEdgesAndVertices(const std::vector<int>& edges, bool* changed) {
  bool reducedAny = false;
  if (changed) *changed = false;
  // A set, so a vertex shared by several of the edges is visited once.
  std::set<int> vertices;
  if (Edge::AskVerticesOfEdgesSet(edges, vertices) != MX_ERROR_none) return 0;
  const auto optimiseEdges = [&reducedAny](const std::vector<int>& which) {
    for (const MX_EDGE_t edge : which) {
      bool reduced = false;
      if (Edge::OptimisePrecision(edge, &reduced) == MX_ERROR_none && reduced) reducedAny = true;
    }
  };
  optimiseEdges(edges);
  for (const MX_VERTEX_t vertex : vertices) {
    // Takes in edges at the vertex that were not passed in, since these bear on its precision too.
    // The given edges are thereby tried again.
    std::vector<int> own;
    if (Vertex::AskOrientedEdgesVector(vertex, own) == MX_ERROR_none) optimiseEdges(own);
    bool reduced = false;
    if (Vertex::OptimiseAndSetPrecision(vertex, {}, &reduced) == MX_ERROR_none && reduced)
      reducedAny = true;
  }
  if (changed) *changed = reducedAny;
  return 1;
}

bool SetVertexPrecisionAndOptimise(MX_BODY_t body, double precision, int version) {
  std::vector<int> edges;
  if (Body::FindLaminarEdgesVector(body, edges) != MX_ERROR_none) return false;
  // The results are dropped here and for the vertices, so true means that the laminar edges were
  // found, not that any precision changed.
  for (const MX_EDGE_t edge : edges)
    Edge::OptimisePrecisionByVersion(edge, precision, /*force=*/false);
  for (const MX_VERTEX_t vertex : VerticesOfLaminarEdges(edges, version))
    Vertex::OptimisePrecision(vertex, precision);
  return true;
}

int OptimiseVerticesWithReport(double tolerance, bool* tooLarge, bool optimise,
                               std::vector<int>* unresolved) {
  if (tooLarge) *tooLarge = false;
  const MX_REPORT_t report = FindKernelReport();
  if (report == MX_REPORT_null) return 0;
  const std::vector<TrackRecord> records =
      ReadReportTrackRecordsOfType(report, MX_RECORD_vertex_precision_changed);
  for (const MX_VERTEX_t vertex : ReportedVertices(records)) {
    double precision = 0.0;
    // An excess up to the resolution is accepted: with a tolerance of 1e-5, a precision of
    // 1.0005e-5 passes. A vertex whose precision cannot be read is passed over.
    if (Vertex::AskPrecision(vertex, precision) != MX_ERROR_none ||
        precision - tolerance <= kLinearResolution)
      continue;
    // The precision is read again, because an optimisation can succeed and still leave it above
    // the tolerance. Without `optimise` nothing counts as resolved.
    bool resolved = optimise && Vertex::OptimiseAndSetPrecision(vertex) == MX_ERROR_none &&
                    Vertex::AskPrecision(vertex, precision) == MX_ERROR_none &&
                    precision - tolerance <= kLinearResolution;
    if (tooLarge) *tooLarge = !resolved;
    if (resolved) continue;
    // Without a list to fill, the first unresolved vertex ends the search and later ones are not
    // optimised.
    if (!unresolved) break;
    unresolved->push_back(vertex);
  }
  // Reached after an early stop as well, so the report is cleared whenever one was found.
  ClearKernelReport(report);
  return 1;
}

}  // namespace mendrix
