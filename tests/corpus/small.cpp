// Whether the find calls of small entities report what is planted into each sound solid, and
// whether MND_BODY_remove_small_entity takes it out again: chains of short edges, sliver strips
// and spikes, one to three of each at places that a seed chooses. Each planting is checked sound
// by the kernel's check, and undone if it is not. A feature counts as found by a call when the call
// reports an entity at its place, and as removed when nothing of it is left there, the body checks
// clean and its volume is that of the solid before planting. A solid counts as damaged when the
// removal fails or leaves the body unsound or changed in volume.
//
// A gash is an opening along laminar edges, which a sound solid does not have: none is planted,
// and whatever the gash find reports is counted as found that was not planted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <mendrix/small_entities.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "corpus/command.h"
#include "corpus/places.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

using namespace support::space;

constexpr unsigned kSeed = 20261229;
constexpr double kTolerance = 1e-4;            // of every find call and of the removal
constexpr double kLeast = 1e-6, kMost = 1e-5;  // lengths of chain pieces, widths of slivers
constexpr double kLongEdge = 1e-3;             // where a feature may be planted
constexpr double kApart = 1e-3;                // between planted features
constexpr double kLargestVolumeChange = 1e-3;
constexpr int kAttempts = 8;  // places tried for each feature

using Kind = Feature;

const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kChain: return "chain";
    case Kind::kSliver: return "sliver";
    case Kind::kSpike: return "spike";
  }
  return "";
}

struct Planted {
  Kind kind;
  Vector place;     // the chain's middle, the strip's centre or the spike's tip
  double area = 0;  // of a strip
  // How near the tip of a spike an edge may pass once the spike is gone: the solid may have an
  // edge of its own within the tolerance of it.
  double reach = kTolerance;
};

bool FarFrom(MX_TOPOL_t topol, const std::vector<Planted>& planted) {
  return std::ranges::all_of(planted, [&](const Planted& feature) {
    return support::DistanceTo(topol, feature.place) > kApart;
  });
}

// The places of each kind away from what is planted, in the body's own order: edges for chains,
// fins otherwise.
std::vector<MX_TOPOL_t> Candidates(MX_BODY_t body, Kind kind, const std::vector<Planted>& planted) {
  return FeaturePlaces(body, kind, kLongEdge,
                       [&](MX_EDGE_t edge) { return FarFrom(edge, planted); });
}

// Plants one feature of the kind at the place, and says where it is.
Planted Plant(Kind kind, MX_TOPOL_t place, std::mt19937& random) {
  std::uniform_real_distribution<double> size(kLeast, kMost);
  switch (kind) {
    case Kind::kChain: {
      std::vector<double> lengths(std::uniform_int_distribution<int>(2, 3)(random));
      for (double& length : lengths) length = size(random);
      const double offset =
          std::uniform_real_distribution<double>(0.2, 0.4)(random) * support::LengthOf(place);
      const std::vector<MX_EDGE_t> pieces = support::AddShortEdges(place, lengths, offset);
      return {kind, 0.5 * (support::PositionAlong(pieces.front(), 0) +
                           support::PositionAlong(pieces.back(), 1))};
    }
    case Kind::kSliver: {
      // The strip's width is the cut along the sides times the sine, which is at least 0.7.
      const double width = std::uniform_real_distribution<double>(kLeast / 0.7, kMost)(random);
      const MX_FACE_t strip = support::AddSliver(place, width);
      return {kind, support::PositionAlong(place), support::Area(strip)};
    }
    case Kind::kSpike: {
      const double width = size(random);
      const double length = std::uniform_real_distribution<double>(0.1, 0.3)(random) *
                            support::LengthOf(support::EdgeOf(place));
      return {kind, support::Position(support::AddSpike(place, width, length))};
    }
  }
  return {kind, {}};
}

// Plants one to three of each kind into `body`, each on a copy that replaces the body only when
// the check finds it sound. Returns the body that holds them.
MX_BODY_t PlantAll(MX_BODY_t body, std::mt19937& random, std::vector<Planted>& planted) {
  for (const Kind kind : {Kind::kChain, Kind::kSliver, Kind::kSpike}) {
    const int wanted = std::uniform_int_distribution<int>(1, 3)(random);
    int done = 0;
    for (int attempt = 0; attempt < kAttempts && done < wanted; ++attempt) {
      const std::size_t count = Candidates(body, kind, planted).size();
      if (count == 0) break;
      const std::size_t index = std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
      MX_BODY_t copy = support::CopyOf(body);
      Planted feature = Plant(kind, Candidates(copy, kind, planted)[index], random);
      if (kind == Kind::kSpike) {
        for (const MX_EDGE_t edge : support::Edges(body)) {
          feature.reach = std::min(feature.reach, 0.5 * support::DistanceTo(edge, feature.place));
        }
      }
      if (support::Faults(copy).empty()) {
        MX_ENTITY_delete(1, &body);
        body = copy;
        planted.push_back(feature);
        ++done;
      } else {
        MX_ENTITY_delete(1, &copy);
      }
    }
  }
  return body;
}

