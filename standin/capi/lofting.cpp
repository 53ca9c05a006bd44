// A sheet lofted through wire profiles, and one curve along a chain of edges.
#include <vormel/lofting.h>

#include "capi/smooth_geometry.h"
#include "capi/tracks.h"
#include "geometry/approximate/loft.h"
#include "geometry/coincidence.h"
#include "modelling/edge_chains.h"
#include "modelling/sheets.h"

using namespace standin;

namespace {

bool HaveEqualVertexCounts(std::vector<Body> profiles) {
  std::erase_if(profiles, [](Body profile) { return profile.Type() == MX_BODY_type_minimum; });
  return std::ranges::all_of(profiles, [&](Body profile) {
    return profile.Vertices().size() == profiles.front().Vertices().size();
  });
}

// Guides do not steer the loft, so it must pass through them as it is.
void RequireGuidesMet(const Surface& surface, std::span<const Tag> guides, double tolerance) {
  for (const Tag guide : guides) {
    const BCurvePtr curve = ProfileCurve(Body(guide), {});
    Require(GreatestDistance(*curve, curve->Range(), surface) <= tolerance, MX_ERROR_not_supported,
            guide);
  }
}

MX_LOFT_t MakeLoft(const std::vector<Body>& profiles, const Tag* starts,
                   const MX_BODY_make_lofted_body_o_t& options, Tag& sheet) {
  if (profiles.size() < 2) return MX_LOFT_no_profiles;
  if (!HaveEqualVertexCounts(profiles)) return MX_LOFT_vertex_count_differs;
  std::vector<BCurvePtr> sections;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    sections.push_back(ProfileCurve(profiles[i], Vertex(starts ? starts[i] : 0)));
  }
  if (options.periodicity != MX_PERIODICITY_none) sections.push_back(sections.front());
  const double tolerance = InFitTolerance(options.tolerance);
  const BSurfacePtr surface = Loft(sections, tolerance);
  if (!surface) return MX_LOFT_failed;
  RequireGuidesMet(*surface, InTags(options.n_guides, options.guides, MX_CLASS_body), tolerance);
  sheet = MakeSheetOverBox(CreateSurface(surface), surface->Range());
  return MX_LOFT_done;
}

}  // namespace

MX_ERROR_t MX_BODY_make_lofted_body(int n_profiles, const MX_BODY_t* profiles,
                                    const MX_VERTEX_t* start_vertices,
                                    const MX_BODY_make_lofted_body_o_t* options,
                                    MX_BODY_tracked_loft_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {.status = MX_LOFT_failed};
    const Tracking watch;
    result->status = MakeLoft(HandlesOf<Body>(InTags(n_profiles, profiles, MX_CLASS_body)),
                              start_vertices, In(options), result->body);
    HandOut(watch.Tracks(), &result->tracking);
  });
}

MX_ERROR_t MX_BODY_tracked_loft_r_f(MX_BODY_tracked_loft_r_t* result) {
  return Call(__func__, [&] {
    MX_TOPOL_track_r_t& tracking = Out(result).tracking;
    Release(tracking.track_records, tracking.internal_origs, tracking.internal_classes,
            tracking.internal_prods);
    *result = {};
  });
}

MX_ERROR_t MX_EDGE_make_curve(int n_edges, const MX_EDGE_t* edges, double tolerance,
                              const MX_EDGE_make_curve_o_t* options,
                              MX_ENTITY_track_r_t* tracking) {
  return Call(__func__, [&] {
    const Fin referenceFin(In(options).reference_fin);
    const bool withReference = !referenceFin || referenceFin.IsPositive();
    const auto runsWrongWay = [&](const ChainLink& link) {
      return link.edge == options->reference_edge && link.forward != withReference;
    };
    std::vector<Track> tracks;
    for (EdgeChain& chain : ChainsOf(HandlesOf<Edge>(InTags(n_edges, edges, MX_CLASS_edge)))) {
      if (std::ranges::any_of(chain, runsWrongWay)) Reverse(chain);
      const Tag curve = CreateCurve(SmoothCurveAlong(chain, InFitTolerance(tolerance)));
      Track track{
          TrackKind::kDerived, {}, std::vector<MX_CLASS_t>(chain.size(), MX_CLASS_edge), {curve}};
      for (const ChainLink& link : chain) track.originals.push_back(link.edge);
      tracks.push_back(std::move(track));
    }
    HandOut(tracks, tracking);
  });
}
