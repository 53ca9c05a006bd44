// The cleaner of one face of a sheet body: repairs at the points where its boundary crosses
// itself, and of its loops.
#pragma once

#include <array>
#include <vector>

#include <vormel/check.h>

#include "api/attrib_snapshot.h"
#include "api/track_record.h"
#include "core/kw/face.h"
#include "kernel/fault_record.h"

namespace mendrix {

// Built on the stack for one face. A successful run leaves one repaired sheet body, the result
// body; a failed one may leave the model changed, so callers run it under a mark.
class SheetFaceCleaner : public KW_Face {
 public:
  // `depth` is 0 for a cleaner made by the face fault remover, one more for each child cleaner.
  SheetFaceCleaner(MX_FACE_t face, double tolerance, int version, int depth);
  ~SheetFaceCleaner() override;

  bool Clean(double tolerance);

  // Keep track records of the entities that the run replaces.
  void SetTracking(bool tracking) { tracking_ = tracking; }
  std::vector<TrackRecord> GetTrackRecords() const { return trackRecords_; }
  // 0 until a run succeeds.
  MX_BODY_t ResultBody() const { return resultBody_; }

  // Repairs at fault points until the face's crossings stop disappearing. `bodies` and
  // `flaggedBodies` receive the sheets that stand for the face.
  bool FixBodyFaults(double tolerance, std::vector<FaultRecord> faults, std::vector<int>& bodies,
                     std::vector<int>& flaggedBodies);
  // Cleans the single face of a sheet made by a repair with a child cleaner, and returns the
  // body that stands for it: the body itself when it cannot be cleaned.
  MX_BODY_t CleanSheetBodyFaces(double tolerance, MX_BODY_t body);

  // Repair at the face's first crossing. `flags` is cleared; `bodies` is appended to.
  bool RepairAtFaultPoint(double tolerance, std::vector<int>& bodies, std::vector<bool>& flags);
  bool RepairVertexEdges(const FaultRecord& fault, double tolerance);
  bool FindVerticesNearPoint(const MX_VECTOR_t& point, double tolerance,
                             std::vector<int>& vertices);
  bool FindEdgesNearPoint(const MX_VECTOR_t& point, double tolerance, std::vector<int>& edges);
  bool FindTwoNearestEdges(const MX_VECTOR_t& point, std::array<MX_EDGE_t, 2>& edges);
  void RestoreFaceAttribs(MX_BODY_t body);

  // Joins in place.
  bool RepairNearestEdges(const FaultRecord& fault, const std::vector<int>& nearVertices,
                          double tolerance);
  bool JoinNearEdgesOfLoops(const FaultRecord& fault, double tolerance);
  bool JoinTouchingLoops();
  // 0, or the kernel's code of the failed join.
  int JoinLoopsAtVertices(MX_VERTEX_t first, MX_VERTEX_t second);
  // 0, or one of the kJoin codes.
  int JoinEdgesAtPoint(MX_EDGE_t first, MX_EDGE_t second, const MX_VECTOR_t& point);
  bool MoveVertexToPoint(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t vertex,
                         const MX_VECTOR_t& point);

  // Splits into trimmed sheets.
  bool SplitAtVertex(const FaultRecord& fault, MX_VERTEX_t vertex,
                     const std::vector<int>& nearEdges, double tolerance);
  bool SplitAtNearestEdges(const FaultRecord& fault, double tolerance);
  bool WalkBoundaryChain(std::vector<int>& chain);
  bool MakeSheetsFromChains(const std::vector<int>& first, const std::vector<int>& second,
                            double tolerance);
  bool SelectChainTrimCurves(const std::vector<int>& chainEdges, const std::vector<int>& trimFins,
                             const std::vector<int>& trimCurves,
                             const std::vector<MX_INTERVAL_t>& trimIntervals,
                             std::vector<int>& curves, std::vector<MX_INTERVAL_t>& intervals);
  bool RemoveRingEdge(MX_EDGE_t edge, double tolerance);
  void MakeTrimSheetFromFins(const std::vector<int>& fins, double tolerance, bool acceptAny,
                             MX_BODY_t& sheet);
  bool ChooseResultBodies(double width);

  // Loop repair.
  bool RepairFaceLoops(double tolerance, std::vector<int>& bodies);
  int SplitLoopsAtVertices(double tolerance, MX_VERTEX_t first, MX_VERTEX_t second);
  int CollectLoopFins(int limit, MX_VERTEX_t vertex, MX_FIN_t start, std::vector<int>& run);
  bool ReapplySurfOn13826(MX_FACE_t face);
  bool DeleteRedundantOn13824();

  // The final step: the two lists joined into the result body.
  bool FinishResult(std::vector<int>& bodies, std::vector<int>& flaggedBodies);
  bool FinishResultLegacy(std::vector<int>& bodies, std::vector<int>& flaggedBodies);
  bool FinishResultFiltered(std::vector<int>& bodies, std::vector<int>& flaggedBodies);
  bool UniteBodies(std::vector<int>& bodies, MX_BODY_t& result);
  bool SubtractSheet(MX_BODY_t& first, MX_BODY_t& second);
  std::size_t PartitionSlivers(std::vector<int>& bodies);
  bool FaceVertexCentroid(MX_FACE_t face, MX_VECTOR_t& point);

