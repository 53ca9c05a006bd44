// The sections, profiles and guides of one loft attempt, and the kernel loft through them.
#include <algorithm>

#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/errors.h>
#include <vormel/euler.h>
#include <vormel/geom.h>
#include <vormel/lofting.h>

#include "core/geomheal/surface_lofter.h"
#include "core/kw/curve_overlap.h"
#include "kernel/body/checks.h"
#include "kernel/body/construction.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/codes.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/topol/edits.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// These share one return value with kernel error codes. Callers here chain steps as `if (const int
// code = ...) return code;`, so a code that reports failure has to be nonzero, as zero alone lets
// the next step run.
constexpr int kNoSections = kKernelCallThrew;
constexpr int kUnusableLoft = kGoalNotReached;
constexpr int kLoftFailed = 1;
// Sections this close to the one before them add nothing to a loft.
constexpr double kCoincidentSections = 4e-8;
// Of a degenerate loft with many sections, those that are this short or bend this sharply near
// the apex are left out.
constexpr int kFewestSectionsToThin = 5;
// The first is an arc length and the second a radius of curvature. They have the same value but
// are tested separately.
constexpr double kShortestApexSection = 1e-5;
constexpr double kSharpestApexSection = 1e-5;

// Answers null for a body without edges, such as the minimum body that stands for an apex. For a
// wire of one edge, this curve is the whole shape.
MX_CURVE_t CurveOfFirstEdge(MX_BODY_t body) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_BODY_ask_first_edge(body, &edge);
  if (edge != MX_ENTITY_null) MX_EDGE_ask_curve(edge, &curve);
  return curve;
}

MX_EDGE_t FirstEdge(MX_BODY_t body) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_BODY_ask_first_edge(body, &edge);
  return edge;
}

// Either test is enough. A section 5e-6 long is thin whatever its shape, and one 0.2 long is thin
// if its least radius is 2e-6 but not if it is 0.01. A straight section yields no radius, so its
// length alone decides.
bool IsThinApexSection(MX_CURVE_t section) {
  MX_INTERVAL_t interval{};
  double length = 0.0;
  Curve::AskInterval(section, interval);
  Curve::FindLength(section, interval, length);
  if (length < kShortestApexSection) return true;
  int count = 0;
  double radius = 0.0;
  return Curve::FindMinRadiusOverInterval(section, count, radius) == MX_ERROR_none && count == 1 &&
         radius < kSharpestApexSection;
}

// Gives the point at the vertex of the profile to the guide, at the guide's nearest edge.
void ImprintProfileVertex(MX_BODY_t guide, MX_VERTEX_t vertex) {
  // Both the point entity and its coordinates are needed: the coordinates drive the search for the
  // nearest place, and the entity is what gets imprinted.
  MX_POINT_t point = MX_ENTITY_null;
  Vertex::AskPoint(vertex, point);
  MX_POINT_form_t form{};
  MX_POINT_ask(point, &form);
  MX_RANGE_record_t nearest{};
  std::vector<int> edges;
  bool haveEdges = false;
  if (Topol::RangeVector(guide, form.position, nearest) == MX_ERROR_none) {
    // The nearest entity narrows the edges to try. An edge is tried alone; at a vertex every edge
    // that meets there is a candidate. Any other class, or a failed search, falls back to all
    // edges of the guide.
    const MX_ENTITY_t near = nearest.end.sub_entity;
    const MX_CLASS_t nearClass = Common::AskEntityClass(near);
    if (nearClass == MX_CLASS_edge) {
      edges = {near};
      haveEdges = true;
    } else if (nearClass == MX_CLASS_vertex) {
      haveEdges = Vertex::AskOrientedEdgesVector(near, edges) == MX_ERROR_none;
    }
  }
  if (!haveEdges) Body::AskEdgesVector(guide, edges);
  // Stops at the first edge that takes the point, so the guide gets one imprint. If none takes it
  // the guide stays as it was, and no error is reported.
  for (const int edge : edges) {
    if (Edge::ImprintPointSimple(edge, point) == MX_ERROR_none) break;
  }
}

