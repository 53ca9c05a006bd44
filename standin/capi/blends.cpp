// Identifying blends and their supports.
#include <vormel/blends.h>

#include "capi/call.h"
#include "capi/values.h"
#include "modelling/blends/recognition.h"
#include "topology/distinct.h"

using namespace standin;

namespace {

using FaceLists = std::vector<std::vector<Face>>;

MX_BLEND_CONVEXITY_t ConvexityOf(const Blend& blend) {
  return blend.convex ? MX_BLEND_CONVEXITY_convex : MX_BLEND_CONVEXITY_concave;
}

// The faces from which chains start.
Distinct<Face> Seeds(BlendFinder& finder, const std::vector<Face>& given,
                     MX_BLEND_REQUEST_t request) {
  // Distinct keeps a face from being a seed twice, for example when a blend meets a given face
  // along several fins.
  Distinct<Face> seeds;
  switch (request) {
    case MX_BLEND_REQUEST_which:
    case MX_BLEND_REQUEST_chains_within:
    // For these requests the given faces are the seeds, whether or not they are blends. Chains
    // drops those that are not.
    case MX_BLEND_REQUEST_chains_through: seeds.AddAll(given); break;
    case MX_BLEND_REQUEST_resting_on:
      for (Face face : given) {
        for (Fin fin : face.Fins()) {
          // Here the given faces are the supports, so the blends are looked for across their fins.
          // A fin may have no mate, and then there is no neighbour to ask.
          const Blend* const blend = fin.Mate() ? finder.Find(fin.Mate().Face()) : nullptr;
          // Being a neighbour is not enough: the blend must also rest on this face.
          if (blend && blend->RestsOn(face)) seeds.Add(blend->face);
        }
      }
      break;
    default: Refuse(MX_ERROR_bad_token);
  }
  return seeds;
}

// Groups blend faces into chains by following continuations from each seed. Suppose A continues to
// B and B to C, with seeds A and C. With beyondSeeds the result is one chain A, B, C; without it B
// is left out and A and C form a chain each.
FaceLists Chains(BlendFinder& finder, const Distinct<Face>& seeds, bool beyondSeeds) {
  FaceLists chains;
  // Shared by all chains, so a face ends up in at most one of them.
  Distinct<Face> taken;
  for (Face seed : seeds.Items()) {
    // Skips seeds that are not blends and seeds that an earlier chain has already reached.
    if (!finder.Find(seed) || !taken.Add(seed)) continue;
    std::vector<Face>& chain = chains.emplace_back(1, seed);
    // The chain grows while it is walked, so it is indexed: push_back may move the elements, which
    // would invalidate iterators.
    for (std::size_t i = 0; i < chain.size(); ++i) {
      for (Face next : finder.Continuations(*finder.Find(chain[i]))) {
        if ((beyondSeeds || seeds.Contains(next)) && taken.Add(next)) chain.push_back(next);
      }
    }
  }
  return chains;
}

// Every list gets a kernel array of its own, and the records that point to them form one more
// array. ReleaseLists undoes both levels.
void HandOutLists(const FaceLists& lists, int& count, MX_FACE_list_t*& array) {
  std::vector<MX_FACE_list_t> records;
  for (const std::vector<Face>& faces : lists)
    records.push_back({KernelCopy<MX_FACE_t>(faces), static_cast<int>(faces.size())});
  HandOut(records, &count, &array);
}

void ReleaseLists(int& count, MX_FACE_list_t*& array) {
  // The inner arrays must go first, since their pointers are held in the outer one. The count is
  // cleared last because this loop needs it.
  for (int i = 0; array && i < count; ++i) Release(array[i].faces);
  Release(array);
  count = 0;
}

}  // namespace

MX_ERROR_t MX_FACE_identify_blends(int n_faces, const MX_FACE_t* faces, MX_BLEND_REQUEST_t request,
                                   const MX_FACE_identify_blends_o_t* options,
                                   MX_FACE_identify_blends_r_t* result) {
  return Call(__func__, [&] {
    // Cleared before anything can fail, so that a refused call and any array that was not wanted
    // leave empty entries behind.
    Out(result) = {};
    const MX_FACE_identify_blends_o_t& how = In(options);
    BlendFinder finder(InTolerance(how.tolerance));
    const std::vector<Face> given = HandlesOf<Face>(InTags(n_faces, faces, MX_CLASS_face));
    FaceLists chains =
        Chains(finder, Seeds(finder, given, request), request == MX_BLEND_REQUEST_chains_through);
    std::erase_if(chains, [&](const std::vector<Face>& chain) {
      // The first face speaks for the whole chain. It is there in every chain, because a chain
      // starts with its seed. An unset convexity keeps all chains.
      return how.convexity != MX_BLEND_CONVEXITY_unset &&
             how.convexity != ConvexityOf(*finder.Find(chain[0]));
    });

    // Filled after the filter, with one entry per chain, so that radii and convexities line up
    // with the chains handed out.
    std::vector<double> radii;
    std::vector<MX_BLEND_CONVEXITY_t> convexities;
    for (const std::vector<Face>& chain : chains) {
      radii.push_back(finder.Find(chain[0])->radius);
      convexities.push_back(ConvexityOf(*finder.Find(chain[0])));
    }
    HandOutLists(chains, result->n_chains, result->chains);
    if (how.want_radii) HandOut(radii, &result->radii);
    if (how.want_convexities) HandOut(convexities, &result->convexities);
  });
}

MX_ERROR_t MX_FACE_identify_blends_r_f(MX_FACE_identify_blends_r_t* result) {
  return Call(__func__, [&] {
    Release(Out(result).radii, Out(result).convexities);
    ReleaseLists(result->n_chains, result->chains);
  });
}

MX_ERROR_t MX_FACE_find_blend_unders(MX_FACE_t face, const MX_FACE_find_blend_unders_o_t* options,
                                     MX_FACE_find_blend_unders_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    BlendFinder finder(InTolerance(In(options).tolerance));
    // A face that is not a blend is no error: the result stays cleared, with no groups. A blend
    // gives two groups, one for each of its sides, and either list is handed out as it is.
    if (const Blend* const blend = finder.Find(Face(face)))
      HandOutLists({blend->unders[0], blend->unders[1]}, result->n_groups, result->groups);
  });
}

MX_ERROR_t MX_FACE_find_blend_unders_r_f(MX_FACE_find_blend_unders_r_t* result) {
  return Call(__func__, [&] { ReleaseLists(Out(result).n_groups, Out(result).groups); });
}
