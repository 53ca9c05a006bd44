// MND_GEOM_simplify: one free surface or curve replaced by a simpler geometry of the same shape,
// which is the caller's. The given geometry is left as it was.
//
// Inside the library the operation is built as a library call:
//
//   VHL_GeomSimplify simplify(Caller::kLibrary);
//   if (simplify.CheckOptions(curve, &options) == 0 && simplify.Execute() == 0)
//     simplify.Output(simplified, sense);
#pragma once

#include <memory>

#include <mendrix/simplify.h>

#include "api/operation.h"

namespace mendrix {

class VHL_GeomSimplifier;

class VHL_GeomSimplify final : public VHL_API {
 public:
  explicit VHL_GeomSimplify(Caller caller) : VHL_API(caller, {.undoesFailedWork = true}) {}

  int CheckOptions(MX_GEOM_t geom, const MND_GEOM_simplify_o_t* options);
  // The simplified geometry, 0 when none was found, and whether it runs with the given one.
  void Output(MX_GEOM_t& simplified, MX_LOGICAL_t& sense) const;

  MX_ENTITY_t GetTargetEntity() const override { return geom_; }

 private:
  void RefuseArguments(MX_GEOM_t geom) const;
  int Run() override;
  void SimplifySurf(VHL_GeomSimplifier& simplifier);
  void SimplifyCurve(VHL_GeomSimplifier& simplifier);

  std::unique_ptr<MND_GEOM_simplify_o_t> options_;
  MX_GEOM_t geom_ = MX_ENTITY_null;
  MX_GEOM_t simplifiedGeom_ = MX_ENTITY_null;
  bool sense_ = true;
  int version_ = 0;
};

}  // namespace mendrix