// Splits the guide's edges where the profile's curve crosses the guide's.
void SplitGuideAtCrossings(MX_BODY_t guide, MX_CURVE_t guideCurve, MX_CURVE_t profileCurve) {
  std::vector<double> onGuide, onProfile;
  Curve::IntersectCurve(guideCurve, profileCurve, onGuide, onProfile);
  // The edges are asked for again at every crossing, because a split adds one. With crossings at
  // 0.3 and 0.7 on an edge from 0 to 1, the first split leaves 0 to 0.3 and 0.3 to 1, and the
  // second must find the new edge.
  for (const double t : onGuide) {
    std::vector<int> edges;
    Body::AskEdgesVector(guide, edges);
    for (const int edge : edges) {
      MX_INTERVAL_t interval{};
      if (Edge::FindInterval(edge, interval) != MX_ERROR_none) continue;
      // The comparison is strict, so a crossing at an end of an edge, where a split would give a
      // piece of no length, is passed over.
      if (interval.low < t && t < interval.high) {
        MX_VERTEX_t vertex = MX_ENTITY_null;
        MX_EDGE_t rest = MX_ENTITY_null;
        MX_EDGE_split_at_param(edge, t, &vertex, &rest);
      }
    }
  }
}

}  // namespace

// Fills count evenly spaced sections, where count is at least 1 and the span has room for that
// many. The two outer ones are copies of the stored boundary curves, and those between are cut
// from the surface. Over a range of 0 to 6 with count 4, the cuts are at 2 and 4; with count 1,
// the single section is at 3.
int SurfaceLofter::MakeIsoSections(int count, std::span<MX_CURVE_t> sections, bool inU) {
  MX_UVBOX_t box{};
  const int boxCode = Surf::AskUVBox(surf_, box);
  const double low = inU ? box.umin : box.vmin, high = inU ? box.umax : box.vmax;
  if (count == 1) return Common::MakeBSurfIsoparam(surf_, inU, low + (high - low) / 2, sections[0]);
  Common::CopyEntity(curves_[inU ? kUMin : kVMin], sections[0]);
  Common::CopyEntity(curves_[inU ? kUMax : kVMax], sections[count - 1]);
  int code = boxCode;
  for (int k = 1; k <= count - 2; ++k) {
    code = Common::MakeBSurfIsoparam(surf_, inU, low + k * (high - low) / (count - 1), sections[k]);
  }
  return code;
}

int SurfaceLofter::MakeSectionWires(int count, std::span<const MX_CURVE_t> sections) {
  // Empties the list without deleting bodies, so profiles of an earlier attempt have to go through
  // ClearProfiles first.
  profiles_.clear();
  if (count < 1) return kNoSections;
  // Keeps one slot per section, null ones included, so that index k names the same section in both
  // lists during the thinning below.
  std::vector<MX_BODY_t> wires(sections.size(), MX_ENTITY_null);
  for (std::size_t k = 0; k < sections.size(); ++k) {
    if (const int code = WireBodyOfCurve(sections[k], wires[k])) return code;
    if (wires[k] != MX_ENTITY_null) profiles_.push_back(wires[k]);
  }

  // A section that lies on the last one kept is left out; the comparison throws on any kernel
  // failure but that of a curve with nothing to sample.
  MX_CURVE_t reference = sections[0];
  // The comparison is with the last section kept, not with the neighbour, so small steps cannot
  // add up unnoticed. With sections 3e-8 apart, the second lies within 4e-8 of the first and is
  // dropped, while the third is 6e-8 from the first and stays.
  for (std::size_t k = 1; k < sections.size(); ++k) {
    MX_INTERVAL_t referenceRange{}, sectionRange{};
    if (Curve::AskInterval(reference, referenceRange) != MX_ERROR_none ||
        Curve::AskInterval(sections[k], sectionRange) != MX_ERROR_none) {
      return kNoSections;
    }
    CurvePairRecord record(reference, referenceRange, sections[k], sectionRange,
                           kCoincidentSections);
    MeasureCurveDeviation(record);
    if (record.status == OverlapStatus::kNoneWithin) {
      reference = sections[k];
      continue;
    }
    // The section's curve is part of this wire, so it goes with the body and sections[k] must not
    // be used afterwards. The reference is unaffected, because it moves to kept sections alone.
    if (wires[k] != MX_ENTITY_null) {
      Common::DeleteEntity(wires[k]);
      std::erase(profiles_, wires[k]);
    }
    if (profiles_.empty()) return kNoSections;
  }
  return MX_ERROR_none;
}

