/*
 * Imprints the parameter lines at the bounds of a face's surface and, where the surface is
 * periodic in one direction, sorts the resulting faces by their loop count. IsoBoundary makes the
 * lines and remembers the first face reported by each imprint on such a surface. The original face
 * and those pieces are then the candidates: the one with two loops is kept and deletion is tried
 * on the rest.
 */
#include "core/healutil/faces/iso_bounded_face.h"

#include <array>
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "kernel/face/deletion.h"
#include "kernel/face/imprint.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/isoparams.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Below this release the outcome of the deletions is ignored and the split answers true.
bool CountsDeletedEnds(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }

// A band between two closed lines has a loop at each of them, while an end piece has only the one
// where it was cut off.
constexpr int kBandLoops = 2;

class IsoBoundary {
 public:
  IsoBoundary(MX_FACE_t face, MX_SURF_t surf, const MX_UVBOX_t& box, bool periodicInOne)
      : face_(face), surf_(surf), box_(box), periodicInOne_(periodicInOne) {}

  // Imprints both bounds of the direction; false when the last kernel call for it failed.
  bool ImprintDirection(bool constantU) {
    int last = 0;
    for (const bool high : {false, true}) {
      const double at = constantU ? (high ? box_.umax : box_.umin) : (high ? box_.vmax : box_.vmin);
      const MX_INTERVAL_t across =
          constantU ? MX_INTERVAL_t{box_.vmin, box_.vmax} : MX_INTERVAL_t{box_.umin, box_.umax};
      MX_CURVE_t line = 0;
      last = constantU ? Surf::MakeCurveUIsoparam(surf_, at, line)
                       : Surf::MakeCurveVIsoparam(surf_, at, line);
      if (last != 0 || line == 0) continue;
      // The flag fits only if the U direction is imprinted before V, as the caller does, because
      // the upper V line is then the fourth.
      last = Imprint(line, across, /*lastOfFour=*/!constantU && high);
    }
    return last == 0;
  }

  const std::array<MX_FACE_t, 2>& Pieces() const { return pieces_; }

 private:
  int Imprint(MX_CURVE_t line, const MX_INTERVAL_t& across, bool lastOfFour) {
    if (!periodicInOne_ && !lastOfFour) return Face::ImprintCurve(face_, line, across);
    std::vector<int> edges, faces;
    const int code = Face::ImprintCurveVectors(face_, line, across, edges, faces);
    if (code != MX_ERROR_none || faces.empty()) return code;
    // On a surface periodic in neither direction, the fourth line completes the rectangle, and the
    // first face reported by that imprint is deleted from the sheet at once.
    if (!periodicInOne_) return Face::DeleteFromSheetBody(faces.front(), false);
    // One direction gives two lines, so two slots are enough when the other direction is periodic.
    if (recorded_ < pieces_.size()) pieces_[recorded_++] = faces.front();
    return code;
  }

  MX_FACE_t face_;
  MX_SURF_t surf_;
  MX_UVBOX_t box_;
  bool periodicInOne_;
  std::array<MX_FACE_t, 2> pieces_{};
  std::size_t recorded_ = 0;
};

}  // namespace

bool SplitFaceAlongIsoCurves(MX_FACE_t face, MX_FACE_t& kept, int behaviour) {
  MX_SURF_t surf = 0;
  if (Face::AskSurf(face, surf) != MX_ERROR_none) return false;
  kept = face;
  bool inU = false, inV = false;
  // A failed query is taken as periodic in neither direction, which leads to the four lines and
  // the answer false.
  if (Surf::IsPeriodicUV(surf, inU, inV) != MX_ERROR_none) inU = inV = false;
  // A surface periodic both ways has no end at which to imprint a line.
  if (inU && inV) return false;
  MX_UVBOX_t box{};
  if (Surf::AskUVBox(surf, box) != MX_ERROR_none) return false;

  IsoBoundary boundary(face, surf, box, inU || inV);
  // A direction with almost no extent is skipped, since its two lines would coincide.
  if (!inU && std::abs(box.umax - box.umin) >= kLinearResolution &&
      !boundary.ImprintDirection(/*constantU=*/true))
    return false;
  if (!inV && std::abs(box.vmax - box.vmin) >= kLinearResolution &&
      !boundary.ImprintDirection(/*constantU=*/false))
    return false;
  if (!inU && !inV) return false;

  const std::array<MX_FACE_t, 3> candidates{face, boundary.Pieces()[0], boundary.Pieces()[1]};
  std::array<int, 3> loopCounts{};
  // Counts after a failed query stay 0, so those candidates cannot be taken for the band.
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (Face::CountLoops(candidates[i], loopCounts[i]) != MX_ERROR_none) break;
  int deleted = 0;
  int last = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (loopCounts[i] == kBandLoops) {
      kept = candidates[i];
      continue;
    }
    last = Face::DeleteFromSheetBody(candidates[i], false);
    if (last == 0) ++deleted;
  }
  if (!CountsDeletedEnds(behaviour)) return true;
  // Loop counts of 1, 2 and 1 keep the second candidate and delete the other two. If none were a
  // band, two deletions could succeed and the third fail, which the test of the last code catches
  // when it is the final one.
  return deleted == 2 && last == 0;
}

}  // namespace mendrix
