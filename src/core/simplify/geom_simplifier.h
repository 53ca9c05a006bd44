// Recognising simpler surfaces in spline and procedural geometry, and putting them in place on
// faces. One simplifier holds the settings of one run; its recognisers and drivers are spread over
// the files of this folder by topic.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <vector>

#include <mendrix/simplify.h>
#include <vormel/derived_geom.h>
#include <vormel/types.h>

#include "core/simplify/analytic_records.h"
#include "core/simplify/movement_guard.h"
#include "kernel/scoped_geom.h"

namespace mendrix {

struct RepConstraintRecord;
class KW_Surf;

// What a face driver did.
enum class FaceSurfOutcome {
  kNothing = 0,
  kThisFace = 1,   // a new surface for this face alone
  kAllFaces = 2,   // a new surface valid for every face on the old one
  kMadeBlend = 3,  // the face became a blend in place
  kNotAdmitted = 4
};

// The classes of face surface that a simplifier may replace.
enum SurfClassBits : int {
  kBSurfBit = 1,
  kSweptBit = 2,
  kSpunBit = 4,
  kOffsetBit = 8,
  kBlendBit = 16,
};

// The kinds of curve that SimplifyCurveToAnalytic may make.
enum CurveKindBits : int { kLineKind = 1, kCircleKind = 2, kEllipseKind = 4 };
inline constexpr int kAnyAnalyticCurve = kLineKind | kCircleKind | kEllipseKind;

// B-geometry of a higher degree is rebuilt where the options allow it.
inline constexpr int kHighestPlainDegree = 3;

class VHL_GeomSimplifier {
 public:
  // Starts from the thread's default tolerances and angle.
  explicit VHL_GeomSimplifier(int behaviourVersion);
  virtual ~VHL_GeomSimplifier() = default;

  // At least 1e-8; the fine tolerance becomes a tenth, or `ratio`th, of it.
  void SetTolerance(double t);
  void SetTolerances(double t, double ratio);
  // At least 1e-11.
  void SetFineTolerance(double value);
  void GetTolerance(double* out) const { *out = tolerance; }

  // The recogniser chain. Whether a simpler surface was made for the box. `sameSense` is read (as
  // true only when its byte is 1), and always written.
  bool SimplifySurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& simpler, bool& sameSense,
                    bool analyticFromProfile = false, bool noProceduralResult = false,
                    bool forced = false, const MX_UV_t* interior = nullptr);

  // The analytic tests over a parameter box. `sameSense` tells whether the surface's normal agrees
  // with that of the analytic surface. Any kernel failure fails the test.
  bool IsPlane(MX_SURF_t surf, const MX_UVBOX_t& box, PlaneRecord& record);
  bool IsCylinder(MX_SURF_t surf, const MX_UVBOX_t& box, CylinderRecord& record, bool& sameSense);
  bool IsSphere(MX_SURF_t surf, const MX_UVBOX_t& box, SphereRecord& record, bool& sameSense);
  bool IsCone(MX_SURF_t surf, const MX_UVBOX_t& box, ConeRecord& record, bool& sameSense);
  bool IsTorus(const MX_SURF_t* surf, const MX_UVBOX_t& box, TorusRecord& record, bool& sameSense);

