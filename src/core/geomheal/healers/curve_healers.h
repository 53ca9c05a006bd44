// The healers of B-curves, SP-curves and trimmed curves, and the step that puts a healed curve back
// on the edge or fin that uses it.
#pragma once

#include "core/geomheal/framework/self_heal.h"

namespace mendrix {

class Self_Heal_Curve : public Self_Heal_Geom<MXGeomCheck> {
 public:
  // Registers the self-intersection and degeneracy faults that the options ask for.
  explicit Self_Heal_Curve(const SelfHealOptions& options);

  // Puts the result, or the results split along the edge, on the one edge that uses the curve.
  bool PostStep() override;
};

class Self_Heal_BCurve : public Self_Heal_Curve {
 public:
  explicit Self_Heal_BCurve(const SelfHealOptions& options);
  static std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Create(const SelfHealOptions* options);

  // Smooths the corners within the angular tolerance first; true when that and the fix succeeded.
  bool FindFaults(bool attached) override;
};

class Self_Heal_SPCurve : public Self_Heal_Curve {
 public:
  explicit Self_Heal_SPCurve(const SelfHealOptions& options);
  static std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Create(const SelfHealOptions* options);

  bool RepairFault(Self_Heal_Fault* fault) override;
  // Falls back to a repair of the fin's curves when the heal fails.
  bool Heal() override;
  bool PostStep() override;
  // Remakes the curve when the faults cannot be fixed one by one.
  bool FixFaults(bool attached) override;

  // Drops the pieces not longer than the tolerance, or stretches the first when all are short.
  // False when a piece could not be measured.
  bool DropShortPieces();
  // The piece stretched so that it spans the fin's edge again.
  bool ExtendBasis(MX_GEOM_t piece, MX_SPCURVE_t& spcurve);
  // Splits the fin's edge at the ends of the pieces and puts one piece on each part. A failure is
  // rolled back.
  bool AttachPieces(MX_FIN_t fin, int pieceCount);
  bool AttachToEdge(MX_EDGE_t edge, MX_SURF_t surf, MX_SPCURVE_t spcurve);
};

class Self_Heal_Trim_Curve : public Self_Heal_Curve {
 public:
  explicit Self_Heal_Trim_Curve(const SelfHealOptions& options);
  ~Self_Heal_Trim_Curve() override;
  static std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Create(const SelfHealOptions* options);

  // Both are the basis healer's; false while there is none.
  bool RepairFault(Self_Heal_Fault* fault) override;
  bool PostStep() override;
  // Heals the basis curve, whose results become this healer's.
  virtual bool MakeBasisHealer();

  std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> basisHealer;
};

}  // namespace mendrix