// What one call reported, as places of each kind.
struct Reported {
  std::map<Kind, std::vector<std::vector<MX_TOPOL_t>>> found;
  std::vector<std::string> others;  // kinds that nothing is planted of
  int code = 0;
};

void FindAll(MX_BODY_t body, std::map<std::string, Reported>& calls) {
  {
    MND_BODY_find_small_edges_o_t options = MND_BODY_find_small_edges_o_defaults;
    options.tolerance = kTolerance;
    int n = 0;
    MND_BODY_edge_chain_r_t* chains = nullptr;
    Reported& reported = calls["small edges"];
    reported.code = MND_BODY_find_small_edges(body, &options, &n, &chains);
    for (int i = 0; i < n; ++i) {
      reported.found[Kind::kChain].emplace_back(chains[i].edges,
                                                chains[i].edges + chains[i].n_edges);
      MND_BODY_edge_chain_r_f(&chains[i]);
    }
    MX_MEMORY_free(chains);
  }
  {
    MND_BODY_find_sliver_faces_o_t options = MND_BODY_find_sliver_faces_o_defaults;
    options.tolerance = kTolerance;
    int n = 0;
    MX_FACE_t* faces = nullptr;
    double* widths = nullptr;
    Reported& reported = calls["sliver faces"];
    reported.code = MND_BODY_find_sliver_faces(body, &options, &n, &faces, &widths);
    for (int i = 0; i < n; ++i) reported.found[Kind::kSliver].push_back({faces[i]});
    MX_MEMORY_free(faces);
    MX_MEMORY_free(widths);
  }
  {
    MND_BODY_find_spikes_o_t options = MND_BODY_find_spikes_o_defaults;
    options.tolerance = kTolerance;
    int n = 0;
    MND_BODY_spikes_r_t* spikes = nullptr;
    Reported& reported = calls["spikes"];
    reported.code = MND_BODY_find_spikes(body, &options, &n, &spikes);
    for (int i = 0; i < n; ++i) {
      reported.found[Kind::kSpike].emplace_back(spikes[i].edges,
                                                spikes[i].edges + spikes[i].n_edges);
      MND_BODY_spikes_r_f(&spikes[i]);
    }
    MX_MEMORY_free(spikes);
  }
  {
    MND_BODY_find_gashes_o_t options = MND_BODY_find_gashes_o_defaults;
    options.gash_width_bound = kTolerance;
    int n = 0;
    MND_BODY_gashes_r_t* gashes = nullptr;
    Reported& reported = calls["gashes"];
    reported.code = MND_BODY_find_gashes(body, &options, &n, &gashes);
    for (int i = 0; i < n; ++i) {
      reported.others.push_back("gash");
      MND_BODY_gashes_r_f(&gashes[i]);
    }
    MX_MEMORY_free(gashes);
  }
  {
    MND_BODY_find_small_faces_o_t options = MND_BODY_find_small_faces_o_defaults;
    options.face_size = kTolerance;
    int n = 0;
    MX_FACE_t* faces = nullptr;
    double* sizes = nullptr;
    Reported& reported = calls["small faces"];
    reported.code = MND_BODY_find_small_faces(body, &options, &n, &faces, &sizes);
    for (int i = 0; i < n; ++i) reported.others.push_back("small face");
    MX_MEMORY_free(faces);
    MX_MEMORY_free(sizes);
  }
  {
    MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
    options.tolerance = kTolerance;
    options.identify_small_edges = MND_find_small_edge_yes;
    MND_TOPOL_find_small_ents_r_t results{};
    Reported& reported = calls["small ents"];
    reported.code = MND_TOPOL_find_small_ents(1, &body, &options, &results);
    for (int i = 0; i < results.n_small_features; ++i) {
      const MND_small_feature_r_t& feature = results.small_features[i];
      std::vector<MX_TOPOL_t> topols;
      for (int a = 0; a < feature.n_sub_topol_arrays; ++a) {
        for (int k = 0; k < feature.n_sub_topols[a]; ++k)
          topols.push_back(feature.sub_topol_array[a][k]);
      }
      if (feature.feature_type == MND_small_entity_type_edge_chain) {
        reported.found[Kind::kChain].push_back(topols);
      } else if (feature.feature_type == MND_small_entity_type_sliver_face ||
                 feature.feature_type == MND_small_entity_type_short_narrow_face) {
        reported.found[Kind::kSliver].push_back({feature.topol});
      } else {
        reported.others.push_back("type " + std::to_string(feature.feature_type));
      }
    }
    MND_TOPOL_find_small_ents_r_f(&results);
  }
}

