/*
 * Stores test points in kernel attributes on faces, edges and vertices and finds them again by the
 * application's identifier. AttachFidelityAttrib writes one attribute on each topology, and
 * ReadFidelityFields takes one apart. To find the topologies that share an identifier,
 * CollectFidelityTopols asks a FidelityOwnerIndex, which gathers a body's attributes in one kernel
 * call and keeps the result until another body is asked for. Writer and index use one definition,
 * so both go through FindOrCreateFidelityAttdef before they touch an attribute.
 */
#include "core/inspect/fidelity_attrib.h"

#include <cstring>
#include <span>

#include <vormel/attrib.h>
#include <vormel/errors.h>
#include <vormel/topology.h>

#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/edge/faces.h"
#include "kernel/face/queries.h"
#include "kernel/parallel_arrays.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

constexpr MX_CLASS_t kOwnerClasses[] = {MX_CLASS_face, MX_CLASS_edge, MX_CLASS_vertex};
// Entry i here is the type of the field named by entry i of kFieldNames, so the two arrays must
// keep the same length and order; n_fields is taken from this one alone.
constexpr MX_FIELD_t kFieldTypes[] = {MX_FIELD_ints, MX_FIELD_positions, MX_FIELD_doubles};
constexpr const char* kFieldNames[] = {kApplicationEntityIdField, kTestPointsField,
                                       kTestParametersField};
// AskAttribInt takes the field's position instead of its name, so this must stay the index of
// kApplicationEntityIdField in kFieldNames.
constexpr int kIdentifierField = 0;

// An empty field is no failure.
int WriteFields(MX_ATTRIB_t attrib, int applicationEntityId, int nTestPoints,
                const MX_VECTOR_t* testPoints, const double* testParameters, MX_CLASS_t owner) {
  // A count of 0 passes whatever the kernel answers, because the call is still made with nothing
  // to store. With 0 test points the code of the vector call is ignored.
  const auto failed = [](int count, MX_ERROR_t code) { return count > 0 && code != MX_ERROR_none; };
  if (failed(1, MX_ATTRIB_set_named_ints(attrib, kApplicationEntityIdField, 1,
                                         &applicationEntityId))) {
    return MND_ERROR_kernel_mild;
  }
  if (failed(nTestPoints,
             MX_ATTRIB_set_named_vectors(attrib, kTestPointsField, nTestPoints, testPoints))) {
    return MND_ERROR_kernel_mild;
  }
  if (nTestPoints != 0 && testParameters != nullptr) {
    // The kernel is given the total number of doubles: 3 points make 6 on a face and 3 on an edge.
    // On a vertex the count is 0, so the call's answer is ignored there.
    const int count = ParametersPerPoint(owner) * nTestPoints;
    if (failed(count,
               MX_ATTRIB_set_named_doubles(attrib, kTestParametersField, count, testParameters))) {
      return MND_ERROR_kernel_mild;
    }
  }
  return MND_ERROR_no_errors;
}

int AskBodyOf(MX_TOPOL_t topology, MX_CLASS_t topologyClass, MX_BODY_t& body) {
  switch (topologyClass) {
    case MX_CLASS_vertex: return ToMXApi::Vertex::AskBody(topology, body);
    case MX_CLASS_edge: return ToMXApi::Edge::AskBody(topology, body);
    case MX_CLASS_face: return ToMXApi::Face::AskBody(topology, body);
    default: return MX_ERROR_wrong_class;
  }
}

}  // namespace

int ParametersPerPoint(MX_CLASS_t topologyClass) {
  switch (topologyClass) {
    case MX_CLASS_face: return 2;
    case MX_CLASS_edge: return 1;
    default: return 0;
  }
}

FidelityFields ReadFidelityFields(MX_ATTRIB_t attrib, bool withParameters) {
  FidelityFields fields;
  KernelArray<int> ids;
  if (MX_ATTRIB_ask_named_ints(attrib, kApplicationEntityIdField, ids.CountOut(), ids.DataOut()) ==
          MX_ERROR_none &&
      ids.Count() == 1) {
    fields.applicationEntityId = ids[0];
  }
  KernelArray<MX_VECTOR_t> points;
  if (MX_ATTRIB_ask_named_vectors(attrib, kTestPointsField, points.CountOut(), points.DataOut()) ==
          MX_ERROR_none &&
      points.Count() >= 1) {
    fields.testPoints = std::move(points);
  }
  KernelArray<double> parameters;
  if (withParameters &&
      MX_ATTRIB_ask_named_doubles(attrib, kTestParametersField, parameters.CountOut(),
                                  parameters.DataOut()) == MX_ERROR_none &&
      parameters.Count() >= 1) {
    fields.testParameters = std::move(parameters);
  }
  return fields;
}

