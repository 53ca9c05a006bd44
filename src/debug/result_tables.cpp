// The journal form of the results structures. A table comes after those of its members.

#include "debug/structure_table.h"

namespace mendrix {
namespace {

Arguments SubTopolArrays(const MND_small_feature_r_t& feature) {
  Arguments arrays;
  for (int i = 0; i < feature.n_sub_topol_arrays; ++i) {
    arrays.push_back(PartArray("TOPOL", "sub_topol_array",
                               CallerArray(feature.n_sub_topols[i], feature.sub_topol_array[i]),
                               UnclassedTopolReference, Embed::kNo));
  }
  return arrays;
}

}  // namespace

// clang-format off

// Fidelity and inspection.

STRUCTURE_TABLE(MND_TOPOL_fidelity_info_t, "MND_TOPOL_fidelity_info_t", "fidelity_info",
    VALUE(application_entity_id), VALUE(n_test_points),
    StructureArray("VECTOR", "test_points", value.n_test_points, value.test_points, "test_point"),
    NUMBERS(double, test_parameters, value.n_test_points))

STRUCTURE_TABLE(MND_BODY_check_fidelity_r_t, "MND_BODY_check_fidelity_r_t", "infidelities",
    TOKEN(MND_BODY_infidelity_type_t, type), VALUE(vormel_tag), VALUE(application_entity_id),
    MEMBER(vormel_position), MEMBER(application_position))

STRUCTURE_TABLE(MND_inspect_fault_entity_t, "MND_inspect_fault_entity_t", "entity",
    PartArgument("ENTITY", "entity", EntityReference(value.entity, Embed::kNo)),
    MEMBER(position), MEMBER(param_box), VALUE(scale))

STRUCTURE_TABLE(MND_inspect_fault_t, "MND_inspect_fault_t", "faults",
    TOKEN(MND_inspect_state_t, state), MEMBER(entity1), MEMBER(entity2), MEMBER(entity3))

// Sewing, healing and optimisation.

STRUCTURE_TABLE(MND_BODY_fault_r_t, "MND_BODY_fault_r_t", "fault",
    TOKEN(MND_BODY_fault_type_t, type), PARTS("MX_ENTITY_t", entities, EntityReference, kNo),
    MEMBER(location), VALUE(value))

STRUCTURE_TABLE(MND_BODY_fault_list_r_t, "MND_BODY_fault_list_r_t", "faults_list",
    VALUE(n_faults), STRUCTURES(MND_BODY_fault_r_t, faults, value.n_faults))

STRUCTURE_TABLE(MND_BODY_heal_edges_r_t, "MND_BODY_heal_edges_r_t", "Info",
    PARTS("EDGE", healed_edges, EdgeReference, kNo))

STRUCTURE_TABLE(MND_TOPOL_optimise_r_t, "MND_TOPOL_optimise_r_t", "Info",
    NUMBERS(MND_optimise_status_t, optimisation_statuses, value.n_optimised_entities),
    PARTS("ENTITY", optimised_entities, UnclassedEdgeReference, kNo),
    NUMBERS(MX_CLASS_t, entity_classes, value.n_optimised_entities))

// Small entities.

STRUCTURE_TABLE(MND_BODY_edge_chain_r_t, "MND_BODY_edge_chain_r_t", "returned_edge_chain",
    PARTS("EDGE", edges, EdgeReference, kNo), NUMBERS(double, length, value.n_edges))

STRUCTURE_TABLE(MND_BODY_spikes_r_t, "MND_BODY_spikes_r_t", "returned_spikes",
    PARTS("EDGE", edges, EdgeReference, kNo), VALUE(width))

STRUCTURE_TABLE(MND_BODY_gashes_r_t, "MND_BODY_gashes_r_t", "returned_gashes",
    PARTS("EDGE", tip_edges, EdgeReference, kNo),
    PARTS("EDGE", edges_on_inward_side, EdgeReference, kNo),
    PARTS("EDGE", edges_on_outward_side, EdgeReference, kNo),
    PARTS("EDGE", tail_edges, EdgeReference, kNo), VALUE(width))

STRUCTURE_TABLE(MND_small_entity_topols_r_t, "MND_small_entity_topols_r_t", "small_entity_topols",
    PARTS("TOPOL", topols, TopolReference, kNo))

STRUCTURE_TABLE(MND_BODY_remove_small_entity_r_t, "MND_BODY_remove_small_entity_r_t", "status",
    VALUE(n_small_entities),
    NUMBERS(MND_small_entity_type_t, entity_type, value.n_small_entities),
    STRUCTURES(MND_small_entity_topols_r_t, small_entity_topols, value.n_small_entities),
    NUMBERS(double, size, value.n_small_entities),
    NUMBERS(MND_small_entity_status_t, status, value.n_small_entities))

STRUCTURE_TABLE(MND_small_feature_r_t, "MND_small_feature_r_t", "small_feature",
    TOKEN(MND_small_entity_type_t, feature_type),
    PartArgument("MX_TOPOL_t", "topol", UnclassedTopolReference(value.topol, Embed::kNo)),
    VALUE(scale), VALUE(tolerance), SubTopolArrays(value))

// Readers of the report know this one by the type and the count name of a fault list.
STRUCTURE_TABLE(MND_TOPOL_find_small_ents_r_t, "MND_BODY_fault_list_r_t", "results",
    ValueArgument("n_faults", value.n_small_features),
    STRUCTURES(MND_small_feature_r_t, small_features, value.n_small_features),
    NumberArray("int[]", "feature_cluster", value.n_small_features, value.feature_cluster,
                ArgumentForm::kScalars))

// clang-format on

}  // namespace mendrix