// The order of the arguments becomes the order of the loft. If the second curve fails, the wire of
// the first stays in profiles_ until ClearProfiles deletes it.
int SurfaceLofter::MakeBoundaryProfiles(MX_CURVE_t first, MX_CURVE_t second) {
  profiles_.clear();
  for (const MX_CURVE_t curve : {first, second}) {
    MX_BODY_t wire = MX_ENTITY_null;
    if (const int code = WireBodyOfCurve(curve, wire)) return code;
    if (wire != MX_ENTITY_null) profiles_.push_back(wire);
  }
  return MX_ERROR_none;
}

// The curve itself becomes the curve of the wire's edge, so it must first leave any part.
int SurfaceLofter::WireBodyOfCurve(MX_CURVE_t curve, MX_BODY_t& body) {
  // Set before anything can fail, so that callers which ignore the code, such as MakeGuides, can
  // tell failure by the null body.
  body = MX_ENTITY_null;
  MX_PART_t part = MX_ENTITY_null;
  if (Curve::AskPart(curve, part) == MX_ERROR_none && part != MX_ENTITY_null) {
    if (const int code = MX_PART_remove_geoms(part, 1, &curve)) return code;
  }
  MX_INTERVAL_t interval{};
  if (const int code = Curve::AskInterval(curve, interval)) return code;
  return Curve::MakeWireBody(curve, interval, body);
}

// Empties the profiles and makes the apex at the degenerate side their first.
int SurfaceLofter::StartApexProfiles(Side side) {
  profiles_.clear();
  MX_UVBOX_t box{};
  Surf::AskUVBox(surf_, box);
  // A degenerate side is one point in space, so either of its corners will do. For a box of 0 to 4
  // in u and 0 to 2 in v, kUMax gives (4, 0), kVMax gives (0, 2), and both lower sides give (0,
  // 0).
  const MX_UV_t apex{side == kUMax ? box.umax : box.umin, side == kVMax ? box.vmax : box.vmin};
  MX_VECTOR_t position{};
  Surf::Eval(surf_, apex, position);
  ScopedEntity point;
  Common::CreatePoint(position, point.Out());
  MX_BODY_t body = MX_ENTITY_null;
  if (const int code = MX_POINT_make_minimum_body(point.Get(), &body)) return code;
  // No body and no error leaves the profiles empty, which the callers check before they add
  // sections.
  if (body == MX_ENTITY_null) return MX_ERROR_none;
  // The point now belongs to the body. Releasing it earlier would leak it when the body is not
  // made, and not releasing it would delete it from under the body.
  point.Release();
  profiles_.push_back(body);
  return MX_ERROR_none;
}

