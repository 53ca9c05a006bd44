/*
 * Measures whether the test points stored on a topology still lie within tolerance of the shape
 * that carries their identifier. CheckFidelityOfTopols reads each attribute into a
 * FidelityInfoRecord, widens the record to the topologies of the same body and class with that
 * identifier, measures the points and hands the failures to ReportInfidelities. Points are
 * measured against the topologies themselves when kernel checks are wanted and find no fault, and
 * otherwise against the geometry beneath them. The FidelityCheck carries state from call to call:
 * the identifiers already seen, the results and the worst deviation so far.
 */
#include "core/inspect/fidelity_check.h"

#include <cmath>

#include <vormel/attrib.h>
#include <vormel/errors.h>
#include <vormel/topology.h>

#include "core/inspect/edge_curve.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/geom/range.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// Below every distance, so that the first unfaithful point is the worst until a greater is found.
constexpr double kNoDeviation = -1.0;

// Reads one attribute into the record, with its owner as the only topology.
void ReadAttrib(MX_ATTRIB_t attrib, FidelityInfoRecord& record) {
  record.Reset();
  FidelityFields fields = ReadFidelityFields(attrib, /*withParameters=*/true);
  record.application_entity_id = fields.applicationEntityId;
  record.test_points = std::move(fields.testPoints);
  record.test_parameters = std::move(fields.testParameters);
  MX_ENTITY_t owner = MX_ENTITY_null;
  // If the owner cannot be asked, topols stays empty, and CollectFidelityTopols then refuses the
  // record, which ends the check with an error.
  if (MX_ATTRIB_ask_owner(attrib, &owner) == MX_ERROR_none) record.topols = {owner};
}

// The parameters count only when there are enough for every point.
bool HasParametersFor(const FidelityInfoRecord& record, MX_CLASS_t topologyClass) {
  const int perPoint = ParametersPerPoint(topologyClass);
  // Four points on a face need 8 values; with 7 none is used and all four go to the distance
  // query. A vertex keeps no parameters, so the answer for it is false.
  return perPoint > 0 && !record.test_parameters.empty() &&
         record.test_parameters.Count() >= perPoint * record.NTestPoints();
}

struct MeasuredGeometry {
  std::vector<MX_GEOM_t> geoms;
  std::vector<MX_CLASS_t> classes;
};

bool AskGeometries(const FidelityInfoRecord& record, MeasuredGeometry& measured) {
  for (const int topology : record.topols) {
    const MX_GEOM_t geom = AskTopolGeometry(topology);
    MX_CLASS_t geomClass = MX_CLASS_none;
    // One topology without geometry fails the whole record, since leaving it out could make a
    // point seem farther away than it is.
    if (geom == MX_ENTITY_null ||
        ToMXApi::Common::AskEntityClass(geom, geomClass) != MX_ERROR_none) {
      return false;
    }
    measured.geoms.push_back(geom);
    measured.classes.push_back(geomClass);
  }
  return true;
}

// Whether the point's stored parameters put it on one of the geometries.
bool IsFaithfulAtParameters(const FidelityInfoRecord& record, const MeasuredGeometry& measured,
                            int index, double tolerance) {
  // The first topology stands for all, which relies on the list being non-empty and of one class,
  // as CollectFidelityTopols leaves it. False from this function does not mean unfaithful: it
  // sends the point to the distance query.
  const MX_CLASS_t topologyClass = ToMXApi::Common::AskEntityClass(record.topols[0]);
  if (!HasParametersFor(record, topologyClass)) return false;
  const MX_VECTOR_t& point = record.test_points[index];
  const auto within = [&](const MX_VECTOR_t& onGeometry) {
    return Distance(onGeometry, point) - tolerance < kLinearResolution;
  };
  // The parameters do not say which geometry they belong to, so each is tried and one hit is
  // enough. A geometry whose range excludes them, or that fails to evaluate, is passed over.
  for (std::size_t g = 0; g < measured.geoms.size(); ++g) {
    MX_VECTOR_t position{};
    if (topologyClass == MX_CLASS_edge) {
      const double t = record.test_parameters[index];
      MX_INTERVAL_t interval{};
      if (ToMXApi::Curve::AskInterval(measured.geoms[g], interval) == MX_ERROR_none &&
          interval.low - kParamResolution <= t && t <= interval.high + kParamResolution &&
          ToMXApi::Curve::Eval(measured.geoms[g], t, position) == MX_ERROR_none &&
          within(position)) {
        return true;
      }
    } else if (topologyClass == MX_CLASS_face && measured.classes[g] != MX_CLASS_mesh) {
      // Parameters are stored in pairs: point 3 has u at index 6 and v at index 7.
      const double u = record.test_parameters[2 * index];
      const double v = record.test_parameters[2 * index + 1];
      MX_UVBOX_t box{};
      if (ToMXApi::Surf::AskUVBox(measured.geoms[g], box) == MX_ERROR_none &&
          box.umin - kParamResolution <= u && u <= box.umax + kParamResolution &&
          box.vmin - kParamResolution <= v && v <= box.vmax + kParamResolution &&
          ToMXApi::Surf::EvalAt(measured.geoms[g], u, v, position) == MX_ERROR_none &&
          within(position)) {
        return true;
      }
    }
  }
  return false;
}

