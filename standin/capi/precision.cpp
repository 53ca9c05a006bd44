// The precision of edges and vertices.
#include <algorithm>

#include <vormel/precision.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "modelling/precision/edge_precision.h"
#include "modelling/precision/loop_gaps.h"
#include "modelling/precision/vertex_precision.h"
#include "topology/attach.h"

using namespace standin;

namespace {

// The test for finite values also keeps out NaN and infinity; kExactPrecision itself is the lowest
// value allowed.
double InPrecision(double precision) {
  Require(std::isfinite(precision) && precision >= kExactPrecision, MX_ERROR_bad_tolerance);
  return precision;
}

void SetEdgePrecision(Edge edge, double precision, const MX_EDGE_set_precision_2_o_t& options,
                      int* n_new_edges, MX_EDGE_t** new_edges) {
  Out(n_new_edges);
  // An edge is either exact or at least kLeastTolerantPrecision. Values between the two are
  // refused, although InPrecision lets them through.
  Require(InPrecision(precision) == kExactPrecision || precision >= kLeastTolerantPrecision,
          MX_ERROR_bad_tolerance, edge);
  // Tracking has to exist before the change, as it is asked afterwards which edges were created
  // meanwhile.
  const Tracking tracking;
  SetPrecision(edge, precision, options.short_edges == MX_SHORT_EDGES_named);
  HandOut(tracking.Created(MX_CLASS_edge), n_new_edges, new_edges);
}

}  // namespace

MX_ERROR_t MX_EDGE_set_precision_2(MX_EDGE_t edge, double precision,
                                   const MX_EDGE_set_precision_2_o_t* options, int* n_new_edges,
                                   MX_EDGE_t** new_edges) {
  return Call(__func__, [&] {
    SetEdgePrecision(Edge(edge), precision, In(options), n_new_edges, new_edges);
  });
}

MX_ERROR_t MX_EDGE_set_precision(MX_EDGE_t edge, double precision, int* n_new_edges,
                                 MX_EDGE_t** new_edges) {
  // Same work as the newer form, with its default options.
  const MX_EDGE_set_precision_2_o_t options = MX_EDGE_set_precision_2_o_defaults;
  return Call(__func__,
              [&] { SetEdgePrecision(Edge(edge), precision, options, n_new_edges, new_edges); });
}

MX_ERROR_t MX_EDGE_reset_precision_2(MX_EDGE_t edge, const MX_EDGE_reset_precision_2_o_t* options,
                                     MX_RESET_t* outcome) {
  return Call(__func__, [&] {
    MX_RESET_t& result = Out(outcome);
    result = ResetPrecision(Edge(edge), In(options).method);
  });
}

MX_ERROR_t MX_EDGE_optimise(MX_EDGE_t tag, const MX_EDGE_optimise_o_t* options,
                            MX_EDGE_OPTIMISE_t* outcome, double* achievable) {
  return Call(__func__, [&] {
    const Edge edge(tag);
    // Without a given limit the present precision is the limit, so optimising never makes the edge
    // looser.
    const double limit = In(options).limit == MX_EDGE_LIMIT_given
                             ? InPrecision(options->max_precision)
                             : edge.Precision();
    // Set first, so that an edge which cannot be improved yields this outcome without an error.
    // The achievable precision is reported in that case too.
    Out(outcome) = MX_EDGE_OPTIMISE_not_done;
    // The least precision that holds the curves, which is what the edge gets unless it is limited.
    Out(achievable) = PrecisionFor(std::max(WidestGap(edge), kExactPrecision));
    // If 0.003 is achievable and the limit is 0.01, 0.003 is tried. With a limit of 0.001 it is
    // 0.001, and HoldsCurves decides whether that will do.
    const double precision = std::min(limit, *achievable);
    if (edge.IsTolerant() && precision > kExactPrecision && HoldsCurves(edge, precision) &&
        Try([&] { SetPrecision(edge, precision, false); })) {
      *outcome = MX_EDGE_OPTIMISE_done;
    }
  });
}

MX_ERROR_t MX_EDGE_repair(int n_edges, const MX_EDGE_t* edges, const MX_EDGE_repair_o_t* options,
                          MX_TOPOL_track_r_t* result) {
  return Call(__func__, [&] {
    const bool haveTolerance = In(options).have_tolerance;
    // One Tracking spans the whole loop, so the result covers the repairs of all the edges
    // together.
    const Tracking tracking;
    for (Edge edge : HandlesOf<Edge>(InTags(n_edges, edges, MX_CLASS_edge))) {
      // Without a given tolerance each edge is repaired to its own precision.
      RepairEdge(edge, haveTolerance ? InPrecision(options->tolerance) : edge.Precision());
    }
    HandOut(tracking.Tracks(), result);
  });
}

MX_ERROR_t MX_VERTEX_set_precision(MX_VERTEX_t vertex, double precision) {
  return Call(__func__, [&] { SetPrecision(Vertex(vertex), InPrecision(precision)); });
}

MX_ERROR_t MX_VERTEX_optimise(MX_VERTEX_t tag, const MX_VERTEX_optimise_o_t* options,
                              MX_VERTEX_OPTIMISE_t* outcome, double* achievable) {
  return Call(__func__, [&] {
    const Vertex vertex(tag);
    // Unlike an edge, a vertex has no limit by default, so it may end up with a larger precision
    // than before.
    const double limit = In(options).limit == MX_VERTEX_LIMIT_given
                             ? InPrecision(options->max_precision)
                             : kInfinity;
    Out(outcome) = MX_VERTEX_OPTIMISE_not_done;
    const VertexPlacing best = BestPosition(vertex);
    Out(achievable) = best.precision;
    // The position is set before the precision, and only if it differs. Both steps run in one Try,
    // so a failure in either leaves the outcome at not_done.
    const auto apply = [&] {
      if (Distance(best.position, vertex.Position()) > 0) SetPosition(vertex, best.position);
      SetPrecision(vertex, *achievable);
    };
    // The test for a finite value is needed because infinity would pass the comparison with an
    // infinite limit.
    if (std::isfinite(*achievable) && *achievable <= limit && Try(apply)) {
      *outcome = MX_VERTEX_OPTIMISE_done;
    }
  });
}

MX_ERROR_t MX_LOOP_close_gaps(MX_LOOP_t loop, const MX_LOOP_close_gaps_o_t* options, int* n_fins,
                              MX_FIN_t** fins) {
  return Call(__func__, [&] {
    // Called before the gaps are closed, so that an error from it comes while the loop is still
    // unchanged.
    Out(n_fins);
    const bool inSpaceOnly = In(options).mode == MX_GAP_MODE_model_space;
    // In model space mode the caller's tolerance is ignored and 0 is passed.
    std::vector<Fin> open = CloseGaps(Loop(loop), inSpaceOnly ? 0 : options->tolerance);
    // The gaps are closed in any case; the report option only decides whether the fins still open
    // are listed or an empty list is handed out.
    if (options->report != MX_GAP_REPORT_remaining) open.clear();
    HandOut(open, n_fins, fins);
  });
}