// Builds the profiles in loft order: apex, sections, opposite boundary. The sections therefore
// have to come ordered from the apex outwards. A section whose wire fails is skipped, but a
// failure at the opposite boundary ends the attempt, since the loft would stop short of it.
int SurfaceLofter::MakeApexProfiles(Side side, MX_CURVE_t opposite, int count,
                                    std::span<const MX_CURVE_t> sections) {
  if (const int code = StartApexProfiles(side)) return code;
  if (profiles_.empty()) return MX_ERROR_none;
  for (const MX_CURVE_t section : sections) {
    // Thinning starts at a count of 6; with 5 or fewer every section is used, however short or
    // sharp.
    if (count > kFewestSectionsToThin && IsThinApexSection(section)) continue;
    MX_BODY_t wire = MX_ENTITY_null;
    WireBodyOfCurve(section, wire);
    if (wire != MX_ENTITY_null) profiles_.push_back(wire);
  }
  ScopedEntity copy;
  // WireBodyOfCurve uses up the curve it is given, so a copy is handed over and the boundary stays
  // available.
  if (Common::CopyEntity(opposite, copy.Out()) != MX_ERROR_none || !copy) {
    return MX_ERROR_not_one_curve;
  }
  MX_BODY_t wire = MX_ENTITY_null;
  if (const int code = WireBodyOfCurve(copy.Get(), wire)) return code;
  copy.Release();
  if (wire != MX_ENTITY_null) profiles_.push_back(wire);
  return MX_ERROR_none;
}

// Unlike MakeApexProfiles, this gives the opposite curve itself to the wire, so the caller gives
// it up.
int SurfaceLofter::MakeApexProfilesSimple(Side side, MX_CURVE_t opposite) {
  if (const int code = StartApexProfiles(side)) return code;
  if (profiles_.empty()) return MX_ERROR_none;
  MX_BODY_t wire = MX_ENTITY_null;
  if (const int code = WireBodyOfCurve(opposite, wire)) return code;
  if (wire != MX_ENTITY_null) profiles_.push_back(wire);
  return MX_ERROR_none;
}

// The stored boundary curves themselves go into the wires, and an unusable wire is deleted along
// with its curve. The lower side comes before the upper one, and ImprintGuideCrossings relies on
// that order when it pairs guides with profile ends. The answer is the number of guides kept, from
// 0 to 2.
int SurfaceLofter::MakeGuides(bool uPair) {
  ClearGuides();
  for (const Side side : uPair ? std::array{kUMin, kUMax} : std::array{kVMin, kVMax}) {
    MX_BODY_t wire = MX_ENTITY_null;
    WireBodyOfCurve(curves_[side], wire);
    if (wire == MX_ENTITY_null) continue;
    int edges = 0, faults = 0;
    const bool usable = Body::CountEdges(wire, edges) == MX_ERROR_none && edges == 1 &&
                        Body::CountFaults(wire, faults) == MX_ERROR_none && faults == 0;
    if (usable) {
      guides_.push_back(wire);
    } else {
      Common::DeleteEntity(wire);
    }
  }
  return static_cast<int>(guides_.size());
}

// The outer guides take the profiles' end vertices; any other guide is split where it crosses.
void SurfaceLofter::ImprintGuideCrossings() {
  // The loop below takes inner profiles alone, for example 1, 2 and 3 out of five, so with fewer
  // than three there is nothing to do.
  if (profiles_.size() < 3) return;
  for (std::size_t i = 0; i < guides_.size(); ++i) {
    const MX_BODY_t guide = guides_[i];
    const bool outerGuide = i == 0 || i + 1 == guides_.size();
    for (std::size_t p = 1; p + 1 < profiles_.size(); ++p) {
      const MX_EDGE_t profileEdge = FirstEdge(profiles_[p]);
      std::vector<int> vertices;
      Edge::AskVerticesVector(profileEdge, vertices);
      if (outerGuide && !vertices.empty()) {
        // The first guide takes the start vertex of an open profile and the last guide its end
        // vertex; the index is held at 1 for a third guide or later. A closed profile with a
        // single vertex gives that one to both.
        ImprintProfileVertex(
            guide, vertices.size() == 2 ? vertices[std::min<std::size_t>(i, 1)] : vertices.front());
      } else {
        SplitGuideAtCrossings(guide, CurveOfFirstEdge(guide), CurveOfFirstEdge(profiles_[p]));
      }
    }
  }
}

