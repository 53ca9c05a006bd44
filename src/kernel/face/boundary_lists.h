// The storage behind the edge and vertex data of a surface replacement's options.
#pragma once

#include <vector>

#include <vormel/face_change.h>

namespace mendrix::ToMXApi::Face {

// Parallel vectors.
struct EdgeList {
  std::vector<int> edges;
  std::vector<int> curves;  // 0 where the kernel is to make the curve
  std::vector<double> tolerances;

  // A copy of the data, with zeros for an array that is absent.
  static EdgeList Of(const MX_EDGE_data_t& data);
  void Add(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance);
  // Points into the vectors.
  MX_EDGE_data_t Data(MX_EDGE_CURVES_t use) const;
};

// The same for vertices.
struct VertexList {
  std::vector<int> vertices;
  std::vector<MX_VECTOR_t> positions;
  std::vector<double> tolerances;  // 0 for none

  static VertexList Of(const MX_VERTEX_data_t& data);
  void Add(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double tolerance);
  // Gives the vertex its precision as tolerance if that exceeds `tolerance`, and otherwise none.
  void AddWithPrecision(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision,
                        double tolerance);
  MX_VERTEX_data_t Data() const;
};

struct BoundaryLists {
  EdgeList edges;
  VertexList vertices;
};

}  // namespace mendrix::ToMXApi::Face