// Whether the boundary edge or vertex on which the nearest position lies is tolerant enough.
bool IsWithinBoundaryPrecision(const MX_RANGE_record_t& range) {
  const MX_ENTITY_t boundary = range.end.sub_entity;
  if (boundary == MX_ENTITY_null) return false;
  MX_CLASS_t boundaryClass = MX_CLASS_none, entityClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(boundary, boundaryClass) != MX_ERROR_none ||
      ToMXApi::Common::AskEntityClass(range.end.entity, entityClass) != MX_ERROR_none) {
    return false;
  }
  double precision = kExactPrecision;
  if (boundaryClass == MX_CLASS_edge) {
    if (ToMXApi::Edge::AskPrecision(boundary, precision) != MX_ERROR_none) return false;
  } else if (boundaryClass == MX_CLASS_vertex) {
    if (ToMXApi::Vertex::AskPrecision(boundary, precision) != MX_ERROR_none) return false;
  }
  // The precision stands in place of the check's tolerance and is not added to it. With an edge
  // precision of 0.05, a distance of 0.04 passes even if the tolerance is 0.01.
  return range.distance - precision <= kLinearResolution;
}

void RecordInfidelity(FidelityInfoRecord& record, int index, const MX_RANGE_record_t& range) {
  // These three change together: position k of failure_ranges must describe the point whose index
  // is at position k of failing_points.
  ++record.n_infidelities;
  record.failing_points.push_back(index);
  record.failure_ranges.push_back(range);
}

MND_BODY_check_fidelity_r_t DeviationOf(const FidelityInfoRecord& record, std::size_t failure) {
  // `failure` counts failures, not points. If points 2 and 5 failed, failure 1 takes range 1 and
  // test point 5.
  const MX_RANGE_record_t& range = record.failure_ranges[failure];
  return {.type = MND_BODY_infidelity_type_deviation,
          .vormel_tag = range.end.entity,
          .application_entity_id = record.application_entity_id,
          .vormel_position = range.end.position,
          .application_position = record.test_points[record.failing_points[failure]]};
}

// The unfaithful point of greatest distance, the first among equals.
std::optional<std::size_t> WorstFailure(const FidelityInfoRecord& record) {
  std::optional<std::size_t> worst;
  double greatest = kNoDeviation;
  for (std::size_t i = 0; i < record.failure_ranges.size(); ++i) {
    if (record.failure_ranges[i].distance > greatest) {
      greatest = record.failure_ranges[i].distance;
      worst = i;
    }
  }
  return worst;
}

