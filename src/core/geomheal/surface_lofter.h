// Rebuilding a B-surface that is beyond repair, by approximation or by lofting its sections.
#pragma once

#include <array>
#include <map>
#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Whether the kernel's check of the geometry succeeds and finds no fault.
bool IsGeomFaultFree(MX_GEOM_t geom);

// A cubic B-surface within the tolerance (at least 1e-6) of the surface over the box, widened by
// a twentieth of its width on each side as far as the surface reaches. A box without width in u
// or v stands for the whole surface. Returns the kernel's code.
int ApproxBSurfInBox(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, MX_SURF_t& result);
// The same over the surface's own box, of any degree.
int ApproxBSurfOfUVBox(MX_SURF_t surf, double tolerance, MX_SURF_t& result);

// Replaces a B-surface by one that the kernel lofts through its sections, and that follows its
// four boundaries. Lives on the caller's stack for one replacement: it owns the boundary curves,
// profiles and guides that it makes, but not the surface it hands out, nor the given surface,
// which it never changes.
class SurfaceLofter {
 public:
  // With `useProbe`, the direction of the sections is chosen by the shape of the surface at
  // `probe` rather than by the lengths of its boundaries.
  SurfaceLofter(MX_SURF_t surf, double tolerance, int behaviourVersion, bool useProbe = false,
                const MX_UV_t& probe = {});
  ~SurfaceLofter();
  SurfaceLofter(const SurfaceLofter&) = delete;
  SurfaceLofter& operator=(const SurfaceLofter&) = delete;

  // 0 when a surface has been made (GetResult, then the caller's); 2 when the boundary cannot be
  // had or more than one side is degenerate; otherwise 1 or the code of a failed kernel call. With
  // `twoSectionRetry` a square surface is retried with two sections instead of three.
  int Loft(bool twoSectionRetry);
  MX_SURF_t GetResult() const { return result_; }
  // Whether the lofted surface may take the old one's place: it lies within the tolerance and,
  // from release 37.1.3, checks clean and pinches only where the old surface collapses. Always 0.
  int CheckDeviation(MX_SURF_t old, MX_SURF_t lofted, bool& accepted);

  // Lofting through sections placed where the surface needs them, in either direction, keeping the
  // closer result. True with a B-surface within the tolerance; false leaves `result` as it was.
  // With a box, the part of the surface over it is lofted.
  static bool LoftFromSamples(MX_SURF_t surf, double tolerance, int behaviourVersion,
                              MX_SURF_t& result, const MX_UVBOX_t* box);

  // The sampling state of one direction, by section parameter. "In u" sections lie at constant u.
  using SectionCurves = std::map<double, MX_CURVE_t>;
  using SectionPoints = std::map<double, std::vector<MX_VECTOR_t>>;
  using SectionParams = std::map<double, std::vector<double>>;

  // Which directions the surface can be sampled in with fewer than 1000 points a section:
  // U-sections first, then V-sections. False when a trial section cannot be made or sampled.
  static bool PrecheckSampleDirections(MX_SURF_t surf, double tolerance,
                                       std::array<bool, 2>& enabled);
  // Places sections until the surface between neighbours is close to their straight blend. A
  // failure deletes every section and empties the maps.
  static bool SampleSections(MX_SURF_t surf, bool inU, double tolerance, int behaviourVersion,
                             SectionPoints& points, SectionParams& params, SectionCurves& curves);
  // The isoparameter curve at t with its chordal samples within half the tolerance. False, with
  // nothing made, when the curve is faulty or has a radius of curvature of 1e-4 or less.
  static bool MakeSampledSection(MX_SURF_t surf, bool inU, double t, double tolerance,
                                 int behaviourVersion, MX_CURVE_t& curve,
                                 std::vector<MX_VECTOR_t>& points, std::vector<double>& params);
  // How far the blend of two sections lies from the surface at `mid` (dMid), and how far apart
  // the sections are (dGap), from the samples of both.
  static bool SpanDeviation(MX_SURF_t surf, bool inU, double mid,
                            const std::vector<MX_VECTOR_t>& startPoints,
                            const std::vector<double>& startParams,
                            const std::vector<MX_VECTOR_t>& endPoints,
                            const std::vector<double>& endParams, double& dMid, double& dGap);
  // The same from the samples of the first section and the curve of the second, as releases before
  // 37.1.8 measured it.
  static bool SpanDeviationLegacy(MX_SURF_t surf, bool inU, double mid,
                                  const std::vector<MX_VECTOR_t>& startPoints, MX_CURVE_t endCurve,
                                  double& dMid, double& dGap);
  // One new section in each span that holds points where the loft strayed. False when there are
  // none or a section could not be made.
  static bool RefineSections(MX_SURF_t surf, bool inU, double tolerance, int behaviourVersion,
                             SectionCurves& curves, SectionPoints& points, SectionParams& params,
                             const std::vector<MX_UV_t>& badPoints);

 private:
  // The sides in the order of the boundary arrays.
  enum Side { kUMin, kVMin, kUMax, kVMax, kSideCount };
  // Which piece of a boundary curve was kept when a spike was cut off it.
  enum class Trim { kKeptBefore = 0, kKeptAfter = 1, kNone = 2 };
  // The direction of the sections of a normal loft.
  enum class SectionMode { kAcrossU = 0, kAcrossV = 1, kEither = 2 };

  struct Attempt;

  // The boundary and its treatment.
  int ExtractBoundary();
  static int CurveLength(MX_CURVE_t curve, double& length);
  void TrimSpikes();
  int TrimSpike(Side side, double t);
  bool IsPieceOnCurve(MX_CURVE_t piece, MX_CURVE_t other) const;
  int DeleteBoundaryCurves();

  // The attempt schedules.
  int LoftDegenerate(Side side);
  int LoftNormally(bool twoSectionRetry);
  SectionMode ChooseSectionMode() const;
  SectionMode ChooseLoftDirection(const MX_UV_t& probe) const;
  int TrySections(bool inU, int count, bool& madeSections);
  bool TryBoundaryProfiles(Side first, Side second);
  bool HasOnlyEndPinches(MX_SURF_t surf) const;

  // Sections, profiles and guides, and the kernel loft.
  int MakeIsoSections(int count, std::span<MX_CURVE_t> sections, bool inU);
  int MakeSectionWires(int count, std::span<const MX_CURVE_t> sections);
  int MakeBoundaryProfiles(MX_CURVE_t first, MX_CURVE_t second);
  static int WireBodyOfCurve(MX_CURVE_t curve, MX_BODY_t& body);
  int MakeApexProfiles(Side side, MX_CURVE_t opposite, int count,
                       std::span<const MX_CURVE_t> sections);
  int MakeApexProfilesSimple(Side side, MX_CURVE_t opposite);
  int StartApexProfiles(Side side);
  int MakeGuides(bool uPair);
  void ImprintGuideCrossings();
  int LoftThroughSections();
  static int ProfileStartVertex(MX_BODY_t profile, MX_VERTEX_t& vertex);
  void ClearProfiles();
  void ClearGuides();

  int behaviourVersion_;
  MX_SURF_t surf_;
  double tolerance_;
  MX_SURF_t result_ = MX_ENTITY_null;
  std::array<MX_CURVE_t, kSideCount> curves_{};
  std::array<double, kSideCount> lengths_{};
  std::array<Trim, kSideCount> trims_{Trim::kNone, Trim::kNone, Trim::kNone, Trim::kNone};
  std::vector<MX_BODY_t> profiles_;
  std::vector<MX_BODY_t> guides_;
  bool useProbe_;
  MX_UV_t probe_;
};

}  // namespace mendrix
