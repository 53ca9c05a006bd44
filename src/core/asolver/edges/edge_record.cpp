/*
 * Measures edges for faults and keeps the findings in an attribute on each edge, so that later
 * records can read them back instead of running the kernel checks again. A record finds or creates
 * the attribute when it is built; Evaluate loads it and, unless it is flagged as checked, measures
 * the edge and stores the result. Measuring also checks the faces of the edge, once for each face
 * while the thread's cache holds it, and writes any blame that falls on other edges straight into
 * their records. The functions over a whole body build one short-lived record for each edge.
 */
#include "core/asolver/edges/edge_record.h"

#include <algorithm>
#include <array>
#include <map>

#include <vormel/attrib.h>
#include <vormel/check.h>
#include <vormel/errors.h>

#include "core/kw/body.h"
#include "core/util/topology/closest_params.h"
#include "kernel/body/topology.h"
#include "kernel/common/attributes.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/kernel_array.h"
#include "kernel/surf/classes.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

constexpr const char* kEdgeAttdefName = "VHL_ASOLVER_EDGE_ATTRIB";

enum Field : int {
  kMeasuredField = 0,
  kUnused1Field = 1,
  kBadKindField = 2,
  kUnused3Field = 3,
  kStatusField = 4,
  kToleranceField = 5,
  kUnused6Field = 6,
  kRepairKindField = 7,
  kCheckedField = 8,
  kMarkField = 9
};

// Indexed by Field. The type of a field must agree with the calls that read and write it, such as
// MX_ATTRIB_set_doubles for fields 0, 1, 5 and 6.
constexpr std::array<MX_FIELD_t, 10> kFieldTypes{
    MX_FIELD_doubles, MX_FIELD_doubles, MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_ints,
    MX_FIELD_doubles, MX_FIELD_doubles, MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_ints};
constexpr MX_CLASS_t kOwnerClass = MX_CLASS_edge;

// The tolerance that every pass of the healer evaluates with.
constexpr double kPassTolerance = 0.001;
// A curve further than this from a face's surface is off it.
constexpr double kOffSurfaceDistance = kLinearResolution;

constexpr int kRepairKindOther = 0, kRepairKindAnalytic = 1;

// The face check that finds edges and vertices off their faces, with geometry left out.
constexpr int kFaceCheckFaultLimit = 20;
MX_FACE_check_o_t EdgeFitCheckOptions() {
  MX_FACE_check_o_t options = Face::DefaultCheckOptions();
  options.max_faults = kFaceCheckFaultLimit;
  options.geometry = MX_CHECK_geometry_off;
  return options;
}

// Per face: true when its check found nothing.
std::map<MX_FACE_t, bool>& FaceCheckCache() {
  // Keyed by face tag, and an entry is not dropped when its face changes. The cache must therefore
  // be cleared before altered faces are measured again.
  thread_local std::map<MX_FACE_t, bool> cache;
  return cache;
}

MX_ATTDEF_t CreateDefinition() {
  const MX_ATTDEF_sf_t form{.name = kEdgeAttdefName,
                            .attrib_class = MX_ATTRIB_class_single,
                            .n_owner_classes = 1,
                            .owner_classes = &kOwnerClass,
                            .n_fields = static_cast<int>(kFieldTypes.size()),
                            .field_types = kFieldTypes.data()};
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  if (Common::FindsDefinitionsMadeMeanwhile()) {
    Common::FindOrCreateAttdef(form, attdef);
  } else if (MX_ATTDEF_create(&form, &attdef) != MX_ERROR_none) {
    attdef = MX_ENTITY_null;
  }
  return attdef;
}

// The one value of a field; false unless it holds exactly one.
template <class Value, class Ask>
bool AskOne(Ask ask, MX_ATTRIB_t attrib, int field, Value& value) {
  KernelArray<Value> values;
  if (ask(attrib, field, values.CountOut(), values.DataOut()) != MX_ERROR_none) return false;
  // An empty field fails here and leaves `value` alone, so the member keeps its default.
  if (values.size() != 1) return false;
  value = values[0];
  return true;
}

bool IsAnalyticSurf(MX_SURF_t surf) {
  bool analytic = false;
  Surf::IsElementary(surf, analytic);
  return analytic;
}

}  // namespace

void ClearFaceCheckCache() { FaceCheckCache().clear(); }

