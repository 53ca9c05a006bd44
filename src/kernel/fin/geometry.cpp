/*
 * Finds the curve under a fin, the interval that the fin covers and its sense, and evaluates
 * positions and tangents at its ends. Queries that accept the edge's curve go through
 * AskFinGeometry, which first turns away a fin whose own polyline has an end without a point. The
 * kernel gives ends in the curve's order, and the functions that answer in the fin's direction
 * turn them with InFinOrder just before they return or compare. Queries for the fin's own curve
 * start from AskCurve or AskOrientedCurve instead.
 */
#include "kernel/fin/geometry.h"

#include <algorithm>
#include <utility>

#include <vormel/attach.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/scoped_setting.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Fin {

namespace {

using VectorPair = std::array<MX_VECTOR_t, 2>;

// What one geometry query fills in. `ends` are in the curve's order, and the defaults remain where
// a query is not reached.
struct Geometry {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_CLASS_t curveClass = MX_CLASS_none;
  VectorPair ends{};
  MX_INTERVAL_t interval{};
  MX_LOGICAL_t sense = true;
};

// An unknown end is answered with MX_ERROR_missing_geometry before the kernel's geometry query is
// made, and `found` then keeps its defaults.
int AskFinGeometry(MX_FIN_t fin, bool wantInterval, Geometry& found) {
  bool endUnknown = false;
  if (const int code = HasClass100007CurveWithoutPoint(fin, endUnknown)) return code;
  if (endUnknown) return MX_ERROR_missing_geometry;
  return MX_FIN_ask_geometry(fin, wantInterval, &found.curve, &found.curveClass, found.ends.data(),
                             &found.interval, &found.sense);
}

// The edge's nominal geometry, with the fin's sense on it.
int AskNominalGeometry(MX_FIN_t fin, Geometry& found) {
  bool positive = true;
  MX_EDGE_t edge = MX_ENTITY_null;
  if (const int code = IsPositiveBool(fin, positive)) return code;
  if (const int code = AskEdge(fin, edge)) return code;
  const int code = MX_EDGE_ask_geometry_nmnl(edge, true, &found.curve, &found.curveClass,
                                             found.ends.data(), &found.interval, &found.sense);
  // The kernel's sense is that of the edge on its curve. A positive fin keeps it and a negative
  // one flips it: with both false the result is true, since two reversals cancel.
  found.sense = positive == static_cast<bool>(found.sense);
  return code;
}

// Swaps the two entries and changes neither, so a tangent that passes through here is not negated.
VectorPair InFinOrder(const VectorPair& inCurveOrder, bool sense) {
  return sense ? inCurveOrder : VectorPair{inCurveOrder[1], inCurveOrder[0]};
}

}  // namespace

int AskCurve(MX_FIN_t fin, MX_CURVE_t& curve) { return AskValue(MX_FIN_ask_curve, fin, curve); }

int AskOrientedCurve(MX_FIN_t fin, MX_CURVE_t& curve, bool& sense) {
  curve = MX_ENTITY_null;
  MX_LOGICAL_t found = true;
  const int code = MX_FIN_ask_oriented_curve(fin, &curve, &found);
  sense = found;
  return code;
}

// The fin's own curve is asked for first because the geometry query would otherwise fall back on
// the edge's. Without one the interval stays empty and the sense false.
int AskOwnCurveGeometry(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense) {
  interval = {};
  sense = false;
  if (const int code = AskCurve(fin, curve); code != MX_ERROR_none || curve == MX_ENTITY_null)
    return code;
  Geometry found;
  const int code = MX_FIN_ask_geometry(fin, true, &curve, &found.curveClass, found.ends.data(),
                                       &interval, &found.sense);
  sense = found.sense;
  return code;
}

int AskCurvesSet(const std::set<int>& fins, std::set<int>& curves) {
  const int code = AskValueOfAll(MX_FIN_ask_curve, fins, curves);
  // A fin without a curve of its own contributes null, which is no curve and must not stay in the
  // set.
  curves.erase(MX_ENTITY_null);
  return code;
}

