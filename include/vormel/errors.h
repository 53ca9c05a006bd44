// The codes that kernel functions return, and how grave an error is.
#pragma once

#include <vormel/types.h>

// Calls X(name, value) for each code; the constant is MX_ERROR_<name>.
// clang-format off
#define MX_ERROR_CODES(X)                                                                          \
  X(none, 0)                                                                                       \
  X(bad_argument, 1)                /* a null pointer, negative count or number out of range */    \
  X(wrong_class, 10)                /* a live entity of a class that the call does not take */     \
  X(dead_tag, 22)                   /* the tag names no live entity */                             \
  X(already_in_part, 28)            /* the geometry belongs to a part already */                   \
  X(geometry_in_use, 34)            /* used geometry cannot be changed or deleted */               \
  X(unsuitable_entities, 39)        /* too few entities, or ones that do not go together */        \
  X(knit_failed, 48)                                                                               \
  X(edge_has_no_curve, 61)                                                                         \
  X(not_on_curve, 67)               /* the position is off the curve or edge */                    \
  X(body_fell_apart, 73)            /* a deletion left several bodies */                           \
  X(missing_geometry, 96)           /* no curve, surface or point, or no usable interval */        \
  X(multiply_joined_regions, 103)                                                                  \
  X(parameter_out_of_range, 120)                                                                   \
  X(no_intersection, 157)                                                                          \
  X(too_many_faces_at_edge, 547)                                                                   \
  X(internal_failure, 900)          /* the partition may be half changed: roll back */             \
  X(out_of_memory, 901)                                                                            \
  X(request_refused, 907)           /* also contradictory options; the model is unharmed */        \
  X(bad_position, 911)                                                                             \
  X(unsuitable_entity, 914)         /* the null tag, or an entity that does not qualify */         \
  X(not_on_surface, 915)                                                                           \
  X(bad_sharing, 921)                                                                              \
  X(aborted, 945)                                                                                  \
  X(call_crashed, 947)              /* tidy the thread and roll back */                            \
  X(unrecoverable, 948)             /* the whole running operation is lost */                      \
  X(point_on_vertex, 957)           /* the point lies within a vertex's precision */               \
  X(coincident_points, 977)                                                                        \
  X(bad_knots, 978)                                                                                \
  X(bad_derivative, 979)                                                                           \
  X(incompatible_end_conditions, 982)                                                              \
  X(repeated_knots, 983)                                                                           \
  X(curves_do_not_meet, 984)                                                                       \
  X(bad_end_condition, 987)                                                                        \
  X(too_few_points, 988)                                                                           \
  X(surface_shared, 990)            /* a shared surface cannot be changed in place */              \
  X(fit_rejected, 993)                                                                             \
  X(no_solution, 999)                                                                              \
  X(no_range, 1014)                 /* no distance was found */                                    \
  X(no_unique_answer, 1033)                                                                        \
  X(no_bodies, 1041)                /* the list of bodies is empty */                              \
  X(bad_tolerance, 1043)            /* above all: two vertices' precisions would touch */          \
  X(interval_too_short, 1057)                                                                      \
  X(no_spline_made, 1060)                                                                          \
  X(tolerance_too_large, 1063)      /* short edges nearby would not survive it */                  \
  X(tolerance_not_met, 1064)        /* a looser one may succeed */                                 \
  X(faceting_failed, 1071)                                                                         \
  X(no_single_owner, 1096)          /* the geometry belongs to a compound body */                  \
  X(no_mark, 5006)                  /* no rollback mark could be made */                           \
  X(operation_abandoned, 5016)      /* an internal failure: roll back */                           \
  X(attrib_not_allowed, 5020)       /* the owner may hold no further one of the definition */      \
  X(bad_interval, 5028)             /* reversed or degenerate */                                   \
  X(not_one_curve, 5032)                                                                           \
  X(no_deviation_point, 5046)                                                                      \
  X(no_deviation_record, 5047)      /* the edges nowhere run side by side */                       \
  X(failed, 5050)                   /* no reason is given */                                       \
  X(not_general, 5064)              /* the body is not a general body */                           \
  X(unslit_laminar_edge, 5083)                                                                     \
  X(boolean_failed, 5105)                                                                          \
  X(nothing_found, 5134)                                                                           \
  X(partition_locked, 5156)         /* by another thread */                                        \
  X(short_edges_in_the_way, 5164)   /* they would vanish inside the new precision */               \
  X(bad_token, 5187)                                                                               \
  X(no_distance_obtained, 5196)                                                                    \
  X(change_not_made, 5197)                                                                         \
  X(too_small_to_facet, 5200)                                                                      \
  X(empty_list, 5205)                                                                              \
  X(reparameterisation_failed, 5225) /* the model may be altered: roll back */                     \
  X(mesh_not_supported, 5237)                                                                      \
  X(group_has_attribs, 5254)        /* attributes in the group's closure forbid the change */      \
  X(not_supported, 5900)            /* a valid request that this kernel cannot carry out */        \
  X(no_session, 5901)               /* the kernel has not been started */
// clang-format on

#define MX_ERROR_ENUMERATOR(name, value) MX_ERROR_##name = value,
enum { MX_ERROR_CODES(MX_ERROR_ENUMERATOR) };
#undef MX_ERROR_ENUMERATOR

typedef int MX_SEVERITY_t;
enum {
  MX_SEVERITY_none = 0,
  MX_SEVERITY_mild = 1,     // an ordinary refusal: the model is untouched
  MX_SEVERITY_serious = 2,  // the model may be damaged: roll back
  MX_SEVERITY_fatal = 3     // the session may be damaged
};
