/*
 * Keeps edge and vertex data in vectors, and converts between them and the kernel's structures of
 * counts and bare pointers. Of copies such a structure in, Add extends all the vectors together so
 * that they stay parallel, and Data lends out pointers to them.
 */
#include "kernel/face/boundary_lists.h"

#include "kernel/collect.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Face {

namespace {

template <class Value>
std::vector<Value> CopyOrZeros(const Value* array, int count) {
  // An absent array still gets its full length: 3 edges without curves give {0, 0, 0}, so an index
  // valid for the edges is valid here.
  return array ? std::vector<Value>(array, array + count) : std::vector<Value>(count);
}

template <class Value>
const Value* ArrayOrNull(const std::vector<Value>& values) {
  return values.empty() ? nullptr : values.data();
}

}  // namespace

EdgeList EdgeList::Of(const MX_EDGE_data_t& data) {
  return {CopyOrZeros(data.edges, data.n_edges), CopyOrZeros(data.curves, data.n_edges),
          CopyOrZeros(data.tolerances, data.n_edges)};
}

void EdgeList::Add(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance) {
  edges.push_back(edge);
  curves.push_back(curve);
  tolerances.push_back(tolerance);
}

MX_EDGE_data_t EdgeList::Data(MX_EDGE_CURVES_t use) const {
  // The pointers hold only until the list is next extended or destroyed.
  return {CountOf(edges), ArrayOrNull(edges), ArrayOrNull(curves), ArrayOrNull(tolerances), use};
}

VertexList VertexList::Of(const MX_VERTEX_data_t& data) {
  return {CopyOrZeros(data.vertices, data.n_vertices), CopyOrZeros(data.positions, data.n_vertices),
          CopyOrZeros(data.tolerances, data.n_vertices)};
}

void VertexList::Add(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double tolerance) {
  vertices.push_back(vertex);
  positions.push_back(position);
  tolerances.push_back(tolerance);
}

void VertexList::AddWithPrecision(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision,
                                  double tolerance) {
  // A precision equal to the tolerance gives 0, and so does one above it by no more than the
  // linear resolution.
  Add(vertex, position, precision - tolerance > kLinearResolution ? precision : 0.0);
}

MX_VERTEX_data_t VertexList::Data() const {
  return {CountOf(vertices), ArrayOrNull(vertices), ArrayOrNull(positions),
          ArrayOrNull(tolerances)};
}

}  // namespace mendrix::ToMXApi::Face