ASolverEdgeRecord::ASolverEdgeRecord(MX_EDGE_t edge) : edge_(edge) {
  // Without the definition no edge can carry the attribute, so one is created without looking for
  // it.
  if (Common::FindAttdefNamed(kEdgeAttdefName, attdef_) != MX_ERROR_none ||
      attdef_ == MX_ENTITY_null) {
    attdef_ = CreateDefinition();
    CreateAttrib();
    return;
  }
  std::vector<MX_ATTRIB_t> attribs;
  if (Common::AskEntityAttribs(edge_, attdef_, attribs) != MX_ERROR_none) return;
  if (attribs.size() == 1) {
    attrib_ = attribs[0];
  } else if (attribs.empty()) {
    CreateAttrib();
  }
}

// The new attribute has empty fields, and Load wants exactly one value in each that it reads.
// Store fills the first nine and SetMarked the last. As Store leaves the mark out, rewriting a
// record never changes whether its edge counts as healed.
int ASolverEdgeRecord::CreateAttrib() {
  if (MX_ATTRIB_create_empty(edge_, attdef_, &attrib_) != MX_ERROR_none) attrib_ = MX_ENTITY_null;
  Store();
  SetMarked(kEdgeMarkCreated);
  return MX_ERROR_none;
}

int ASolverEdgeRecord::Load() {
  const bool all = AskOne(MX_ATTRIB_ask_doubles, attrib_, kMeasuredField, measured_) &&
                   AskOne(MX_ATTRIB_ask_doubles, attrib_, kUnused1Field, unused1_) &&
                   AskOne(MX_ATTRIB_ask_ints, attrib_, kBadKindField, badKind_) &&
                   AskOne(MX_ATTRIB_ask_ints, attrib_, kUnused3Field, unused3_) &&
                   AskOne(MX_ATTRIB_ask_ints, attrib_, kStatusField, status_) &&
                   AskOne(MX_ATTRIB_ask_doubles, attrib_, kToleranceField, tolerance_) &&
                   AskOne(MX_ATTRIB_ask_doubles, attrib_, kUnused6Field, unused6_) &&
                   AskOne(MX_ATTRIB_ask_ints, attrib_, kRepairKindField, repairKind_) &&
                   AskOne(MX_ATTRIB_ask_ints, attrib_, kCheckedField, checked_);
  return all ? MX_ERROR_none : -1;
}

int ASolverEdgeRecord::Store() {
  // Unlike Load, this tries every field even after a failure, and then gives the first failing
  // code in field order.
  const std::array<int, 9> codes{MX_ATTRIB_set_doubles(attrib_, kMeasuredField, 1, &measured_),
                                 MX_ATTRIB_set_doubles(attrib_, kUnused1Field, 1, &unused1_),
                                 MX_ATTRIB_set_ints(attrib_, kBadKindField, 1, &badKind_),
                                 MX_ATTRIB_set_ints(attrib_, kUnused3Field, 1, &unused3_),
                                 MX_ATTRIB_set_ints(attrib_, kStatusField, 1, &status_),
                                 MX_ATTRIB_set_doubles(attrib_, kToleranceField, 1, &tolerance_),
                                 MX_ATTRIB_set_doubles(attrib_, kUnused6Field, 1, &unused6_),
                                 MX_ATTRIB_set_ints(attrib_, kRepairKindField, 1, &repairKind_),
                                 MX_ATTRIB_set_ints(attrib_, kCheckedField, 1, &checked_)};
  const auto failed = std::ranges::find_if(codes, [](int code) { return code != MX_ERROR_none; });
  return failed == codes.end() ? MX_ERROR_none : *failed;
}

int ASolverEdgeRecord::Evaluate(double tolerance) {
  const int code = Load();
  // Set after Load, which would otherwise put the stored tolerance back over it. It reaches the
  // attribute only if the record is measured and stored below.
  tolerance_ = tolerance;
  if (checked_ == 0) {
    Check();
    Store();
  }
  return code;
}

bool ASolverEdgeRecord::IsBad() {
  Evaluate(kPassTolerance);
  return badKind_ != kBadKindNone;
}

int ASolverEdgeRecord::AskRepairKind() {
  Evaluate(kPassTolerance);
  return repairKind_;
}

int ASolverEdgeRecord::AskStatusAt(double tolerance) {
  Evaluate(tolerance);
  return status_;
}

// On a record already loaded, the bad kind is written back as it was. CheckEdgeGeometry then keeps
// that kind, and only the repair kind is worked out again.
void ASolverEdgeRecord::ClearChecked() {
  checked_ = 0;
  Store();
}

