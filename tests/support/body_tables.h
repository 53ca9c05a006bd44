// Building any body, sound or not, row by row.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include <vormel/standin_bodies.h>

namespace support {

// Each Add returns the index of the new row. The tables are open, for rows that no Add covers.
struct BodyTables {
  struct Use {
    int edge = 0;
    bool positive = true;
  };

  int AddVertex(MX_VECTOR_t position);
  int AddEdge(int start, int end, MX_CURVE_t curve);
  int AddRing(MX_CURVE_t curve);
  int AddFace(MX_SURF_t surface, bool sense = true, int shell = 0);
  int AddLoop(int face, const std::vector<Use>& uses);
  int AddShell(int cavityOf = MX_STANDIN_no_index);

  // The edge that was added between two vertices, in either direction, or else a new straight one.
  Use Between(int from, int to);

  // A loop through the vertices, and a planar face with such a loop as its outer one.
  int AddLoopThrough(int face, const std::vector<int>& corners);
  int AddPolygon(const std::vector<int>& corners, int shell = 0);

  MX_BODY_t Build(MX_BODY_type_t type) const;

  std::vector<MX_STANDIN_vertex_t> vertices;
  std::vector<MX_STANDIN_edge_t> edges;
  std::vector<MX_STANDIN_fin_t> fins;
  std::vector<MX_STANDIN_loop_t> loops;
  std::vector<MX_STANDIN_face_t> faces;
  std::vector<MX_STANDIN_shell_t> shells;

 private:
  std::map<std::pair<int, int>, int> edgeBetween_;
};

}  // namespace support