bool At(const std::vector<MX_TOPOL_t>& topols, const Vector& place) {
  return std::ranges::any_of(
      topols, [&](MX_TOPOL_t topol) { return support::DistanceTo(topol, place) <= kTolerance; });
}

// The kinds that each call reports of what is planted.
const std::map<std::string, std::vector<Kind>> kReports = {
    {"small edges", {Kind::kChain}},
    {"sliver faces", {Kind::kSliver}},
    {"spikes", {Kind::kSpike}},
    {"gashes", {}},
    {"small faces", {}},
    {"small ents", {Kind::kChain, Kind::kSliver}},
};

// Whether anything of the feature is left at its place.
bool Gone(MX_BODY_t body, const Planted& feature) {
  switch (feature.kind) {
    case Kind::kChain:
      return std::ranges::none_of(support::Edges(body), [&](MX_EDGE_t edge) {
        return support::LengthOf(edge) < kTolerance &&
               support::DistanceTo(edge, feature.place) <= kTolerance;
      });
    case Kind::kSliver:
      return std::ranges::none_of(support::Faces(body), [&](MX_FACE_t face) {
        return support::DistanceTo(face, feature.place) <= 1e-7 &&
               support::Area(face) <= 2 * feature.area;
      });
    case Kind::kSpike:
      return std::ranges::none_of(support::Edges(body), [&](MX_EDGE_t edge) {
        return support::DistanceTo(edge, feature.place) <= feature.reach;
      });
  }
  return false;
}

// Measured with the seed above. The removal runs with the wound left as it is (heal_wound off, the
// default). Zipping a spike that stands on an edge between two faces on one plane leaves its sides
// as an edge with the same face on both sides; only the clean-up of the zipped edges that
// heal_wound switches on deletes it. Motor-c/1 has two strips that meet at a corner. Closing the
// end of the narrower one moves the corner vertex to the middle of the two vertices it merges, and
// the optimisation of the vertices after the zip shrinks its sphere to what the curve ends need
// (6.8e-6 to 6.4e-6 m): the zipped edge and the inner side of the other strip then meet 6.7e-6 m
// from the vertex, outside it (fault 13804), so the face check after the removal finds a new fault
// and the zip is undone. With heal_wound on, all three go (the tip of one of bottle's spikes lies
// 3.9e-5 m from an edge of the bottle's own, hence `reach`), and a strip of MODERN_Chair_1/1 and
// one of MODERN_Chair_1/4 are kept instead, for the same reason: the clean-up makes the zipped edge
// exact and shrinks the vertex at its end (to 4.0e-6 m on /1), and two exact edges of the
// neighbouring face, which met at the old corner, now meet 4.6e-6 m from the vertex.
constexpr std::string_view kSpikeSides =
    "spike sides left as an edge inside one face, deleted only when the wound is healed";
constexpr std::string_view kTouchingZip =
    "a sliver whose zip leaves a face boundary touching itself, so the removal undoes it";
// At 100 times the size of solid/1 the zip of a strip 5.1e-6 m wide and 18 m long leaves a face
// boundary crossing itself (13804, which the face check after the removal finds): the removal
// undoes the zip and reports the strip kept. At full size and at 1000 times the same
// seed plants other strips, which go. At a thousandth of the size nothing is planted: no straight
// edge of the corpus is then longer than the 1e-3 m that a place needs, and Motor-c/1 and bottle/1
// are listed only from full size on.
constexpr KnownMiss kKnownMisses[] = {
    {"Motor-c/1", kTouchingZip, 1, 1},
    {"bottle/1", kSpikeSides, 1},
    {"solid/1", kTouchingZip, 100, 100},
};

