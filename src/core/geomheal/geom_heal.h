// MND_GEOM_heal: one curve or surface healed into new geometry, which the caller owns. The given
// geometry is never changed; one that needs no healing comes back as a copy.
//
// Inside the library the operation is built as a library call, without the split at G1
// discontinuities:
//
//   VHL_GeomHeal heal(Caller::kLibrary);
//   MND_GEOM_heal_o_t options = MND_GEOM_heal_o_defaults;
//   if (heal.CheckOptions(curve, &options, false) == 0 && heal.Execute() == 0)
//     heal.GetNewGeoms(healed);
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <mendrix/heal.h>

#include "api/operation.h"

namespace mendrix {

class VHL_GeomHeal final : public VHL_API {
 public:
  explicit VHL_GeomHeal(Caller caller) : VHL_API(caller, {.undoesFailedWork = true}) {}

  // Copies the options over the defaults, journals them and tests the geometry. Refusals of the
  // geometry and of the thread-safety policy are thrown.
  int CheckOptions(MX_GEOM_t geom, const MND_GEOM_heal_o_t* options, bool splitAtDiscontinuities);
  // Hands out the new geometries that check clean, in an array from the kernel's memory (null
  // when there are none). With `deleteFaulty` the others are deleted.
  void Output(int& count, MX_GEOM_t*& geoms, bool deleteFaulty);
  // The new geometries, unchecked.
  void GetNewGeoms(std::vector<MX_GEOM_t>& geoms) const;
  // The code with which the option check refuses the geometry, or 0.
  int CheckGeometry(MX_GEOM_t geom) const;

  MX_ENTITY_t GetTargetEntity() const override { return geom_; }

 private:
  int Run() override;
  // Runs the heal sequence on the wrapper: its failure, or 0 with the healed geometry (0 when the
  // wrapper makes none, or when the geometry needed no healing and its copy is the new geometry).
  template <class Wrapper>
  int HealWrapped(Wrapper& wrapper, MX_GEOM_t& healed);
  int HealBCurve();
  int HealSPCurve();
  int HealBSurf();
  int HealOffset();
  int HealSpun();
  int HealSwept();
  // Adds the B-curve, or its pieces between its G1 discontinuities.
  void AddSplitBCurve(MX_BCURVE_t healed);
  void AddSplitSPCurve(MX_SPCURVE_t healed);
  // Adds the pieces of the B-curve between its G1 discontinuities, each made into a new geometry
  // by `piece`, in place of the healed geometry; or the healed geometry whole when there are none
  // or one piece cannot be made.
  void AddPiecesOf(MX_GEOM_t healed, MX_BCURVE_t bcurve,
                   const std::function<MX_GEOM_t(MX_BCURVE_t)>& piece);
  void AddSplitBSurf(MX_BSURF_t healed);
  // Replaces the new B-surfaces that cross themselves or degenerate by converted or lofted ones.
  void LoftBSurf();
  bool Splits() const;

  MX_GEOM_t geom_ = MX_ENTITY_null;
  std::unique_ptr<MND_GEOM_heal_o_t> options_;
  bool splitAtDiscontinuities_ = false;
  int behaviourVersion_ = 0;
  std::vector<MX_GEOM_t> newGeoms_;
};

}  // namespace mendrix
