// Merging the blend chains that the kernel finds at a loose and at a tight tolerance into groups
// of one radius and one kind each.
#pragma once

#include <vector>

namespace mendrix {

// Chains of blend faces as the kernel lists them: each with a radius and a kind.
struct BlendChainList {
  std::vector<std::vector<int>> chains;
  std::vector<double> radii;
  std::vector<int> kinds;
};

// From 15.1: the connected parts of the tight chains and the loose chains that share a face with
// them; a group's kind is that of its first face of a particular kind, and from 32.0 its mean
// radius moves to a face radius near it. `merged` is replaced. True.
bool MergeBlendChains(int version, const BlendChainList& tight, const BlendChainList& loose,
                      BlendChainList& merged);
// From 15.0: every loose chain takes part, but a lone small face outside the tight chains; a
// group takes the kind of its last face and the mean radius.
bool MergeBlendChainsV2(int version, const BlendChainList& tight, const BlendChainList& loose,
                        BlendChainList& merged, double looseTolerance);
// The oldest: the loose chains as they are, with the tight radii where the faces have them.
bool MergeBlendChainsV1(const BlendChainList& tight, const BlendChainList& loose,
                        BlendChainList& merged);

}  // namespace mendrix