  // Swept and spun surfaces whose profile is a line or a circle. The new surface is the caller's.
  // `at`, where the senses are compared in older releases, defaults to the box's centre.
  bool SimplifySweptSurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& simpler, bool& sameSense,
                         const MX_UV_t* at);
  bool SimplifySpunSurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& simpler, bool& sameSense);
  // An analytic surface fitted to a grid of the surface, of the kind that the profile's shape
  // allows. False, with nothing made, when no candidate is within the tolerance.
  bool FitSweptSurfProfile(MX_SURF_t surf, const MX_UVBOX_t& box, const MX_VECTOR_t& direction,
                           MX_CURVE_t profile, MX_SURF_t& simpler, bool& sameSense);
  bool FitSpunSurfProfile(MX_SURF_t surf, const MX_UVBOX_t& box, const MX_VECTOR_t& location,
                          const MX_VECTOR_t& axis, MX_CURVE_t profile, MX_SURF_t& simpler,
                          bool& sameSense);
  // A B-surface as an extrusion or a revolution: an analytic surface from its profile when
  // `analytic`, else a swept or spun surface unless `noProcedural`. Either must stay within 0.8 of
  // the tolerance. The outputs are written only on success.
  bool SimplifySurfToSpunOrSwept(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& simpler,
                                 bool& sameSense, bool analytic, bool noProcedural);
  // The direction that every normal is perpendicular to within the tolerance over the surface's
  // size, and the section across it; restores the tolerances as SetTolerance sets them.
  bool SimplifySurfToExtrude(KW_Surf& surf, const MX_UVBOX_t& box, MX_CURVE_t& profile,
                             MX_VECTOR_t& direction);
  bool ExtrudeProfileBySection(KW_Surf& surf, const MX_UVBOX_t& box, const MX_VECTOR_t& direction,
                               ScopedGeomTag& profile);
  // A family of isoparameter circles on one axis, and the middle curve of the other family.
  bool SimplifySurfToSpun(KW_Surf& surf, const MX_UVBOX_t& box, bool leastSquares,
                          MX_VECTOR_t& axisPoint, MX_VECTOR_t& axisDirection, MX_CURVE_t& profile);

  // Point fits. They make nothing in the kernel; outputs mean nothing after a failure.
  bool PointsCoplanar(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centroid,
                      MX_VECTOR_t& normal) const;
  // `reference` runs from the centre to where the circle starts, with the radius as its length.
  bool FitCircleToPoints(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centre,
                         MX_VECTOR_t& reference, MX_VECTOR_t& normal, bool leastSquares) const;
  bool FitCircleLeastSquares(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centre,
                             MX_VECTOR_t& reference, MX_VECTOR_t& normal) const;
  // Fits that keep the end points.
  bool FitCircleVariants(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centre,
                         MX_VECTOR_t& reference, MX_VECTOR_t& normal) const;
  bool FitLineThroughPoints(int n, const MX_VECTOR_t* points, MX_VECTOR_t& point,
                            MX_VECTOR_t& direction, bool usePrecision, bool leastSquares) const;
  bool PointsOnLine(int n, const MX_VECTOR_t* points, MX_VECTOR_t& point,
                    MX_VECTOR_t& direction) const;

  // The centre, the major vector (the semi-major axis as its length), the plane's normal and the
  // ratio of the minor axis to the major.
  bool FitEllipseToPoints(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centre, MX_VECTOR_t& major,
                          MX_VECTOR_t& normal, double& ratio) const;

  // A new line, circle or ellipse of the kinds in the mask, within the tolerance of the curve and
  // running its way; the caller's. False leaves nothing made, `result` 0 when a curve was deleted.
  bool SimplifyCurveToAnalytic(MX_CURVE_t curve, MX_CURVE_t& result, int kindMask,
                               bool preferToleranceLine, bool relaxedLine, bool leastSquares);

  // The edge-curve pass; true when it ran to its end. Sets the tolerance for the rest of the
  // simplifier's life. `pair` gets the curves that edges took: the new one or only its reversed
  // copy, then the reversed copy where some edges took each.
  bool simplifycurvegeoms(const std::vector<int>& faces, double tol, bool useRepairTolerance,
                          double repairTol, bool simplifyBCurves, bool rational, bool simplifyBGeom,
                          std::vector<int>* newCurves);
  bool SimplifyEdgeCurvesOfBody(MX_BODY_t body, double tol, bool useRepairTolerance,
                                double repairTol, bool simplifyBCurves, bool rational,
                                bool simplifyBGeom, std::vector<int>* newCurves);
  // `uncrossed` is handed from one edge to the next as to ReplaceUnlessFacesGainFaults.
  bool ReplaceCurveOnEdges(MX_EDGE_t edge, MX_CURVE_t oldCurve, MX_CURVE_t newCurve, double tol,
                           std::array<MX_CURVE_t, 2>& pair, std::set<int>* uncrossed = nullptr);

  // SP-curves: a constant-u or constant-v line in place of one that runs straight along u or v
  // (`makeConstUV`), or the straight SP-curve between its ends. True when a new SP-curve was made.
  bool SimplifySPCurve(MX_SPCURVE_t spcurve, MX_SPCURVE_t& simpler, double tol, bool makeConstUV,
                       bool preferToleranceLine);
  bool SimplifySPCurveEntry(MX_SPCURVE_t spcurve, MX_SPCURVE_t& simpler, double tol,
                            bool preferToleranceLine) {
    return SimplifySPCurve(spcurve, simpler, tol, true, preferToleranceLine);
  }
  // The SP-curves of the faces' edges and of the fins of tolerant edges; false only when neither
  // flag is set.
  bool SimplifySPCurves(const std::vector<int>& faces, double tol, bool useRepairTolerance,
                        double repairTol, int runVersion, std::vector<int>* newCurves,
                        bool makeConstUV, bool mergeSegments);
  bool SimplifySPCurvesOfBody(MX_BODY_t body, double tol, bool useRepairTolerance, double repairTol,
                              int runVersion, std::vector<int>* newCurves, bool makeConstUV,
                              bool mergeSegments);

  // Remakes the faces' blend chains that hold a B-surface as blend faces. True when a chain or
  // face was changed, and for no faces.
  bool IdentifyBlends(std::vector<int> faces, bool keepSmoothEdges, double smoothness);
  bool IdentifyBlendsOfBody(MX_BODY_t body, bool keepSmoothEdges, double smoothness);

  // Face drivers. The first sets the run's settings and simplifies each face; it always answers
  // true. New surfaces of simplified faces are appended to `newSurfs` when given.
  bool SimplifyFaceSurfs(const std::vector<int>& faces, double tolerance, bool useRepairTolerance,
                         double repairTolerance, int mask, bool rational, bool simplifyBGeom,
                         std::vector<int>* newSurfs, bool markFlag, int blend, bool collectSmooth,
                         double normalTol);
  bool SimplifyFaceSurfsOfBody(MX_BODY_t body, double tolerance, bool useRepairTolerance,
                               double repairTolerance, int mask, bool rational, bool simplifyBGeom,
                               std::vector<int>* newSurfs, bool markFlag, int blend,
                               bool collectSmooth, double normalTol);
  // Simplifies and replaces the face's surface, or that of every face on it.
  bool SimplifyFaceSurf(MX_FACE_t face);
  FaceSurfOutcome SimplifyFaceSurfIfAllowed(MX_FACE_t face, MX_SURF_t& simpler, bool& sameSense,
                                            std::vector<int>& smoothEdges);
  FaceSurfOutcome SimplifyFaceSurfCore(MX_FACE_t face, MX_SURF_t surf,
                                       std::vector<int>& smoothEdges, MX_SURF_t& simpler,
                                       bool& sameSense);
  bool SimplifyFaceSurfToBlend(MX_FACE_t face, bool& collect, std::vector<int>& smoothEdges,
                               double angle, int blend);
  // The sample-based path, for faces of any admitted class.
  FaceSurfOutcome SimplifyMeshFaceSurf(MX_FACE_t face, MX_SURF_t& simpler, bool& sameSense,
                                       bool flag);
  // Helical or extruded surfaces for a B-surface face that the sampled path could not simplify.
  FaceSurfOutcome SimplifyFaceSurfBySweep(MX_FACE_t face, MX_SURF_t& simpler, bool& sameSense,
                                          bool flag);

  // Slivers: two-edge faces whose edges lie within the tolerance of each other. Those that cannot
  // be removed are kept in `sliverFaces`; the vector loses the faces that were deleted.
  void RemoveSliverFaces(std::vector<int>& faces, double tol);
  void RemoveSliverFacesOfBody(MX_BODY_t body, double tol);
  // True also when the edge's faces cannot be asked.
  bool IsEdgeOfSliver(MX_EDGE_t edge) const;
  bool HasSliverNeighbour(MX_FACE_t face) const;

  double tolerance;
  double fineTolerance;
  double angularTolerance;  // radians
  bool simplifyBGeometry = false;
  double repairTolerance = 1e-6;
  double optionTolerance = 5e-6;
  bool allowRationalBSurfaces = false;
  int classMask = kDefaultClassMask;
  int blendToken = MND_BODY_simplify_to_blends_no;
  bool collectSmoothEdges = true;
  double normalTolerance = 1e-7;
  bool refineFits = false;
  bool keepSharedSurfaces = false;
  bool tryAnalytic = true;
  const std::set<int>* faceFilter = nullptr;  // not owned; null admits every face
  bool alternativeFits = false;
  bool sweepFallback = false;
  std::set<int> sliverFaces;
  const RepConstraintRecord* repConstraints = nullptr;  // not owned
  // Where the faces and edges of the current face pass lay before it changed any of them.
  MovementOrigins movementOrigins;
  int version;

  // B-surfaces, swept and blend faces; bits above 16 mean nothing.
  static constexpr int kDefaultClassMask = 2003;

 private:
  bool ClassAdmitted(MX_CLASS_t surfClass) const;
  // Within the tolerance on a 10 x 10 grid, and of a sense that can be told; else deleted.
  bool AcceptsConvertedSurf(MX_SURF_t surf, const MX_UVBOX_t& box, const MX_UV_t& at,
                            MX_SURF_t& simpler, bool& sameSense) const;
  bool AcceptsFallbackSurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t candidate,
                           bool& sameSense) const;
  bool MakePlane(const PlaneRecord& record, MX_SURF_t& simpler);
  bool MakeCone(const ConeRecord& record, MX_SURF_t& simpler);
  FaceSurfOutcome PostProcess(MX_FACE_t face, FaceSurfOutcome outcome, bool collect,
                              std::vector<int>& smoothEdges, MX_SURF_t& simpler);
  // The steps of SimplifyFaceSurfCore: a simpler surface over the whole surface's box or over the
  // face's, then a simpler B-surface over the face's box widened, or of lower degree.
  FaceSurfOutcome SimplifyOverFaceOrSurfBox(MX_SURF_t surf, const MX_UVBOX_t& faceBox,
                                            const MX_UVBOX_t& surfBox, const MX_UV_t* interior,
                                            MX_SURF_t& simpler, bool& sameSense);
  bool ConvertToSimplerBSurf(MX_SURF_t surf, const MX_UVBOX_t& faceBox, const MX_UVBOX_t& surfBox,
                             MX_SURF_t& simpler);
};

