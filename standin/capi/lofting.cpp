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

// The loft bent to run along the guides, which must then lie on it as the sections do.
BSurfacePtr SteeredLoft(const BSurfacePtr& loft, std::span<const double> sectionParams,
                        std::span<const BCurvePtr> sections, std::span<const Tag> guides,
                        double tolerance) {
  if (guides.empty()) return loft;
  std::vector<BCurvePtr> guideCurves;
  for (const Tag guide : guides) guideCurves.push_back(ProfileCurve(Body(guide), {}));
  const BSurfacePtr steered = SteerByGuides(*loft, sectionParams, guideCurves, tolerance);
  if (!steered) return nullptr;
  const auto met = [&](const BCurvePtr& curve) {
    return GreatestDistance(*curve, curve->Range(), *steered) <= tolerance;
  };
  for (std::size_t i = 0; i < guideCurves.size(); ++i) {
    Require(met(guideCurves[i]), MX_ERROR_not_supported, guides[i]);
  }
  if (!std::ranges::all_of(sections, met)) return nullptr;
  return steered;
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
  std::vector<double> sectionParams;
  const BSurfacePtr loft = Loft(sections, tolerance, &sectionParams);
  if (!loft) return MX_LOFT_failed;
  const BSurfacePtr surface =
      SteeredLoft(loft, sectionParams, sections,
                  InTags(options.n_guides, options.guides, MX_CLASS_body), tolerance);
  if (!surface) return MX_LOFT_failed;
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