  // Fin features of the face's loop: true when one was removed.
  bool RemoveFinFeatures(MX_FIN_t fin);
  // Where the two fins touch at a vertex of one, or cross; neither flag when they do not.
  void FindFinContact(MX_FIN_t first, MX_FIN_t second, MX_VECTOR_t& point, bool& touch,
                      bool& crossing);
  // 1 when the vertex lies on the fin's edge within their precisions, 0 when not, -1 when it
  // cannot be told.
  int VertexTouchesFinEdge(MX_FIN_t fin, MX_VERTEX_t vertex);
  // The loop's two sides of a spike made two trimmed sheets and sewn into the one result body.
  // 0, the kernel's code of a failed sheet or sewing, or -1.
  int SplitLoopAtSpike(MX_FIN_t first, MX_FIN_t second);
  // The sewn bodies, then the unsewn ones; the kernel's code.
  int SewSheets(const std::vector<int>& bodies, std::vector<int>& sewnBodies);
  // The face cut at the contact into two sheets, the cleaner's body and a copy, under a mark that
  // a failure rolls back. They become the result bodies.
  bool SplitAtFinContact(MX_FIN_t first, MX_FIN_t second, const MX_VECTOR_t& point, bool crossing);
  // The vertex of the fin's loop at the point, imprinted where there is none, and the edge that
  // leaves it along the fin: 1, or 0 after a failure.
  int VertexAtContact(MX_FIN_t fin, const MX_VECTOR_t& point, bool crossing, MX_VERTEX_t& vertex,
                      MX_EDGE_t& edge);
  // Merges the vertices of each fin's edge from `from` up to `to`, on a face of one loop: 0, -1
  // for a face of more loops, or the kernel's code of a failed merge.
  int CollapseFinsBetween(MX_FIN_t from, MX_FIN_t to);
  // The body's face with inconsistent loops remade as a sheet: 1, 0 when it has none, -1 failed.
  int RebuildBodyAtFaceFault(MX_BODY_t body, MX_BODY_t& rebuilt, double tolerance);

  // Two single-face pieces of a cut face put on the same side of each other and facing alike; a
  // piece may be remade or reversed. A flag marks a piece rebuilt because of a fault, whose inside
  // and outside change places; it may be cleared.
  bool OrientFaces(MX_BODY_t& body1, MX_BODY_t& body2, bool& flag1, bool& flag2);
  // Points just inside and just outside the body's single face, along its edges.
  bool SampleFaceSides(MX_BODY_t body, std::vector<MX_VECTOR_t>& inside,
                       std::vector<MX_VECTOR_t>& outside);
  bool FindPointsBesideEdge(MX_FACE_t face, MX_EDGE_t edge, std::vector<MX_VECTOR_t>& inside,
                            std::vector<MX_VECTOR_t>& outside, int samples);
  // Positions and tangents, in the fin's direction, of the edge's one fin on the face.
  bool SampleFinOnFace(MX_FACE_t face, MX_EDGE_t edge, std::vector<MX_VECTOR_t>& points,
                       std::vector<MX_VECTOR_t>& tangents, int samples);
  // The face remade as a trimmed sheet; with `requireClean` a sheet that the kernel finds faulty
  // is deleted and the answer is false.
  bool RemakeFaceAsSheet(MX_FACE_t face, MX_BODY_t& sheet, double tolerance, bool reverseTrim,
                         bool requireClean);
  bool RemakeSingleFaceBody(MX_BODY_t body, MX_BODY_t& sheet, double tolerance);
  // 0 unless the body has exactly one face.
  static MX_FACE_t SingleFaceOfBody(MX_BODY_t body);
  // Whether the chain of fins of one loop turns as the face's normal says; left true when that
  // cannot be decided. The code of a failed query.
  int CheckLoopDirection(const std::vector<int>& fins, bool& direction);
  // The fin's tangent, in its direction, nearest the point: 0, -1 for a fin without any curve, or
  // the kernel's code.
  int FinTangentAtPoint(MX_FIN_t fin, const MX_VECTOR_t& point, MX_VECTOR_t& tangent);

  // Codes of JoinEdgesAtPoint.
  static constexpr int kJoinFinCount = 10001;
  static constexpr int kJoinSameLoop = 10002;
  static constexpr int kJoinBothEndsNear = 10003;
  static constexpr int kJoinAlreadyClose = 10004;
  static constexpr int kJoinImprintFailed = 10005;
  static constexpr int kJoinNoCurve = 10006;
  static constexpr int kJoinPointOffCurve = 10007;
  // Deeper cleaners make no child cleaner.
  static constexpr int kMaxDepth = 40;

 protected:
  // Merges the two vertices of the edge through the per-edge fault remover.
  void MergeVerticesOfEdge(MX_EDGE_t edge, const MX_VECTOR_t& point, double tolerance);
  // Hands back the result bodies, or the cleaner's body when there are none.
  void HandBackResults(std::vector<int>& bodies);

  MX_BODY_t body_ = MX_ENTITY_null;
  MX_BODY_t resultBody_ = MX_ENTITY_null;
  int depth_ = 0;
  std::vector<int> resultBodies_;
  std::vector<bool> resultFlags_;
  std::vector<int> pieces_;
  double tolerance_ = 0.0;
  AttribSnapshots faceAttribs_;
  AttribSnapshots bodyAttribs_;
  std::vector<TrackRecord> trackRecords_;
  bool tracking_ = false;
  int version_ = 0;
};

}  // namespace mendrix