// Whether the new curve stays within the tolerance of the old one, judged by the test points of
// the old curve's edges, or by samples of it; at 1e-8 the two must also coincide.
bool CheckCurveAgainstEdges(MX_CURVE_t curve, MX_CURVE_t simpler, double tolerance, bool twoDim,
                            int samples, int version);

// Repairs the tolerance of the edge's first vertex and, where that worked or there is none, of its
// second.
void RepairEdgeVertexTolerances(MX_EDGE_t edge);

// Runs `replace`, which puts new curves on the edge or its fins and tells whether it did, and
// undoes that where the boundary of a face of the edge or at its vertices then crosses itself and
// did not before: a curve within the tolerance may still cross another edge that runs closer to
// it, as two edges between the same vertices do near them. Where a vertex of the edge moved or its
// precision fell, as the vertices repaired for a new curve may, it is undone where those faces then
// have any fault of their boundary, such as an edge at the vertex taken off its face. Whether the
// new curves stay.
//
// `uncrossed`, where given, holds faces whose boundary the caller knows not to cross itself as the
// model stands, having changed nothing since they were found so; they are not checked for how
// they stood before the change. It comes back with the faces found so after a change that stays,
// or else empty.
//
// A `repeatable` replacement changes nothing that it is given, so that run again on the model
// rolled back to where it was, it does the same, and changes geometry and precisions only, never
// which edges and faces meet at a vertex. Its faces are then found only after the change, and
// asked how they stood before only where one crosses after it; where one crossed before too, the
// change is made again and stays, and what it makes has other tags than the first time.
bool ReplaceUnlessFacesGainFaults(MX_EDGE_t edge, const std::function<bool()>& replace,
                                  std::set<int>* uncrossed = nullptr, bool repeatable = false);