int ASolverEdgeRecord::AskMarked(int& mark) const {
  KernelArray<int> values;
  if (MX_ATTRIB_ask_ints(attrib_, kMarkField, values.CountOut(), values.DataOut()) ==
          MX_ERROR_none &&
      !values.empty()) {
    mark = values[0];
  }
  return MX_ERROR_none;
}

int ASolverEdgeRecord::SetMarked(int mark) {
  MX_ATTRIB_set_ints(attrib_, kMarkField, 1, &mark);
  return MX_ERROR_none;
}

// Goes by the definition and not by `attrib_`, so it also serves an edge with several such
// attributes, for which `attrib_` is null.
int ASolverEdgeRecord::DeleteAttribs() { return MX_ENTITY_delete_attribs(edge_, attdef_, nullptr); }

int ASolverEdgeRecord::Check() {
  CheckEdgeGeometry();
  // Analytic until a face says otherwise: one face on another kind of surface settles it, and an
  // edge with no faces stays analytic.
  int kind = kRepairKindAnalytic;
  std::vector<int> faces;
  Edge::AskFacesVector(edge_, faces);
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (const int code = Face::AskSurf(face, surf)) {
      // Flagged even on failure, so that later evaluations do not repeat the checks. The repair
      // kind keeps its earlier value.
      checked_ = 1;
      return code;
    }
    if (!IsAnalyticSurf(surf)) {
      kind = kRepairKindOther;
      break;
    }
  }
  repairKind_ = kind;
  checked_ = 1;
  return MX_ERROR_none;
}

void ASolverEdgeRecord::RaiseBadKind(int kind) {
  // kBadKindNone is the lowest number and would win every minimum, so it is treated apart. Kinds
  // 3, 2, 3 found in turn leave 2.
  badKind_ = badKind_ == kBadKindNone ? kind : std::min(badKind_, kind);
}

void ASolverEdgeRecord::BlameEdge(MX_EDGE_t edge, int kind) {
  // Not loaded, so the other edge's stored values are replaced by defaults and its checked flag is
  // off. When that edge is next evaluated, CheckEdgeGeometry sees a kind already set and keeps it,
  // and Check adds the repair kind. The blame has to be stored now, because the cache keeps this
  // face from being checked again for that edge.
  ASolverEdgeRecord other(edge);
  other.measured_ = 0.0;
  other.badKind_ = kind;
  other.Store();
}

void ASolverEdgeRecord::CheckFace(MX_FACE_t face) {
  std::vector<FaultRecord> faults;
  Face::CheckFaults(face, EdgeFitCheckOptions(), faults);
  for (const FaultRecord& fault : faults) {
    // For the three faults handled here this is the edge or vertex that misses its face or curve.
    const MX_ENTITY_t blamed = fault.entity2;
    std::vector<int> edges;
    int kind = kBadKindNone;
    switch (fault.token) {
      case MX_FAULT_edge_off_face:
        edges = {blamed};
        kind = kBadKindEdge;
        break;
      case MX_FAULT_vertex_off_face:
        // Only the vertex's edges on this face are blamed, since the vertex may fit its other
        // faces. A vertex off its curve, below, is asked for its edges without regard to the face.
        Vertex::AskEdgesOnFace(blamed, face, edges);
        kind = kBadKindOffFace;
        break;
      case MX_FAULT_vertex_off_curve:
        Vertex::AskOrientedEdgesVector(blamed, edges);
        kind = kBadKindVertex;
        break;
      default: continue;
    }
    for (const MX_EDGE_t edge : edges) {
      if (edge == edge_) {
        RaiseBadKind(kind);
      } else {
        BlameEdge(edge, kind);
      }
    }
  }
  // Faults of other kinds blame no edge but still enter false, so the distance test is run for
  // such a face.
  FaceCheckCache()[face] = faults.empty();
}

bool ASolverEdgeRecord::IsOffFaceSurfaces(const std::vector<int>& faces) const {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  Edge::AskCurve(edge_, curve);
  Edge::FindInterval(edge_, interval);
  const std::map<MX_FACE_t, bool>& cache = FaceCheckCache();
  return std::ranges::any_of(faces, [&](MX_FACE_t face) {
    const auto cached = cache.find(face);
    // A face found without faults needs no distance measurement. One with faults, or not checked
    // yet, is measured.
    if (cached != cache.end() && cached->second) return false;
    return MaxDistanceCurveToFaceSurf(curve, interval, face) > kOffSurfaceDistance;
  });
}