// Turns the record's unfaithful points into results; true when the check is done.
bool ReportInfidelities(FidelityCheck& check, const FidelityInfoRecord& record) {
  switch (check.find_infidelity) {
    case MND_BODY_find_infidelity_first:
      // A result already there, such as missing information on an earlier topology, is kept as the
      // first one, and this deviation is dropped. The answer is true either way.
      if (check.infidelityCount == 0) {
        check.infidelities.push_back(DeviationOf(record, 0));
        check.infidelityCount = 1;
      }
      return true;
    case MND_BODY_find_infidelity_worst: {
      const std::optional<std::size_t> worst = WorstFailure(record);
      if (!worst) return true;
      const double distance = record.failure_ranges[*worst].distance;
      if (!check.worstRecord) {
        check.worstRecord = check.infidelities.size();
        check.infidelities.push_back(DeviationOf(record, *worst));
        ++check.infidelityCount;
        check.greatestDeviation = distance;
      } else if (distance > check.greatestDeviation) {
        // Replaces in place, so the count stays. Records with worst distances 0.2, 0.5 and 0.5
        // give one result, taken from the second.
        check.infidelities[*check.worstRecord] = DeviationOf(record, *worst);
        check.greatestDeviation = distance;
      }
      return false;
    }
    case MND_BODY_find_infidelity_worst_per_entity: {
      const std::optional<std::size_t> worst = WorstFailure(record);
      if (!worst) return true;
      check.infidelities.push_back(DeviationOf(record, *worst));
      ++check.infidelityCount;
      return false;
    }
    case MND_BODY_find_infidelity_all:
      for (std::size_t i = 0; i < record.failing_points.size(); ++i) {
        check.infidelities.push_back(DeviationOf(record, i));
      }
      check.infidelityCount += static_cast<int>(record.failing_points.size());
      return false;
    default: return false;
  }
}

bool TopologiesCheckClean(const std::vector<int>& topols) {
  for (const int topology : topols) {
    int count = 0;
    // A vertex has no check here, so its count stays 0 and it does not stand in the way of
    // measuring on the topologies.
    switch (ToMXApi::Common::AskEntityClass(topology)) {
      case MX_CLASS_edge: ToMXApi::Edge::CountFaults(topology, count, false); break;
      case MX_CLASS_face: ToMXApi::Face::CountFaultsByVersion(topology, count, false); break;
      default: break;
    }
    if (count > 0) return false;
  }
  return true;
}

}  // namespace

// Gives the point, curve or surface under a vertex, edge or face. A null tag stands both for a
// class not handled here and for a failed query, and AskGeometries treats the two alike.
MX_GEOM_t AskTopolGeometry(MX_TOPOL_t topology) {
  MX_GEOM_t geom = MX_ENTITY_null;
  switch (ToMXApi::Common::AskEntityClass(topology)) {
    case MX_CLASS_vertex:
      return ToMXApi::Vertex::AskPoint(topology, geom) == MX_ERROR_none ? geom : 0;
    case MX_CLASS_edge: return AskEdgeCurve(topology);
    case MX_CLASS_face: return ToMXApi::Face::AskSurf(topology, geom) == MX_ERROR_none ? geom : 0;
    default: return MX_ENTITY_null;
  }
}

// False means that the measurement could not be completed, not that a point is unfaithful;
// failures recorded before that stay in the record.
bool CheckTestPointsOnTopols(FidelityInfoRecord& record, double tolerance, bool firstOnly) {
  MeasuredGeometry measured;
  if (!AskGeometries(record, measured)) return false;
  for (int i = 0; i < record.NTestPoints(); ++i) {
    if (IsFaithfulAtParameters(record, measured, i, tolerance)) continue;
    MX_RANGE_record_t range{};
    if (ToMXApi::Topol::RangeArrayVectorRecord(record.NTopols(), record.topols.data(),
                                               record.test_points[i], range) != MX_ERROR_none) {
      return false;
    }
    if (range.distance - tolerance <= kLinearResolution || IsWithinBoundaryPrecision(range))
      continue;
    RecordInfidelity(record, i, range);
    if (firstOnly) return true;
  }
  return true;
}

// Works like CheckTestPointsOnTopols but on the geometry under the topologies, so a point beyond a
// face's edges but on its surface passes. The result therefore does not depend on topologies that
// have faults or were not checked.
bool CheckTestPointsOnGeometry(FidelityInfoRecord& record, double tolerance, bool firstOnly) {
  MeasuredGeometry measured;
  if (!AskGeometries(record, measured)) return false;
  for (int i = 0; i < record.NTestPoints(); ++i) {
    if (IsFaithfulAtParameters(record, measured, i, tolerance)) continue;
    const MX_VECTOR_t& point = record.test_points[i];
    MX_RANGE_result_t result = MX_RANGE_not_found;
    MX_RANGE_record_t range{};
    if (ToMXApi::Geom::RangeArrayVectorWithin(static_cast<int>(measured.geoms.size()),
                                              measured.geoms.data(), point, tolerance, result,
                                              range) != MX_ERROR_none) {
      return false;
    }
    // The query was given the tolerance, so MX_RANGE_under_lower settles the point without its
    // distance. The distance is compared as well because that test allows the extra
    // kLinearResolution.
    if (result == MX_RANGE_under_lower || range.distance - tolerance <= kLinearResolution ||
        IsDeviationAtTolerantVertex(record, point, range, tolerance)) {
      continue;
    }
    RecordInfidelity(record, i, range);
    if (firstOnly) return true;
  }
  return true;
}