// The polyline in parameter space, of degree 1 with three points or more, as one healed B-curve of
// degree 2 at least on the same surface; the new B-curve is the caller's.
bool RefitSPCurveBCurve(const MX_SPCURVE_form_t& data, int version, MX_SPCURVE_form_t& refitted);
bool SimplifySPCurveGeom(MX_SPCURVE_t spcurve, MX_SPCURVE_t& simpler, double tol, int version);
// The straight SP-curve from `start` to `end`, with weights of 1 when `rational`.
bool MakeSPCurveLine(const MX_UV_t& start, const MX_UV_t& end, MX_SURF_t surf,
                     MX_SPCURVE_t& spcurve, bool rational);

// A rotation about the line, or the identity for no turn or a half turn; the caller's. 0 when the
// kernel refuses it.
MX_TRANSF_t MakeRotationTransf(const MX_VECTOR_t& position, const MX_VECTOR_t& axis, double angle);

// n points at even steps over the curve's interval, both ends included.
bool ProfileCurveSample(MX_CURVE_t curve, int n, MX_VECTOR_t* points);

// Leaves out faces on mesh surfaces, and faces whose surface cannot be asked. Always true.
bool DropMeshFaces(std::vector<int>& faces);

// The thread's default tolerance becomes max(t, 1e-8), its fine tolerance a tenth of that; every
// simplifier later made on the thread starts from them.
void SetDefaultSimplifyTolerance(double t);

}  // namespace mendrix