int HasClass100007CurveWithoutPoint(MX_FIN_t fin, bool& has) {
  has = false;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (const int code = AskCurve(fin, curve); code != MX_ERROR_none || curve == MX_ENTITY_null) {
    // Missing geometry means here that there is no polyline to worry about, so it becomes a plain
    // no. Other codes are passed on.
    return code == MX_ERROR_missing_geometry ? MX_ERROR_none : code;
  }
  MX_CLASS_t curveClass = MX_CLASS_none;
  // The class decides and not the code: anything but a polyline leaves here with `has` false and
  // whatever code the class query gave.
  if (const int code = Common::AskEntityClass(curve, curveClass); curveClass != MX_CLASS_pline)
    return code;
  std::vector<int> points;
  const int code = AskVertexPoints(fin, points);
  has = std::ranges::count(points, MX_ENTITY_null) > 0;
  return code;
}

int FindInterval(MX_FIN_t fin, MX_INTERVAL_t& interval) {
  interval = {};
  bool endUnknown = false;
  if (const int code = HasClass100007CurveWithoutPoint(fin, endUnknown)) return code;
  if (!endUnknown) return MX_FIN_find_interval(fin, &interval);
  MX_CURVE_t polyline = MX_ENTITY_null;
  // Only a curve of the fin's own can make the end unknown, so this finds the same polyline that
  // the test looked at.
  if (const int code = AskCurve(fin, polyline)) return code;
  return Curve::AskInterval(polyline, interval);
}

int AskGeometryChecked(MX_FIN_t fin, bool wantInterval, MX_CURVE_t& curve, bool& sense,
                       MX_CLASS_t& curveClass, MX_INTERVAL_t& interval, VectorPair& ends) {
  Geometry found;
  const int code = AskFinGeometry(fin, wantInterval, found);
  // The outputs are copied after a failure too. When the fin was turned away before the kernel
  // query, they are a null curve, class none and sense true.
  curve = found.curve;
  sense = found.sense;
  curveClass = found.curveClass;
  interval = found.interval;
  ends = found.ends;
  return code;
}

int AskGeometry(MX_FIN_t fin, bool wantInterval, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                bool& sense) {
  // Neither needs a starting value, since AskGeometryChecked assigns each of its outputs on
  // success and failure alike.
  MX_CLASS_t curveClass;
  VectorPair ends;
  return AskGeometryChecked(fin, wantInterval, curve, sense, curveClass, interval, ends);
}

int AskOrientedGeometry(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense) {
  return AskGeometry(fin, true, curve, interval, sense);
}

int AskGeometryCurve(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval) {
  bool sense;
  return AskOrientedGeometry(fin, curve, interval, sense);
}

int AskCurveOfGeometry(MX_FIN_t fin, MX_CURVE_t& curve) {
  Geometry found;
  const int code = AskFinGeometry(fin, false, found);
  curve = found.curve;
  return code;
}

int AskGeometriesVector(const std::vector<int>& fins, std::vector<int>& curves,
                        std::vector<MX_INTERVAL_t>& intervals) {
  for (const MX_FIN_t fin : fins) {
    Geometry found;
    if (const int code = AskFinGeometry(fin, true, found)) {
      // What the caller had in the vectors before the call goes as well.
      curves.clear();
      intervals.clear();
      return code;
    }
    // Both vectors skip together, so they stay parallel to each other but not to `fins`. From
    // empty vectors and fins 5, 6 and 7, where 6 has no curve, index 1 belongs to fin 7.
    if (found.curve == MX_ENTITY_null) continue;
    curves.push_back(found.curve);
    intervals.push_back(found.interval);
  }
  return MX_ERROR_none;
}

int AskEndPositions(MX_FIN_t fin, VectorPair& positions, bool allowNominal) {
  positions = {};
  Geometry found;
  if (const int code = AskFinGeometry(fin, false, found)) return code;
  // The nominal query overwrites the sense along with the ends, so the ordering below fits
  // whichever curve was used.
  if (found.curve == MX_ENTITY_null && allowNominal) {
    if (const int code = AskNominalGeometry(fin, found)) return code;
  }
  if (found.curve == MX_ENTITY_null) return kGoalNotReached;
  positions = InFinOrder(found.ends, found.sense);
  return MX_ERROR_none;
}