int SmallAll(Solids solids) {
  int planted = 0, found = 0, wanted = 0, removed = 0;
  std::map<std::string, int> unplanted;  // what the calls found that was not planted, by call
  std::vector<std::string> damagedSolids, missed;
  std::printf("%-32s %5s %-8s %8s  %s\n", "solid", "faces", "planted", "remove s", "outcome");
  for (const support::CorpusSolid& solid : solids) {
    std::optional<MX_BODY_t> loaded = TryLoad(solid);
    if (!loaded || !support::Faults(*loaded).empty()) continue;
    const double volume = support::Volume(*loaded);
    const std::size_t faceCount = support::Faces(*loaded).size();
    std::mt19937 random = RandomFor(solid.name, kSeed);
    std::vector<Planted> features;
    const MX_BODY_t body = PlantAll(*loaded, random, features);
    if (features.empty()) continue;
    planted += static_cast<int>(features.size());
    std::string problems;

    std::map<std::string, Reported> calls;
    FindAll(body, calls);
    for (const auto& [call, kinds] : kReports) {
      const Reported& reported = calls[call];
      if (reported.code != 0) problems += " " + call + " error " + std::to_string(reported.code);
      std::vector<bool> matched;
      for (const Planted& feature : features) {
        if (std::ranges::find(kinds, feature.kind) == kinds.end()) continue;
        ++wanted;
        const auto it = reported.found.find(feature.kind);
        const bool hit =
            it != reported.found.end() && std::ranges::any_of(it->second, [&](const auto& topols) {
              return At(topols, feature.place);
            });
        if (hit) {
          ++found;
        } else {
          problems += std::string(" ") + call + " missed a " + NameOf(feature.kind);
        }
      }
      // Reported entities at no planted place of their kind.
      for (const auto& [kind, list] : reported.found) {
        for (const auto& topols : list) {
          const bool plantedThere = std::ranges::any_of(features, [&](const Planted& feature) {
            return feature.kind == kind && At(topols, feature.place);
          });
          if (plantedThere) continue;
          // A chain whose edges only the search made comes back without them, since the search
          // is rolled back, and so lies at no place.
          if (topols.empty()) {
            ++unplanted[call + ": " + NameOf(kind) + " of edges that only the search made"];
            continue;
          }
          // The ends of a strip and the base of a spike are short edges too.
          const bool byAFeature = std::ranges::any_of(features, [&](const Planted& feature) {
            return support::DistanceTo(topols.front(), feature.place) <= kApart;
          });
          ++unplanted[call + ": " + NameOf(kind) + (byAFeature ? " by a planted feature" : "")];
        }
      }
      for (const std::string& other : reported.others) ++unplanted[call + ": " + other];
    }

    MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
    options.spike_tolerance = options.min_length = options.face_size = options.sliver_tolerance =
        options.gash_width_bound = kTolerance;
    options.remove_gashes = MX_LOGICAL_true;
    MX_TOPOL_track_r_t tracking{};
    MND_BODY_remove_small_entity_r_t results{};
    MND_ERROR_t code = MND_ERROR_no_errors;
    const double seconds =
        Timed([&] { code = MND_BODY_remove_small_entity(body, &options, &tracking, &results); });
    MND_BODY_remove_small_entity_r_f(&results);
    MX_TOPOL_track_r_f(&tracking);
    bool sound = code == MND_ERROR_no_errors;
    if (!sound) problems += " removal error " + std::to_string(code);
    const std::vector<MX_FAULT_record_t> faults = support::Faults(body);
    if (!faults.empty()) {
      sound = false;
      problems += " faults";
      for (const MX_FAULT_record_t& fault : faults) problems += " " + std::to_string(fault.token);
    }
    const double change = std::abs(support::Volume(body) - volume) / std::abs(volume);
    if (change > kLargestVolumeChange) {
      sound = false;
      problems += " volume " + std::to_string(change);
    }
    if (!sound) damagedSolids.push_back(solid.name);
    for (const Planted& feature : features) {
      if (sound && Gone(body, feature)) {
        ++removed;
      } else if (sound) {
        problems += std::string(" kept a ") + NameOf(feature.kind);
      }
    }
    if (!problems.empty()) missed.push_back(solid.name);
    MX_BODY_t done = body;
    MX_ENTITY_delete(1, &done);
    std::map<Kind, int> counts;
    for (const Planted& feature : features) ++counts[feature.kind];
    const std::string plantedText = std::to_string(counts[Kind::kChain]) + "/" +
                                    std::to_string(counts[Kind::kSliver]) + "/" +
                                    std::to_string(counts[Kind::kSpike]);
    const std::string outcome = problems.empty() ? "found and removed" : "missed:" + problems;
    std::printf("%-32s %5zu %-8s %8.3f  %s\n", solid.name.c_str(), faceCount, plantedText.c_str(),
                seconds, outcome.c_str());
  }
  std::printf("found that was not planted:\n");
  for (const auto& [what, count] : unplanted) std::printf("  %s: %d\n", what.c_str(), count);
  std::printf("features planted: %d (chains/slivers/spikes per solid above; no gashes)\n", planted);
  std::printf("solids damaged: %zu\n", damagedSolids.size());
  std::printf("features found: %d of %d\n", found, wanted);
  std::printf("features removed: %d of %d\n", removed, planted);
  return Verdict(solids, missed, kKnownMisses);
}

const Command kSmall("small",
                     "plants chains of short edges, slivers and spikes into each solid, finds "
                     "them and runs MND_BODY_remove_small_entity",
                     SmallAll);

}  // namespace
}  // namespace corpus