void ASolverEdgeRecord::CheckEdgeGeometry() {
  // Keeps a kind that is already known, above all one written by BlameEdge while another edge was
  // being measured.
  if (badKind_ != kBadKindNotMeasured) return;
  measured_ = 0.0;
  badKind_ = kBadKindNone;
  double precision = 0.0;
  Edge::AskPrecision(edge_, precision);
  if (precision > kExactPrecision) return;
  std::vector<FaultRecord> faults;
  Edge::CheckFaultsByVersion2(edge_, faults);
  if (std::ranges::any_of(faults, [](const FaultRecord& fault) {
        return fault.token == MX_FAULT_vertex_off_curve;
      })) {
    // The lowest kind above none, so nothing the face checks might find could change it.
    badKind_ = kBadKindVertex;
    return;
  }
  std::vector<int> faces;
  Edge::AskFacesVector(edge_, faces);
  for (const MX_FACE_t face : faces) {
    if (!FaceCheckCache().contains(face)) CheckFace(face);
    // The distance test runs only while nothing is held against the edge, and covers all its
    // faces, including those whose check is still to come. A later face can still lower the kind:
    // off-face (2) by distance at the first face becomes vertex (1) if the second face's check
    // finds a vertex off its curve.
    if (badKind_ == kBadKindNone && IsOffFaceSurfaces(faces)) RaiseBadKind(kBadKindOffFace);
  }
}

int FlagBadEdges(KW_Body& body, BadEdgeCounts& counts) {
  // Drops answers about faces as they were before this pass.
  ClearFaceCheckCache();
  std::vector<int> edges;
  Body::AskEdgesVector(body.WorkingTag(), edges);
  for (const MX_EDGE_t edge : edges) {
    ASolverEdgeRecord record(edge);
    record.Evaluate(kPassTolerance);
    // Evaluates again, but the record is now flagged as checked, so nothing is measured twice.
    const bool analytic = record.AskRepairKind() != kRepairKindOther;
    if (record.IsBad() && analytic) ++counts.bad;
    // The two counts can overlap: an edge with its own precision is not measured itself, yet a
    // face check made for another edge may have blamed it. Both are added to what `counts` already
    // holds.
    if (EdgeHasOwnPrecision(edge) && analytic) ++counts.ownPrecision;
  }
  ClearFaceCheckCache();
  return MX_ERROR_none;
}

int CountMarkedEdges(KW_Body& body, MarkedEdges& marked) {
  marked.count = 0;
  std::vector<int> edges;
  Body::AskEdgesVector(body.WorkingTag(), edges);
  for (const MX_EDGE_t edge : edges) {
    // Reset for each edge, because AskMarked leaves it alone when there is no mark to read.
    int mark = 0;
    // Not a pure read: a bare edge is given an attribute here, with the created mark, which is not
    // counted.
    ASolverEdgeRecord(edge).AskMarked(mark);
    if (mark != kEdgeMarkHealed) continue;
    ++marked.count;
    marked.edges.push_back(edge);
  }
  return MX_ERROR_none;
}

int DeleteASolverEdgeAttribs(KW_Body& body) {
  std::vector<int> edges;
  Body::AskEdgesVector(body.WorkingTag(), edges);
  int result = MX_ERROR_none;
  for (const MX_EDGE_t edge : edges) {
    const int code = ASolverEdgeRecord(edge).DeleteAttribs();
    // Keeps the first failure while the remaining edges are still tried.
    if (result == MX_ERROR_none) result = code;
  }
  return result;
}

// On an edge that already has its attribute only the mark changes; the measured fields stay.
void MarkEdgeHealed(MX_EDGE_t edge) { ASolverEdgeRecord(edge).SetMarked(kEdgeMarkHealed); }

bool IsEdgeBetweenAnalyticAndOther(MX_EDGE_t edge) {
  std::vector<int> faces;
  Edge::AskFacesVector(edge, faces);
  int analytic = 0, other = 0;
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    // A failed query ends the search, and the answer is then false, as both kinds have not been
    // seen.
    if (Face::AskSurf(face, surf) != MX_ERROR_none) break;
    ++(IsAnalyticSurf(surf) ? analytic : other);
    if (analytic > 0 && other > 0) return true;
  }
  return false;
}

bool EdgeHasOwnPrecision(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  Edge::AskCurve(edge, curve);
  // Answered before the precision is asked, so an edge without a curve counts whatever its
  // precision.
  if (curve == MX_ENTITY_null) return true;
  double precision = 0.0;
  Edge::AskPrecision(edge, precision);
  return precision != kExactPrecision;
}

}  // namespace mendrix
