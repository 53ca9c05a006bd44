// The per-loop state of the boundary cleaning of sheet faces: one record per fin, in loop order,
// and the removal of small edges, short spikes and spikes along the loop.
#pragma once

#include <memory>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class VHL_LoopFeatureRemover;

class VHL_FinFeatureRemover {
 public:
  // Bits of the small-edge classification.
  static constexpr int kUnusable = 1;
  static constexpr int kNoCurve = 2;
  static constexpr int kLong = 4;
  static constexpr int kShort = 8;
  static constexpr int kIsolated = 16;
  static constexpr int kPairFirst = 32;
  static constexpr int kPairSecond = 64;
  static constexpr int kPairCloses = 0x100;
  static constexpr int kPairOpen = 0x200;

  explicit VHL_FinFeatureRemover(MX_FIN_t fin);
  virtual ~VHL_FinFeatureRemover() = default;
  VHL_FinFeatureRemover(const VHL_FinFeatureRemover&) = delete;
  VHL_FinFeatureRemover& operator=(const VHL_FinFeatureRemover&) = delete;

  // The fin's vertices in its own direction; false when its edge has none.
  bool GetVertices(MX_VERTEX_t& start, MX_VERTEX_t& end);
  bool GetVertexPoints(MX_POINT_t& start, MX_POINT_t& end);
  // False until Classify has measured the fin.
  bool GetLength(double& length) const;
  bool Classify(VHL_LoopFeatureRemover& loop, double minLength);

  MX_FIN_t Fin() const { return fin_; }
  MX_EDGE_t Edge() const { return edge_; }
  int State() const { return state_; }
  bool Has(int bits) const { return (state_ & bits) == bits; }
  void Mark(int bits) { state_ |= bits; }

 private:
  MX_FIN_t fin_;
  int state_ = 0;
  MX_EDGE_t edge_ = MX_ENTITY_null;
  double length_ = -1.0;
  MX_VERTEX_t startVertex_ = MX_ENTITY_null;
  MX_VERTEX_t endVertex_ = MX_ENTITY_null;
  MX_POINT_t startPoint_ = MX_ENTITY_null;
  MX_POINT_t endPoint_ = MX_ENTITY_null;
};

class VHL_LoopFeatureRemover {
 public:
  VHL_LoopFeatureRemover(MX_LOOP_t loop, double tolerance);
  virtual ~VHL_LoopFeatureRemover() = default;
  VHL_LoopFeatureRemover(const VHL_LoopFeatureRemover&) = delete;
  VHL_LoopFeatureRemover& operator=(const VHL_LoopFeatureRemover&) = delete;

  // Small edges and short spikes. False, with nothing changed, for a loop of fewer than two fins
  // or whose second-longest fin is shorter than the minimum length.
  bool RemoveSmallEdges(double minLength, double repairTolerance);
  bool MarkSmallEdgeCandidates(double minLength);
  bool RemoveSmallEdge(double minLength, double repairTolerance);
  bool CollapseIsolatedShortEdge(VHL_FinFeatureRemover& fin, double minLength,
                                 double repairTolerance);
  void RemoveShortSpike(VHL_FinFeatureRemover* first, VHL_FinFeatureRemover* second,
                        double minLength, double repairTolerance);

  // Spikes. False for a loop of fewer than two fins.
  bool RemoveSpikes(double spikeTolerance);
  // 1 when a spike was collapsed (`newFin` a fin that the collapse made, without a record yet),
  // 999 when the loop's face is a sliver, 0 or -1 otherwise. A record that the collapse deletes
  // is set to null.
  int FindSpikes(VHL_FinFeatureRemover*& first, VHL_FinFeatureRemover*& second,
                 double spikeTolerance, MX_FIN_t& newFin);
  // 0 when the short edge may be collapsed into the tip, else 90010 to 90013; `value` is the
  // tip's distance from the neighbouring curves.
  int ClassifyFinAngles(MX_VERTEX_t tip, MX_VERTEX_t far, MX_EDGE_t shortEdge, MX_EDGE_t longEdge,
                        double& value);
  // 1 collapsed; 0 merged as a closed pair, or unchanged; -1 a test or a merge failed.
  int RemoveSpike(VHL_FinFeatureRemover*& first, VHL_FinFeatureRemover*& second,
                  double spikeTolerance);

  // The largest distance by which moving the vertex to the point leaves its edges' curves and
  // faces' surfaces; never below the precision of its edges.
  bool VertexMoveDeviation(MX_VERTEX_t vertex, MX_POINT_t point, double& deviation);
  // Whether the other edges at the spike's base vertices stay longer than 1.97 times the move.
  bool BaseEdgesLongEnough(double tolerance, VHL_FinFeatureRemover& first,
                           VHL_FinFeatureRemover& second);

  std::size_t FinCount() const { return fins_.size(); }
  VHL_FinFeatureRemover& FinAt(std::size_t i) const { return *fins_[i]; }

 private:
  // Takes the record out of the list and deletes it (a record of no list is deleted alone), and
  // sets the pointer to null.
  void DropFin(VHL_FinFeatureRemover*& fin);

  std::vector<std::unique_ptr<VHL_FinFeatureRemover>> fins_;
  std::vector<VHL_FinFeatureRemover*> removedFins_;
  double longestLength_ = 0.0;
  double secondLength_ = 0.0;
  double tolerance_;
};

// Moves the vertex onto a point made for it, keeping the attributes of its old point; the old
// point is deleted. After a failure the new point is deleted and the vertex keeps the old one.
bool MoveVertexOntoPoint(MX_VERTEX_t vertex, MX_POINT_t point);

// Appends the fins of the fin's loop other than the fin and its two neighbours, in loop order.
bool CollectOtherLoopFins(MX_FIN_t fin, std::vector<int>& fins);

}  // namespace mendrix