bool IsDeviationAtTolerantVertex(const FidelityInfoRecord& record, const MX_VECTOR_t& point,
                                 const MX_RANGE_record_t& range, double tolerance) {
  if (range.distance - tolerance <= kLinearResolution) return false;
  bool onCurve = false;
  if (ToMXApi::Common::IsCurve(range.end.entity, onCurve) != MX_ERROR_none || !onCurve)
    return false;
  std::vector<int> edges;
  for (const int topology : record.topols) {
    if (ToMXApi::Common::AskEntityClass(topology) == MX_CLASS_edge) edges.push_back(topology);
  }
  if (edges.empty()) return false;
  std::set<int> vertices;
  if (ToMXApi::Edge::AskVerticesOfEdgesSet(edges, vertices) != MX_ERROR_none || vertices.empty())
    return false;
  for (const int vertex : vertices) {
    MX_VECTOR_t position{};
    double precision = 0.0;
    if (ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none ||
        ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) {
      continue;
    }
    // The vertex must take in both the nearest position and, within the tolerance, the point.
    const bool holdsNearest =
        Distance(position, range.end.position) - (precision + kExactPrecision) < kLinearResolution;
    // A curve may end short of a tolerant vertex. With precision 0.1 and tolerance 0.01, a point
    // 0.08 from the vertex and a nearest position 0.05 from it both fit, so a gap of up to 0.13
    // between the two is accepted.
    const bool holdsPoint = Distance(position, point) - (precision + tolerance) < kLinearResolution;
    if (holdsNearest && holdsPoint) return true;
  }
  return false;
}

int CheckFidelityOfTopols(FidelityCheck& check, MX_TOPOL_t topology, bool runKernelChecks) {
  const MX_ATTDEF_t attdef = FindOrCreateFidelityAttdef();
  std::vector<MX_ATTRIB_t> attribs;
  if (attdef != MX_ENTITY_null) ToMXApi::Common::AskEntityAttribs(topology, attdef, attribs);
  if (attribs.empty()) {
    if (!check.ignore_missing_info && IsFidelityInfoExpected(topology)) {
      check.infidelities.push_back({.type = MND_BODY_infidelity_type_missing_info,
                                    .vormel_tag = topology,
                                    .application_entity_id = -1});
      ++check.infidelityCount;
    }
    return MND_ERROR_no_errors;
  }
  FidelityInfoRecord record;
  for (const MX_ATTRIB_t attrib : attribs) {
    ReadAttrib(attrib, record);
    // The set lasts across calls with the same check, and the record is about to be widened to the
    // other topologies of the identifier. Without this its points would be measured and reported
    // again from each of them.
    if (!check.checkedIds.insert(record.application_entity_id).second) continue;
    if (!CollectFidelityTopols(record, check.owners)) return MND_ERROR_kernel_mild;
    // Only the mode that wants the first result may stop at one unfaithful point; the others
    // compare or list them all.
    const bool firstOnly = check.find_infidelity == MND_BODY_find_infidelity_first;
    // The kernel checks need the widened list, so CollectFidelityTopols must have run. One
    // topology with a fault sends the whole record to the geometry.
    const bool onTopols = runKernelChecks && TopologiesCheckClean(record.topols);
    const bool measured = onTopols ? CheckTestPointsOnTopols(record, check.tolerance, firstOnly)
                                   : CheckTestPointsOnGeometry(record, check.tolerance, firstOnly);
    if (!measured) return MND_ERROR_kernel_mild;
    if (record.n_infidelities > 0 && ReportInfidelities(check, record)) break;
  }
  return MND_ERROR_no_errors;
}

}  // namespace mendrix
