// Having the kernel give the parametric surfaces of faces new parameters, shape unchanged: faces
// tied together by shared geometry go in one call.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class SurfaceReparameteriser {
 public:
  // Which faces qualify: on B-surfaces, on offsets of a qualifying surface, on swept and on spun
  // surfaces whose profile is a B-curve.
  SurfaceReparameteriser(bool bsurfs, bool offsets, bool swept, bool spun)
      : bsurfs_(bsurfs), offsets_(offsets), swept_(swept), spun_(spun) {}

  // Appends the faces whose surfaces were reparameterised, and those of the groups whose call
  // failed and was undone. Gives true.
  bool Run(const std::vector<int>& faces, std::vector<int>& reparameterised,
           std::vector<int>& failed);

  void CollectEligibleFaces(const std::vector<int>& faces);
  void ReparameteriseAll();
  // The eligible faces on the face's (base) surface, its offsets and, from 29.1, the swept or spun
  // surfaces that share its profile.
  void CollectGeometryGroup(MX_FACE_t face, std::vector<int>& group);
  // True when the kernel call succeeded or the group is empty. Only a failure that may have left
  // the model altered is undone, and lists the group as failed.
  bool ReparameteriseGroup(const std::vector<int>& group);
  static bool IsSweptWithBCurve(MX_SURF_t surf);
  static bool IsSpunWithBCurve(MX_SURF_t surf);

 private:
  void AppendEligibleFaces(MX_SURF_t surf, std::vector<int>& group) const;
  void AppendOffsetFaces(MX_SURF_t surf, std::vector<int>& group) const;

  std::set<int> eligibleFaces_;
  std::vector<int> reparameterisedFaces_;
  std::vector<int> failedFaces_;
  bool bsurfs_;
  bool offsets_;
  bool swept_;
  bool spun_;
};

}  // namespace mendrix
