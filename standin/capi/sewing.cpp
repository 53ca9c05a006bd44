// Sewing and knitting.
#include "modelling/sewing/sewing.h"

#include "capi/call.h"
#include "capi/tracks.h"
#include "modelling/sewing/knitting.h"
#include "topology/distinct.h"

using namespace standin;

namespace {

// Turns tags into bodies and insists that each occurs once. For the list A, B, A the second A is
// refused and named in the error, so the sewing code can count on distinct bodies. An empty list
// has its own error.
std::vector<Body> InDistinctBodies(int count, const MX_BODY_t* tags) {
  Require(count != 0, MX_ERROR_no_bodies);
  Distinct<Body> bodies;
  for (Tag body : InTags(count, tags, MX_CLASS_body)) {
    Require(bodies.Add(Body(body)), MX_ERROR_unsuitable_entities, body);
  }
  return bodies.Take();
}

SewingRequest RequestFrom(const MX_BODY_sew_bodies_o_t& options, double tolerance) {
  SewingRequest request{.tolerances = {tolerance},
                        .closesToSolid = options.type == MX_SEW_TYPE_any,
                        .removesDuplicates = options.duplicates == MX_SEW_DUPLICATES_remove};
  // A list in the options replaces the single tolerance altogether. With tolerance 1e-5 and the
  // list {1e-6, 1e-4}, only the two list values are used, and 1e-5 is not even checked. A null
  // list or a zero count keeps the single value.
  if (options.tolerances && options.n_tolerances != 0) {
    const std::span<const double> ladder = InArray(options.n_tolerances, options.tolerances);
    request.tolerances.assign(ladder.begin(), ladder.end());
  }
  // Zero, negative numbers and NaN fail the comparison; infinity passes it and is caught by
  // isfinite.
  const auto isUsable = [](double value) { return value > 0 && std::isfinite(value); };
  Require(std::ranges::all_of(request.tolerances, isUsable), MX_ERROR_bad_tolerance);
  // The steps may not go down, though equal neighbours are allowed: {1e-6, 1e-6, 1e-4} passes and
  // {1e-4, 1e-6} is refused.
  Require(std::ranges::is_sorted(request.tolerances), MX_ERROR_bad_tolerance);
  return request;
}

// Pairs the two arrays by index, both read with the same count. The edge from the first array is
// the one kept and its partner the one absorbed, so swapping the arrays changes which edge
// survives.
std::vector<EdgePair> InPairs(int count, const MX_EDGE_t* edges, const MX_EDGE_t* partners) {
  const std::span<const Tag> kept = InTags(count, edges, MX_CLASS_edge);
  const std::span<const Tag> absorbed = InTags(count, partners, MX_CLASS_edge);
  Require(count > 0, MX_ERROR_empty_list);
  std::vector<EdgePair> pairs;
  for (int i = 0; i < count; ++i) pairs.push_back({Edge(kept[i]), Edge(absorbed[i])});
  return pairs;
}

}  // namespace

MX_ERROR_t MX_BODY_sew_bodies(int n_bodies, const MX_BODY_t* bodies, double tolerance,
                              const MX_BODY_sew_bodies_o_t* options, int* n_sewn, MX_BODY_t** sewn,
                              int* n_unsewn, MX_BODY_t** unsewn, int* n_problems,
                              MX_SEW_problem_group_t** problems) {
  return Call(__func__, [&] {
    // The three counts are required, and this is tested before any body is sewn.
    Require(n_sewn && n_unsewn && n_problems, MX_ERROR_bad_argument);
    const std::vector<Body> sheets = InDistinctBodies(n_bodies, bodies);
    const Sewing sewing = Sew(sheets, RequestFrom(In(options), tolerance));
    // Whether there was a choice to make shows only in the problems that Sew reports, so this test
    // cannot move ahead of it. A non-manifold problem is accepted only if the caller agreed to any
    // choice.
    const bool hadChoice =
        std::ranges::count(sewing.problems, MX_SEW_PROBLEM_non_manifold, &SewingProblem::kind) > 0;
    Require(!hadChoice || options->choice == MX_SEW_CHOICE_any, MX_ERROR_not_supported);

    std::vector<MX_SEW_problem_group_t> groups;
    for (const auto& [kind, edges] : sewing.problems) {
      // The edges are copied only if the caller takes the groups; otherwise nobody would hold the
      // pointer to release the copy.
      groups.push_back({kind, problems ? KernelCopy<MX_ENTITY_t>(edges) : nullptr,
                        static_cast<int>(edges.size())});
    }
    HandOut(sewing.sewn, n_sewn, sewn);
    HandOut(sewing.unsewn, n_unsewn, unsewn);
    HandOut(groups, n_problems, problems);
  });
}

MX_ERROR_t MX_BODY_apply_knit_pattern(MX_BODY_t body, const MX_KNIT_pattern_t* pattern,
                                      const MX_BODY_apply_knit_pattern_o_t* options,
                                      MX_BODY_apply_knit_pattern_r_t* result) {
  return Call(__func__, [&] {
    MX_BODY_apply_knit_pattern_r_t& outcome = Out(result);
    const MX_KNIT_pattern_t& given = In(pattern);
    const std::vector<Edge> unjoined = Knit(Body(Checked(body, MX_CLASS_body)),
                                            InPairs(given.n_pairs, given.edges, given.partners),
                                            In(options).type == MX_SEW_TYPE_any);
    // Edges that could not be joined are a normal outcome here: the call succeeds, says incomplete
    // and hands them out.
    outcome.status = unjoined.empty() ? MX_KNIT_done : MX_KNIT_incomplete;
    HandOut(unjoined, &outcome.n_edges, &outcome.edges);
  });
}

MX_ERROR_t MX_BODY_knit(MX_BODY_t body, int n_pairs, const MX_EDGE_t* edges,
                        const MX_EDGE_t* partners, const MX_BODY_knit_o_t* options,
                        MX_TOPOL_track_r_t* tracking) {
  return Call(__func__, [&] {
    const MX_BODY_knit_o_t& given = In(options);
    const std::vector<EdgePair> pairs = InPairs(n_pairs, edges, partners);
    // Created before the faces between the pairs are removed, so that the tracks can cover the
    // removal as well as the knitting.
    const Tracking watch;
    // Comes before Knit, which then meets the paired edges without the faces that lay between
    // them.
    RemoveFacesBetween(pairs);
    // Stricter than applying a pattern: a single unjoined edge fails the call.
    Require(Knit(Body(Checked(body, MX_CLASS_body)), pairs, false).empty(), MX_ERROR_knit_failed);
    for (const EdgePair& pair : pairs) {
      // The precision is read after knitting, since joining may have changed it. With a tolerance
      // of 1e-5, a kept edge at 3e-5 fails the call and is named in the error; without a given
      // tolerance any precision will do.
      const bool fits = !given.have_tolerance || pair.kept.Precision() <= given.tolerance;
      Require(fits, MX_ERROR_tolerance_not_met, pair.kept);
    }
    HandOut(watch.Tracks(), tracking);
  });
}
