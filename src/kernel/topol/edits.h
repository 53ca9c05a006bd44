// Edits that apply to topology of any class.
#pragma once

#include <optional>
#include <vector>

#include <vormel/deletion.h>

namespace mendrix::ToMXApi::Topol {

// Merging faces on one surface and deleting needless edges and vertices. The caller frees a
// `tracking` that it asks for.
int DeleteRedundant(MX_TOPOL_t topol);
int DeleteRedundantSingle(MX_TOPOL_t topol);
int DeleteRedundantWithOptions(const std::vector<int>& topols,
                               const MX_TOPOL_delete_redundant_2_o_t& options,
                               MX_TOPOL_track_r_t* tracking);
int DeleteRedundantTracked(const std::vector<int>& topols, const std::vector<int>& protectedTopols,
                           MX_TOPOL_track_r_t* tracking);
// With `useMark` a failure is rolled back.
int DeleteRedundantGuarded(const std::vector<int>& topols, MX_TOPOL_track_r_t* tracking,
                           bool useMark);

// With `deleteDetached`, anything but a vertex, edge, fin or face gives kGoalNotReached.
int DetachGeom(MX_TOPOL_t topol, bool deleteDetached);

// The flags switch on the kernel's two frame options.
int ImprintFrames(MX_TOPOL_t topol, bool firstOption, bool secondOption);

struct FacetLimits {
  std::optional<double> angularTolerance;
  std::optional<double> maxChordLength;
  std::optional<double> maxFacetWidth;
  bool storeNormals = false;
};

// Turns faces and wire edges into mesh geometry, in place.
int MakeFacetTopol(const std::vector<int>& topols, double tolerance,
                   const FacetLimits& limits = {});

}  // namespace mendrix::ToMXApi::Topol
