// What the edge healer knows of each edge: whether it is bad and how, whether all its faces are
// analytic, and whether it has been healed. Kept in VHL_ASOLVER_EDGE_ATTRIB on the edge, since
// measuring an edge costs kernel checks.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

class KW_Body;

// What is wrong with an edge. The lowest kind above kNotBad wins when several are found.
enum EdgeBadKind : int {
  kBadKindNotMeasured = -1,
  kBadKindNone = 0,  // also for an edge with a precision of its own, which is not measured
  kBadKindVertex = 1,
  kBadKindOffFace = 2,  // the curve leaves a face's surface, or a vertex is off a face
  kBadKindEdge = 3
};

// The mark of field 9.
enum EdgeMark : int { kEdgeMarkCreated = 1, kEdgeMarkHealed = 2 };

// A view of one edge's attribute; it owns nothing and writes through at once. An edge with several
// such attributes, or one whose attributes cannot be asked, gets none, and every read and write
// through the record then fails in the kernel.
class ASolverEdgeRecord {
 public:
  // Creates the definition, and an attribute with the defaults and mark 1, if missing. An existing
  // attribute is not read.
  explicit ASolverEdgeRecord(MX_EDGE_t edge);

  int CreateAttrib();
  // -1 at the first field that does not hold exactly one value; later fields keep their values.
  int Load();
  int Store();
  // Loads, and measures unless the record has been checked; gives what Load gave.
  int Evaluate(double tolerance);
  bool IsBad();
  int AskRepairKind();
  int AskStatusAt(double tolerance);
  // Writes the record as it stands with the checked flag off, without loading: on a fresh record
  // that writes the defaults, so that the next evaluation measures afresh.
  void ClearChecked();
  // `mark` keeps its value when the attribute holds none.
  int AskMarked(int& mark) const;
  int SetMarked(int mark);
  int DeleteAttribs();

  // Measures the edge and sets its repair kind; the code of a surface query that fails.
  int Check();
  // Sets this edge's bad kind, and may write the records of edges that its faces' checks blame.
  void CheckEdgeGeometry();

  int BadKind() const { return badKind_; }
  double Tolerance() const { return tolerance_; }
  int RepairKind() const { return repairKind_; }
  bool IsChecked() const { return checked_ != 0; }
  MX_ATTRIB_t Attrib() const { return attrib_; }

 private:
  // Writes the record of an edge that a face check blames: defaults, measured, with `kind`.
  static void BlameEdge(MX_EDGE_t edge, int kind);
  void RaiseBadKind(int kind);
  void CheckFace(MX_FACE_t face);
  bool IsOffFaceSurfaces(const std::vector<int>& faces) const;

  MX_EDGE_t edge_;
  MX_ATTDEF_t attdef_ = MX_ENTITY_null;
  MX_ATTRIB_t attrib_ = MX_ENTITY_null;

  double measured_ = -1.0;  // set to 0 by a measurement; nothing reads it
  double unused1_ = -1.0;
  int badKind_ = kBadKindNotMeasured;
  int unused3_ = -1;
  int status_ = -1;
  double tolerance_ = 1e-6;
  double unused6_ = 1e-8;
  int repairKind_ = -1;
  int checked_ = 0;
};

// The edges between analytic faces that are bad, and those that have a precision of their own.
struct BadEdgeCounts {
  int bad = 0;
  int ownPrecision = 0;
};

struct MarkedEdges {
  int count = 0;
  std::vector<MX_EDGE_t> edges;
};

// Measures every edge of the body, leaving each with an attribute. Gives 0.
int FlagBadEdges(KW_Body& body, BadEdgeCounts& counts);
// The edges marked healed, in the body's order. Gives 0.
int CountMarkedEdges(KW_Body& body, MarkedEdges& marked);
// Removes the attribute from every edge; the first failure's code, after trying every edge.
int DeleteASolverEdgeAttribs(KW_Body& body);

// A fresh record for the edge with the healed mark.
void MarkEdgeHealed(MX_EDGE_t edge);

// Whether the edge lies between an analytic face and a face of another kind.
bool IsEdgeBetweenAnalyticAndOther(MX_EDGE_t edge);
// No curve, or a precision other than the kernel's default.
bool EdgeHasOwnPrecision(MX_EDGE_t edge);

// The thread's record of faces whose kernel check found nothing. FlagBadEdges empties it at its
// start and end; an exported call that measures edges empties it as it ends.
void ClearFaceCheckCache();

}  // namespace mendrix