MX_ATTDEF_t FindOrCreateFidelityAttdef() {
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  if (ToMXApi::Common::FindAttdefNamed(kFidelityAttdefName, attdef) == MX_ERROR_none &&
      attdef != MX_ENTITY_null) {
    return attdef;
  }
  const MX_ATTDEF_sf_2_t form{.name = kFidelityAttdefName,
                              .attrib_class = MX_ATTRIB_class_positional,
                              .n_owner_classes = static_cast<int>(std::size(kOwnerClasses)),
                              .owner_classes = kOwnerClasses,
                              .n_fields = static_cast<int>(std::size(kFieldTypes)),
                              .field_types = kFieldTypes,
                              .has_wide_names = MX_LOGICAL_false,
                              .field_names = kFieldNames,
                              .wide_field_names = nullptr};
  attdef = MX_ENTITY_null;
  const int code = ToMXApi::Common::FindsDefinitionsMadeMeanwhile()
                       ? ToMXApi::Common::FindOrCreateAttdef2(form, attdef)
                       : MX_ATTDEF_create_2(&form, &attdef);
  return code == MX_ERROR_none ? attdef : MX_ENTITY_null;
}

MX_LOGICAL_t IsFidelityAttdefName(const char* name, int count, const int* /*values*/,
                                  MX_POINTER_t /*context*/) {
  return std::strcmp(name, kFidelityAttdefName) == 0 && count == 1;
}

int AttachFidelityAttrib(FidelityInfoRecord& record, int application_entity_id, int n_topols,
                         const int* topols, int n_test_points, const MX_VECTOR_t* test_points,
                         const double* test_parameters) {
  // The reset comes first, so even a call that fails later leaves only this call's data in the
  // record. The test parameters go to the attributes alone and are not copied into the record.
  record.Reset();
  const MX_ATTDEF_t attdef = FindOrCreateFidelityAttdef();
  record.application_entity_id = application_entity_id;
  if (n_topols > 0) record.topols.assign(topols, topols + n_topols);
  if (n_test_points > 0 && test_points != nullptr) {
    const std::span points(test_points, n_test_points);
    if (const int code = ToMXApi::Common::AllocCopy(points, record.test_points)) return code;
  }
  for (const int topology : record.topols) {
    MX_ATTRIB_t attrib = MX_ENTITY_null;
    switch (MX_ATTRIB_create_empty(topology, attdef, &attrib)) {
      case MX_ERROR_none: break;
      case MX_ERROR_wrong_class: return MND_ERROR_wrong_entity;
      case MX_ERROR_attrib_not_allowed: return MND_ERROR_bad_sharing;
      default: return MND_ERROR_kernel_mild;
    }
    const MX_CLASS_t owner = ToMXApi::Common::AskEntityClass(topology);
    if (const int code = WriteFields(attrib, application_entity_id, n_test_points, test_points,
                                     test_parameters, owner)) {
      // Without this the topology would keep an attribute with some of its fields unwritten.
      ToMXApi::Common::DeleteEntity(attrib);
      return code;
    }
  }
  return MND_ERROR_no_errors;
}

bool FidelityOwnerIndex::Owners(MX_BODY_t body, int application_entity_id,
                                const std::vector<int>*& owners) {
  // A shared empty list, so that an identifier nobody carries gives a valid pointer and is no
  // error. It is static because the pointer outlives the call.
  static const std::vector<int> kNone;
  if (body != body_ && !Build(body)) return false;
  const auto found = owners_.find(application_entity_id);
  // Points into the map: the list is good until a call for another body rebuilds the index, so
  // copy what must last longer.
  owners = found == owners_.end() ? &kNone : &found->second;
  return true;
}