int EvalTangents(MX_FIN_t fin, VectorPair& positions, VectorPair& tangents) {
  positions = tangents = {};
  Geometry found;
  if (const int code = AskFinGeometry(fin, true, found)) return code;
  if (found.curve == MX_ENTITY_null) return MX_ERROR_missing_geometry;
  VectorPair atEnds;
  // The interval's bounds are parameters of the curve, so the tangents come in its order and are
  // turned together with the positions. For a fin against its curve, entry 0 of both pairs belongs
  // to interval.high, and the tangent there still points along the curve.
  if (const int code = Curve::EvalTangent(found.curve, found.interval.low, atEnds[0])) return code;
  if (const int code = Curve::EvalTangent(found.curve, found.interval.high, atEnds[1])) return code;
  positions = InFinOrder(found.ends, found.sense);
  tangents = InFinOrder(atEnds, found.sense);
  return MX_ERROR_none;
}

int EvalEnd(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
            double& edgePrecision, VectorPair& positions, std::array<double, 2>& precisions) {
  positions = {};
  precisions.fill(kExactPrecision);
  edgePrecision = kExactPrecision;
  if (const int code = AskOrientedGeometry(fin, curve, interval, sense)) return code;
  if (const int code = AskEdgePrecision(fin, edgePrecision)) return code;
  bool isRing = false;
  // `isRing` decides, so anything but a ring leaves here with the code of the vertex query. A ring
  // goes on to take its position from the curve, and that one point serves as both ends.
  if (const int code = AskEndVertexData(fin, positions, precisions, isRing); !isRing) return code;
  const int code = Curve::Eval(curve, interval.low, positions[0]);
  positions[1] = positions[0];
  return code;
}

int EvalEndsChecked(MX_FIN_t fin, bool& bothMeet, MX_VERTEX_t& badStart, MX_VERTEX_t& badEnd) {
  bothMeet = false;
  badStart = badEnd = MX_ENTITY_null;
  bool isOpen = false;
  // A fin whose edge is not open leaves with `bothMeet` false, no bad vertex and no error. False
  // alone therefore does not tell that an end was missed.
  if (const int code = IsEdgeFinsType3650(fin, isOpen); code != MX_ERROR_none || !isOpen)
    return code;

  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  MX_INTERVAL_t interval{};
  VectorPair curveEnds;
  if (const int code = AskOrientedCurve(fin, curve, sense)) return code;
  // The interval is that of the whole curve and not the fin's stretch of it, since the curve's own
  // ends are what the vertices must reach.
  if (const int code = Curve::AskInterval(curve, interval)) return code;
  if (const int code = Curve::Eval(curve, interval.low, curveEnds[0])) return code;
  if (const int code = Curve::Eval(curve, interval.high, curveEnds[1])) return code;
  // The vertices below come in the fin's direction, so the curve's ends must be turned the same
  // way before the two are compared index by index.
  curveEnds = InFinOrder(curveEnds, sense);

  std::array<MX_VERTEX_t, 2> vertices;
  VectorPair positions;
  std::array<double, 2> precisions;
  bool isRing = false;
  if (const int code = AskVerticesInDirectionPair(fin, vertices)) return code;
  if (const int code = AskEndVertexData(fin, positions, precisions, isRing)) return code;
  // Comparing squares spares a root. A distance equal to the precision counts as a miss: precision
  // 0.5 and distance 0.5 give 0.25 <= 0.25. With precision 0 even a distance of 0 misses.
  const auto misses = [&](int end) {
    return precisions[end] * precisions[end] <= DistanceSquared(positions[end], curveEnds[end]);
  };
  if (misses(0)) badStart = vertices[0];
  if (misses(1)) badEnd = vertices[1];
  bothMeet = badStart == MX_ENTITY_null && badEnd == MX_ENTITY_null;
  return MX_ERROR_none;
}

void IsCurveIsoparam(MX_FIN_t fin, bool& isoparam) {
  isoparam = false;
  MX_INTERVAL_t interval{};
  MX_SURF_t surf = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  // The queries run in this order and stop at the first that fails, which leaves `isoparam` false.
  if (FindInterval(fin, interval) == MX_ERROR_none && AskSurf(fin, surf) == MX_ERROR_none &&
      AskCurve(fin, curve) == MX_ERROR_none) {
    Curve::IsIsoparam(curve, interval, surf, isoparam);
  }
}

int AttachCurves(MX_FIN_t fin, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                 bool suspendContinuityCheck) {
  // This has to be a named local: a temporary would be destroyed at the end of its statement,
  // before the attach call that the setting is meant for.
  const ScopedSessionFlag unchecked(SessionFlag::kCheckContinuity, false, suspendContinuityCheck);
  return MX_FIN_attach_curves(1, &fin, &curve, &interval);
}

}  // namespace mendrix::ToMXApi::Fin
