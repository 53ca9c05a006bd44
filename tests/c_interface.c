// The public headers and their initialisers must compile as C99, with nothing else included.

#include <mendrix/mendrix.h>

// Defines one constant for each options type, initialised from its defaults macro. At file scope C
// accepts only constant expressions as initialisers, so defaults that needed a call at run time
// would not compile.
#define DEFAULTS(options) const options##_t default_##options = options##_defaults

// Expands to a constant default_MND_BODY_facet_quality_o of type MND_BODY_facet_quality_o_t, set
// to MND_BODY_facet_quality_o_defaults. The name is built from the type, so listing a type twice
// would define the same constant twice.
DEFAULTS(MND_BODY_facet_quality_o);
DEFAULTS(MND_BODY_clean_o);
DEFAULTS(MND_BODY_clean_sheet_o);
DEFAULTS(MND_BODY_heal_and_sew_o);
DEFAULTS(MND_DEBUG_report_start_o);
DEFAULTS(MND_DEBUG_report_stop_o);
DEFAULTS(MND_TOPOL_generate_fidelity_info_o);
DEFAULTS(MND_BODY_check_fidelity_o);
DEFAULTS(MND_TOPOL_check_fidelity_o);
DEFAULTS(MND_TOPOL_delete_fidelity_o);
DEFAULTS(MND_VECTOR_fit_bcurve_o);
DEFAULTS(MND_GEOM_heal_o);
DEFAULTS(MND_SURF_heal_trim_data_o);
DEFAULTS(MND_BODY_heal_edges_o);
DEFAULTS(MND_BODY_inspect_o);
DEFAULTS(MND_TOPOL_optimise_o);
DEFAULTS(MND_GEOM_convert_to_bspline_o);
DEFAULTS(MND_GEOM_ensure_continuity_o);
DEFAULTS(MND_GEOM_rep_constraints_o);
DEFAULTS(MND_LOOP_2d_constraints_o);
DEFAULTS(MND_GEOM_convert_to_facet_o);
DEFAULTS(MND_BODY_output_preprocess_o);
DEFAULTS(MND_SPCURVE_simplify_o);
DEFAULTS(MND_GEOM_simplify_o);
DEFAULTS(MND_BODY_simplify_geom_o);
DEFAULTS(MND_BODY_find_small_edges_o);
DEFAULTS(MND_BODY_find_small_faces_o);
DEFAULTS(MND_BODY_find_sliver_faces_o);
DEFAULTS(MND_BODY_find_spikes_o);
DEFAULTS(MND_BODY_find_gashes_o);
DEFAULTS(MND_BODY_remove_small_entity_o);
DEFAULTS(MND_TOPOL_find_small_ents_o);
