// Recording what makes a body general, and healing the nominal curves of its edges.
#include <vector>

#include <mendrix/heal.h>
#include <vormel/errors.h>

#include "api/recovery.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/geomheal/geom_heal.h"
#include "core/healutil/imprints/curve_pieces.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

// The most faults that the check of a nominal curve looks for.
constexpr int kMostCurveFaults = 20;

// The neighbours of a general entity that the fault removers must also treat with care.
std::vector<int> NeighboursOf(int topol) {
  std::vector<int> neighbours;
  // Each query fills a list of its own, and a failing one adds nothing while the others still
  // count. The parameters are generic because the queries are passed in as lambdas of different
  // types.
  const auto add = [&](auto query, auto entity) {
    std::vector<int> found;
    if (query(entity, found) == MX_ERROR_none) {
      neighbours.insert(neighbours.end(), found.begin(), found.end());
    }
  };
  // Each class looks to the two others: a vertex to its edges and faces, an edge to its faces and
  // vertices, a face to its edges and vertices. Any other class gives an empty list. Entities may
  // repeat, which the table of the caller absorbs.
  switch (ToMXApi::Common::AskEntityClass(topol)) {
    case MX_CLASS_vertex:
      add([](MX_VERTEX_t v,
             std::vector<int>& out) { return ToMXApi::Vertex::AskOrientedEdgesVector(v, out); },
          topol);
      add([](MX_VERTEX_t v,
             std::vector<int>& out) { return ToMXApi::Vertex::AskFacesVector(v, out); },
          topol);
      break;
    case MX_CLASS_edge:
      add([](MX_EDGE_t e, std::vector<int>& out) { return ToMXApi::Edge::AskFacesVector(e, out); },
          topol);
      add([](MX_EDGE_t e,
             std::vector<int>& out) { return ToMXApi::Edge::AskVerticesVector(e, out); },
          topol);
      break;
    case MX_CLASS_face:
      add([](MX_FACE_t f, std::vector<int>& out) { return ToMXApi::Face::AskEdgesVector(f, out); },
          topol);
      add([](MX_FACE_t f,
             std::vector<int>& out) { return ToMXApi::Face::AskVerticesVector(f, out); },
          topol);
      break;
    default: break;
  }
  return neighbours;
}

}  // namespace

// Entities that make the body general enter the table with their reasons; their neighbours enter
// with an empty list. A failed query leaves the table untouched.
void RemoveBodyErrors::IdentifyGeneralBody(TrackedEntitySets& sets, MX_BODY_t generalBody) {
  std::vector<int> topols;
  std::vector<MX_GENERAL_t> reasons;
  if (ToMXApi::Body::IdentifyGeneral(generalBody, topols, reasons) != MX_ERROR_none) return;
  auto& table = sets.GeneralTopology();
  for (std::size_t index = 0; index < topols.size(); ++index) {
    // The two lists run in parallel, and an entity named twice collects both of its reasons under
    // one key.
    table[topols[index]].push_back(reasons[index]);
  }
  for (const int topol : topols) {
    // An existing entry is not overwritten. If an edge with one reason is also the neighbour of a
    // general face, it keeps that reason, while a vertex not yet in the table gets an empty list.
    for (const int neighbour : NeighboursOf(topol)) table.try_emplace(neighbour);
  }
}

// Treats only edges that have a nominal curve distinct from their curve and with faults. The
// healed geometry is not attached here but handed to the imprint on the edge.
void RemoveBodyErrors::HealNominalEdgeCurves(const std::vector<int>& edges) {
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t nominal = MX_ENTITY_null, curve = MX_ENTITY_null;
    if (ToMXApi::Edge::AskCurveNominal(edge, nominal) != MX_ERROR_none ||
        nominal == MX_ENTITY_null) {
      continue;
    }
    // The result is not tested: if the query leaves `curve` null, the nominal curve differs from
    // it and is still examined.
    ToMXApi::Edge::AskCurve(edge, curve);
    if (nominal == curve) continue;
    std::vector<FaultRecord> faults;
    // A check that fails is treated like one without faults, so a curve is healed only on faults
    // actually found.
    if (ToMXApi::Geom::CheckFaults(nominal, faults, kMostCurveFaults) != MX_ERROR_none ||
        faults.empty()) {
      continue;
    }
    VHL_GeomHeal heal(Caller::kLibrary);
    MND_GEOM_heal_o_t options = MND_GEOM_heal_o_defaults;
    options.o_t_version = 3;
    options.mnd_version = 0;
    // The local record hides the member of the same name, so the tolerances of the clean must be
    // read through `this`.
    options.tolerance = this->options->tolerance;
    options.remove_self_intersections = MX_LOGICAL_true;
    options.remove_discontinuity = MX_LOGICAL_true;
    options.angular_tolerance = this->options->angular_tolerance;
    options.thread_safety_policy = MND_thread_safety_chain;
    // A curve that the heal refuses is left as it is, like one it cannot heal.
    const bool healedAll = TryOrElse(
        [&] {
          // The heal runs only when the check of its options reports no errors; either step
          // failing gives false, and the edge is skipped.
          return heal.CheckOptions(nominal, &options, false) == MND_ERROR_no_errors &&
                 heal.Execute() == MND_ERROR_no_errors;
        },
        [&] {
          // Only this kind of exception counts as a refusal. Anything else is thrown on and ends
          // the whole pass.
          if (!HandledAs<CKWErrorException>()) throw;
          return false;
        });
    if (!healedAll) continue;
    std::vector<MX_GEOM_t> healed;
    heal.GetNewGeoms(healed);
    ImprintPointsOnEdges(edge, healed, this->options->tolerance);
  }
}

}  // namespace mendrix