bool FidelityOwnerIndex::Build(MX_BODY_t body) {
  // Cleared before the work and set only at the end, so after a failed build a later call for the
  // same body tries again instead of using a half-filled map.
  body_ = MX_ENTITY_null;
  owners_.clear();
  const MX_PART_ask_attribs_cb_o_t options{.o_t_version = 1,
                                           .attdef = FindOrCreateFidelityAttdef(),
                                           .want_attribs = MX_LOGICAL_true,
                                           .want_owners = MX_LOGICAL_true};
  ParallelArrays<MX_ATTRIB_t, MX_ENTITY_t> found;
  if (MX_PART_ask_attribs_cb(body, IsFidelityAttdefName, nullptr, &options, found.CountOut(),
                             found.Out<0>(), found.Out<1>()) != MX_ERROR_none) {
    return false;
  }
  std::vector<MX_ATTRIB_t> attribs;
  std::vector<MX_ENTITY_t> owners;
  found.AppendTo(&attribs, &owners);
  for (std::size_t i = 0; i < attribs.size(); ++i) {
    int identifier = 0;
    if (ToMXApi::Common::AskAttribInt(attribs[i], kIdentifierField, 0, identifier) !=
        MX_ERROR_none) {
      return false;
    }
    owners_[identifier].push_back(owners[i]);
  }
  body_ = body;
  return true;
}

bool CollectFidelityTopols(FidelityInfoRecord& record, FidelityOwnerIndex& index) {
  if (record.topols.empty()) return false;
  const MX_CLASS_t topologyClass = ToMXApi::Common::AskEntityClass(record.topols[0]);
  MX_BODY_t body = MX_ENTITY_null;
  if (AskBodyOf(record.topols[0], topologyClass, body) != MX_ERROR_none) return false;
  const std::vector<int>* owners = nullptr;
  if (!index.Owners(body, record.application_entity_id, owners)) return false;
  std::vector<int> kept;
  // One identifier may be carried by topologies of several classes: with two faces and one edge
  // under it, a record that starts from a face keeps the two faces. The filter fills a separate
  // list, as the owners belong to the index.
  for (const int owner : *owners) {
    if (ToMXApi::Common::AskEntityClass(owner) == topologyClass) kept.push_back(owner);
  }
  if (kept.empty() || kept.size() < record.topols.size()) return false;
  record.topols = std::move(kept);
  return true;
}

bool IsFidelityInfoExpected(MX_TOPOL_t topology) {
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  if (ToMXApi::Common::FindAttdefNamed(kFidelityAttdefName, attdef) != MX_ERROR_none ||
      attdef == MX_ENTITY_null) {
    return true;
  }
  const MX_CLASS_t topologyClass = ToMXApi::Common::AskEntityClass(topology);
  if (topologyClass == MX_CLASS_vertex || topologyClass == MX_CLASS_face) return true;
  if (topologyClass != MX_CLASS_edge) return false;
  std::vector<int> faces;
  // The exemption needs two faces to compare. An edge with one face, or one whose faces cannot be
  // asked, is expected to have its own information.
  if (ToMXApi::Edge::AskFacesVector(topology, faces) != MX_ERROR_none || faces.size() != 2)
    return true;
  std::vector<MX_ATTRIB_t> first, second;
  ToMXApi::Common::AskEntityAttribs(faces[0], attdef, first);
  ToMXApi::Common::AskEntityAttribs(faces[1], attdef, second);
  // Different counts cannot match one to one, so this spares reading the identifiers. Equal counts
  // are also what lets the loop below look from the first face's side only.
  if (first.empty() || first.size() != second.size()) return true;
  const auto identifierOf = [](MX_ATTRIB_t attrib) {
    int identifier = 0;
    ToMXApi::Common::AskAttribInt(attrib, kIdentifierField, 0, identifier);
    return identifier;
  };
  // Each attribute of the second face may be used once, so repeats count. With identifiers 5, 5, 7
  // against 5, 7, 7 the second 5 finds no partner, and the edge is expected to carry information.
  std::vector<bool> paired(second.size(), false);
  for (const MX_ATTRIB_t attrib : first) {
    const int identifier = identifierOf(attrib);
    bool found = false;
    for (std::size_t j = 0; j < second.size() && !found; ++j) {
      if (!paired[j] && identifierOf(second[j]) == identifier) found = paired[j] = true;
    }
    if (!found) return true;
  }
  return false;
}

}  // namespace mendrix
