// The journal form of the options structures. A table comes after those that it nests.

#include "debug/structure_table.h"

namespace mendrix {

// clang-format off

// Options that appear only inside other options.

OPTIONS_TABLE(MND_BODY_facet_quality_o_t,
    VALUE(degen_tolerance), TOKEN(MND_MESH_fix_self_int_t, mesh_fix_self_ints),
    VALUE(slit_tolerance), TOKEN(MND_MESH_fix_foldover_t, mesh_fix_foldovers),
    VALUE(max_foldover_angle), VALUE(height_tolerance))

OPTIONS_TABLE(MND_GEOM_convert_to_bspline_o_t,
    VALUE(tolerance), VALUE(blend_surf_to_bsurf), VALUE(offset_surf_to_bsurf),
    VALUE(foreign_surf_to_bsurf), VALUE(swept_and_spun_surf_to_bsurf), VALUE(surfs_to_bsurfs),
    VALUE(foreign_curves_to_bcurves), VALUE(intersection_curves_to_bcurves),
    VALUE(curves_to_bcurves), VALUE(nominal_geom), VALUE(degenerate_tori_to_bsurf))

OPTIONS_TABLE(MND_GEOM_convert_to_facet_o_t,
    TOKEN(MND_GEOM_make_facet_t, make_facet), VALUE(distance_tolerance),
    VALUE(have_angular_tolerance), VALUE(angular_tolerance), VALUE(have_max_chord_length),
    VALUE(max_chord_length), VALUE(have_max_facet_width), VALUE(max_facet_width),
    VALUE(store_normals))

OPTIONS_TABLE(MND_GEOM_ensure_continuity_o_t,
    VALUE(tolerance), VALUE(angular_tolerance), TOKEN(MND_GEOM_continuity_level_t, level),
    VALUE(nominal_geom), VALUE(trim), VALUE(smooth_piecewise), VALUE(split_last))

OPTIONS_TABLE(MND_GEOM_rep_constraints_o_t,
    VALUE(constraint_tolerance), VALUE(impose_clamping), VALUE(fully_explicit),
    VALUE(degree_bounded), NUMBERS(int, degree_bounds, 2), VALUE(weights_bounded),
    NUMBERS(double, weights_bounds, 2))

OPTIONS_TABLE(MND_LOOP_2d_constraints_o_t,
    TOKEN(MND_LOOP_2d_continuity_t, continuity), TOKEN(MND_LOOP_2d_confinement_t, confinement),
    VALUE(gap_limit_in_2_space))

OPTIONS_TABLE(MND_SPCURVE_simplify_o_t,
    VALUE(make_const_uv), VALUE(merge_segments))

// Options of the exported functions.

OPTIONS_TABLE(MND_BODY_simplify_geom_o_t,
    VALUE(mnd_version), VALUE(simplify_bsurfs), VALUE(simplify_swept_spun_surfs),
    VALUE(simplify_bcurves), VALUE(simplify_rational_bgeometry), VALUE(simplify_bgeometry),
    NESTED(MND_SPCURVE_simplify_o_t, spcurve_simplification), VALUE(tolerance),
    VALUE(use_repair_tolerance), VALUE(repair_tolerance),
    TOKEN(MND_BODY_simplify_to_blends_t, simplify_to_blends),
    TOKEN(MND_SURF_normal_constraint_t, normal_constraint), VALUE(normal_tolerance),
    TOKEN(MX_PMARK_t, shared_pmark), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_check_fidelity_o_t,
    VALUE(mnd_version), VALUE(tolerance), TOKEN(MX_CLASS_t, topology_class),
    TOKEN(MND_BODY_find_infidelity_t, find_infidelity), VALUE(ignore_missing_info),
    VALUE(check_geometrically_only), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_clean_o_t,
    VALUE(mnd_version), VALUE(remove_small_edges), VALUE(min_length), VALUE(tolerance),
    VALUE(use_repair_tolerance), VALUE(repair_tolerance), VALUE(remove_self_intersections),
    TOKEN(MND_BODY_clean_self_int_t, self_int_repair), VALUE(remove_discontinuity),
    VALUE(suppress_surf_modification), VALUE(preserve_nominal_geom), VALUE(angular_tolerance),
    VALUE(clean_fa_fa_error), VALUE(simplify),
    NESTED(MND_BODY_simplify_geom_o_t, simplify_geometry_options),
    NESTED(MND_BODY_facet_quality_o_t, facet_quality_options),
    TOKEN(MND_BODY_clean_to_blends_t, clean_to_blends),
    TOKEN(MND_BODY_clean_nmnl_geom_t, clean_nmnl_geom), TOKEN(MND_ENTITY_copy_input_t, clean_copy),
    TOKEN(MND_clean_tracking_t, tracking_type), TOKEN(MND_clean_report_t, clean_report),
    TOKEN(MX_PMARK_t, shared_pmark), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_clean_sheet_o_t,
    VALUE(mnd_version), VALUE(remove_small_edges), VALUE(min_length),
    VALUE(remove_self_intersections), TOKEN(MND_BODY_clean_self_int_t, self_int_repair),
    VALUE(remove_spikes), VALUE(spike_tolerance), VALUE(tolerance), VALUE(use_repair_tolerance),
    VALUE(repair_tolerance), VALUE(remove_discontinuity), VALUE(suppress_surf_modification),
    VALUE(preserve_nominal_geom), VALUE(angular_tolerance), VALUE(simplify),
    TOKEN(MND_thread_safety_t, thread_safety_policy),
    NESTED(MND_BODY_simplify_geom_o_t, simplify_geometry_options),
    NESTED(MND_BODY_facet_quality_o_t, facet_quality_options),
    TOKEN(MND_BODY_clean_to_blends_t, clean_to_blends),
    TOKEN(MND_BODY_clean_nmnl_geom_t, clean_nmnl_geom), TOKEN(MND_ENTITY_copy_input_t, clean_copy),
    TOKEN(MND_clean_tracking_t, tracking_type), TOKEN(MND_clean_report_t, clean_report),
    TOKEN(MX_PMARK_t, shared_pmark))

OPTIONS_TABLE(MND_BODY_find_gashes_o_t,
    VALUE(mnd_version), VALUE(gash_width_bound), VALUE(gash_aspect_bound),
    PARTS("EDGE", seed_edges, EdgeReference, kYes),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_find_sliver_faces_o_t,
    VALUE(mnd_version), VALUE(tolerance), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_find_small_edges_o_t,
    VALUE(mnd_version), VALUE(tolerance), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_find_small_faces_o_t,
    VALUE(mnd_version), VALUE(face_size), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_find_spikes_o_t,
    VALUE(mnd_version), VALUE(tolerance), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_heal_and_sew_o_t,
    VALUE(mnd_version), VALUE(angular_tolerance), VALUE(replace_missing_geometry),
    TOKEN(MND_ENTITY_copy_input_t, heal_and_sew_copies), TOKEN(MX_PMARK_t, shared_pmark),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_heal_edges_o_t,
    VALUE(mnd_version), VALUE(tolerance), VALUE(merge_edges), TOKEN(MX_PMARK_t, shared_pmark),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_inspect_o_t,
    VALUE(mnd_version), VALUE(max_faults), TOKEN(MND_BODY_check_fa_fa_t, check_fa_fa),
    TOKEN(MND_BODY_check_part_geom_t, check_part_geometry),
    TOKEN(MND_BODY_check_nom_geom_t, check_nominal_geometry),
    TOKEN(MND_BODY_check_model_t, check_model), PARTS("EDGE", edges, EdgeReference, kYes),
    PARTS("FACE", faces, FaceReference, kYes), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_BODY_output_preprocess_o_t,
    VALUE(mnd_version), VALUE(remove_small_edges), VALUE(min_length), VALUE(split_ring_edges),
    TOKEN(MND_periodic_split_type_t, split_ring_edge_method), VALUE(split_singular_edges),
    VALUE(singular_tolerance), VALUE(split_periodic_faces),
    TOKEN(MND_periodic_split_type_t, split_periodic_face_method),
    NESTED(MND_BODY_simplify_geom_o_t, simplify_spline_geometry),
    NESTED(MND_GEOM_convert_to_bspline_o_t, spline_conversion),
    NESTED(MND_GEOM_ensure_continuity_o_t, ensure_continuity),
    NESTED(MND_GEOM_rep_constraints_o_t, representation_constraints),
    NESTED(MND_LOOP_2d_constraints_o_t, constraints_in_2d), VALUE(ensure_pspace_loops),
    VALUE(pspace_curve_tolerance), VALUE(use_fallback_tolerance), VALUE(fallback_tolerance),
    TOKEN(MND_LOOP_trim_geom_t, trim_fin_geom), TOKEN(MND_seam_conceal_t, conceal_face_seam),
    TOKEN(MX_PMARK_t, shared_pmark), TOKEN(MND_FACE_trim_loop_t, force_trim_loop),
    TOKEN(MND_EDGE_ensure_3d_curve_t, ensure_3d_curve),
    NESTED(MND_GEOM_convert_to_facet_o_t, facet_conversion),
    TOKEN(MND_thread_safety_t, thread_safety_policy), TOKEN(MND_preproc_tracking_t, tracking_type),
    TOKEN(MND_FRAME_imprint_t, imprint_frames))

OPTIONS_TABLE(MND_BODY_remove_small_entity_o_t,
    VALUE(mnd_version), VALUE(remove_spikes), VALUE(spike_tolerance), VALUE(n_spikes),
    STRUCTURES(MND_BODY_spikes_r_t, spikes, value.n_spikes), VALUE(remove_small_edges),
    VALUE(min_length), VALUE(n_edge_chains),
    STRUCTURES(MND_BODY_edge_chain_r_t, edge_chains, value.n_edge_chains),
    VALUE(remove_small_faces), VALUE(face_size), PARTS("FACE", small_faces, FaceReference, kYes),
    VALUE(remove_sliver_faces), VALUE(sliver_tolerance),
    PARTS("FACE", sliver_faces, FaceReference, kYes), VALUE(remove_edge_pinches),
    VALUE(edge_pinch_tolerance), VALUE(remove_gashes), VALUE(gash_width_bound),
    VALUE(gash_aspect_bound), VALUE(n_gashes),
    STRUCTURES(MND_BODY_gashes_r_t, gashes, value.n_gashes),
    TOKEN(MND_EDGE_heal_wound_t, heal_wound), VALUE(fitting_tolerance),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_DEBUG_try_error_handler_o_t,
    VALUE(mnd_version), TOKEN(MND_error_target_t, error_target), TOKEN(MX_PMARK_t, shared_pmark),
    TOKEN(MND_thread_safety_t, thread_safety_policy), VALUE(use_protected),
    TOKEN(MX_DEBUG_try_smp_t, smp), VALUE(call_from_one), VALUE(use_locks))

OPTIONS_TABLE(MND_GEOM_heal_o_t,
    VALUE(mnd_version), VALUE(tolerance), VALUE(remove_self_intersections),
    VALUE(remove_discontinuity), VALUE(angular_tolerance),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_GEOM_simplify_o_t,
    VALUE(mnd_version), NESTED(MND_SPCURVE_simplify_o_t, spcurve_simplification), VALUE(tolerance),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_SURF_heal_trim_data_o_t,
    VALUE(mnd_version), VALUE(remove_small_spcurves), VALUE(min_length), VALUE(close_gaps),
    VALUE(remove_intersections), VALUE(remove_spikes), VALUE(spike_tolerance),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_TOPOL_check_fidelity_o_t,
    VALUE(mnd_version), VALUE(tolerance), TOKEN(MND_BODY_find_infidelity_t, find_infidelity),
    VALUE(ignore_missing_info), VALUE(check_geometrically_only),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_TOPOL_delete_fidelity_o_t,
    VALUE(mnd_version), VALUE(specified_topol_only),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_TOPOL_find_small_ents_o_t,
    VALUE(mnd_version), VALUE(tolerance), TOKEN(MND_find_small_face_t, identify_small_faces),
    TOKEN(MND_find_sliver_face_t, identify_sliver_faces),
    TOKEN(MND_find_small_edge_t, identify_small_edges), TOKEN(MND_find_small_method_t, method),
    TOKEN(MX_PMARK_t, shared_pmark), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_TOPOL_generate_fidelity_info_o_t,
    VALUE(mnd_version), VALUE(quantity_lower_bound), VALUE(quantity_upper_bound),
    VALUE(preferred_density), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_TOPOL_optimise_o_t,
    VALUE(mnd_version), TOKEN(MND_optimise_simplify_t, simplify_faces),
    VALUE(surface_fit_tolerance), TOKEN(MND_optimise_edge_acc_t, improve_edge_accuracy),
    VALUE(edge_tolerance), TOKEN(MND_optimise_merge_t, merge_geoms_topols),
    TOKEN(MND_optimise_blend_t, blend_treatment), TOKEN(MND_avoid_fa_fa_t, avoid_fa_fa),
    TOKEN(MX_PMARK_t, shared_pmark), TOKEN(MND_GEOM_share_t, surface_sharing),
    TOKEN(MND_SURF_reparam_t, reparam_surfaces), TOKEN(MND_mesh_simplify_t, simplify_mesh),
    VALUE(mesh_fit_tolerance), TOKEN(MND_thread_safety_t, thread_safety_policy))

OPTIONS_TABLE(MND_VECTOR_fit_bcurve_o_t,
    VALUE(mnd_version), VALUE(use_line_fit), VALUE(use_interpolation),
    TOKEN(MND_thread_safety_t, thread_safety_policy))

// clang-format on

}  // namespace mendrix