int SurfaceLofter::LoftThroughSections() {
  // The retries below shorten this copy, while guides_ keeps every body so that ClearGuides can
  // still delete them all. Imprinting changes the guide bodies in place, so tags copied beforehand
  // remain good.
  std::vector<int> guides(guides_.begin(), guides_.end());
  std::vector<int> startVertices;
  for (const MX_BODY_t profile : profiles_) {
    MX_LOGICAL_t exists = MX_LOGICAL_false;
    MX_VERTEX_t vertex = MX_ENTITY_null;
    const bool found = Common::EntityExistsLogical(profile, exists) == MX_ERROR_none && exists &&
                       ProfileStartVertex(profile, vertex) == MX_ERROR_none;
    // A null entry keeps the list in step with the profiles when a start vertex cannot be had.
    startVertices.push_back(found ? vertex : MX_ENTITY_null);
  }
  if (!profiles_.empty() && !guides_.empty()) ImprintGuideCrossings();

  // A loft that a guide cannot steer is tried again without the last guide.
  const std::vector<int> profiles(profiles_.begin(), profiles_.end());
  ScopedEntity lofted;
  for (;;) {
    MX_LOFT_t status = MX_LOFT_failed;
    const int code =
        Body::MakeLoftedBody(profiles, startVertices, guides, lofted.Out(), status, true);
    // The code, the status and the body must all agree before the loft counts as made. With two
    // guides there are at most three attempts: with both, with the first, and with none.
    if (code == MX_ERROR_none && status == MX_LOFT_done && lofted) break;
    if (guides.empty()) return kLoftFailed;
    guides.pop_back();
  }

  std::vector<int> faces;
  MX_SURF_t surf = MX_ENTITY_null;
  if (Body::AskFacesVector(lofted.Get(), faces) != MX_ERROR_none || faces.size() != 1 ||
      Face::AskSurf(faces.front(), surf) != MX_ERROR_none || surf == MX_ENTITY_null) {
    return kUnusableLoft;
  }
  // The surface has to outlive the lofted body, which ScopedEntity deletes on return. Detaching it
  // from the face saves the surface itself; if that is refused, a copy is kept instead.
  if (Topol::DetachGeom(faces.front(), false) == MX_ERROR_none) {
    result_ = surf;
  } else {
    MX_SURF_t copy = MX_ENTITY_null;
    if (Common::CopyEntity(surf, copy) != MX_ERROR_none || copy == MX_ENTITY_null) {
      return kUnusableLoft;
    }
    result_ = copy;
  }
  return MX_ERROR_none;
}

// A wire starts at the first vertex of its first edge, a minimum body at its one vertex. Any other
// body type gives success with a null vertex.
int SurfaceLofter::ProfileStartVertex(MX_BODY_t profile, MX_VERTEX_t& vertex) {
  vertex = MX_ENTITY_null;
  MX_BODY_type_t type{};
  if (const int code = Body::AskType(profile, type)) return code;
  if (type == MX_BODY_type_wire) {
    std::vector<int> edges;
    if (const int code = Body::AskEdgesVector(profile, edges)) return code;
    if (edges.empty()) return kGoalNotReached;
    Edge::VertexPair ends{};
    if (const int code = Edge::AskVertices(edges.front(), ends)) return code;
    vertex = ends[0];
  } else if (type == MX_BODY_type_minimum) {
    std::vector<int> vertices;
    if (const int code = Body::AskVerticesVector(profile, vertices)) return code;
    if (vertices.empty()) return kGoalNotReached;
    vertex = vertices.front();
  }
  return MX_ERROR_none;
}

// Deletes the bodies as well as emptying the list, so that no tag of a deleted body is left to be
// lofted or deleted again.
void SurfaceLofter::ClearProfiles() {
  Common::DeleteExistingEntities(profiles_);
  profiles_.clear();
}

void SurfaceLofter::ClearGuides() {
  Common::DeleteExistingEntities(guides_);
  guides_.clear();
}

}  // namespace mendrix
