/*
 * Turns a caller's removal options of any known layout into one record of the newest layout, and
 * judges the numbers in it. The copy starts from the defaults and then takes the fields that the
 * given layout has. The refusal and the raising of the gash width bound work on such a filled
 * record and do not call each other. Only the counts of the arrays are judged here, not their
 * contents.
 */
#include "core/smallent/operations/small_entity_options.h"

#include <cmath>

#include "api/option_values.h"
#include "api/options_layout.h"

namespace mendrix {
namespace {

using RemoveOptions = MND_BODY_remove_small_entity_o_t;

constexpr double kLeastGashWidth = 1e-8;

}  // namespace

// The `.from` of an entry is the first layout that has the field. A record of layout 4, for
// example, gives heal_wound and the gash fields, while fitting_tolerance and thread_safety_policy
// stay at their defaults.
bool CopyRemoveSmallEntityOptions(const RemoveOptions* given, RemoveOptions& copy) {
  copy = RemoveOptions MND_BODY_remove_small_entity_o_defaults;
  // The first layout has no behaviour version: its flag of spikes follows the layout.
  return ReadOptions(given, copy,
                     {{&RemoveOptions::mnd_version, {.from = 2}},
                      &RemoveOptions::remove_spikes,
                      &RemoveOptions::spike_tolerance,
                      &RemoveOptions::n_spikes,
                      &RemoveOptions::spikes,
                      &RemoveOptions::remove_small_edges,
                      &RemoveOptions::min_length,
                      &RemoveOptions::n_edge_chains,
                      &RemoveOptions::edge_chains,
                      &RemoveOptions::remove_small_faces,
                      &RemoveOptions::face_size,
                      &RemoveOptions::n_small_faces,
                      &RemoveOptions::small_faces,
                      &RemoveOptions::remove_sliver_faces,
                      &RemoveOptions::sliver_tolerance,
                      &RemoveOptions::n_sliver_faces,
                      &RemoveOptions::sliver_faces,
                      &RemoveOptions::remove_edge_pinches,
                      &RemoveOptions::edge_pinch_tolerance,
                      {&RemoveOptions::remove_gashes, {.from = 3}},
                      {&RemoveOptions::gash_width_bound, {.from = 3}},
                      {&RemoveOptions::gash_aspect_bound, {.from = 3}},
                      {&RemoveOptions::n_gashes, {.from = 3}},
                      {&RemoveOptions::gashes, {.from = 3}},
                      {&RemoveOptions::heal_wound, {.from = 4}},
                      {&RemoveOptions::fitting_tolerance, {.from = 5}},
                      {&RemoveOptions::thread_safety_policy, {.from = 6}}});
}

// Compares the magnitude: 0 and -1e-9 both become 1e-8, while -0.5 stays. A NaN fails the
// comparison and passes through unchanged.
void RaiseGashWidthBound(double& bound) {
  if (std::abs(bound) < kLeastGashWidth) bound = kLeastGashWidth;
}

// Reads fields of every layout, so it needs a record filled by CopyRemoveSmallEntityOptions, not
// the caller's own.
int RemoveSmallEntityRefusal(const RemoveOptions& options) {
  // Each tolerance is used as given, a negative one included; heal_wound heals only for its one
  // token.
  return OptionValues()
      .Logical(options.remove_spikes)
      .Finite(options.spike_tolerance)
      .Count(options.n_spikes)
      .Logical(options.remove_small_edges)
      .Finite(options.min_length)
      .Count(options.n_edge_chains)
      .Logical(options.remove_small_faces)
      .Finite(options.face_size)
      .Count(options.n_small_faces)
      .Logical(options.remove_sliver_faces)
      .Finite(options.sliver_tolerance)
      .Count(options.n_sliver_faces)
      .Logical(options.remove_edge_pinches)
      .Finite(options.edge_pinch_tolerance)
      .Logical(options.remove_gashes)
      .Finite(options.gash_width_bound)
      .Finite(options.gash_aspect_bound)
      .Count(options.n_gashes)
      .Finite(options.fitting_tolerance)
      .Refusal();
}

}  // namespace mendrix
