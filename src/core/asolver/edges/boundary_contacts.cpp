#include "core/asolver/edges/boundary_contacts.h"

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/vertex/faces.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// The faces of the edge and those at its vertices, which its repair may touch; false when they
// cannot be asked.
bool AskFacesNear(MX_EDGE_t edge, std::set<int>& faces) {
  std::set<int> vertices;
  if (Edge::AskFacesSet(edge, faces) != MX_ERROR_none ||
      Edge::AskVerticesSet(edge, vertices) != MX_ERROR_none) {
    return false;
  }
  vertices.erase(MX_ENTITY_null);
  std::set<int> atVertices;
  if (Vertex::AskFacesOfVerticesSet(vertices, atVertices) != MX_ERROR_none) return false;
  faces.insert(atVertices.begin(), atVertices.end());
  return true;
}

}  // namespace

int CountBoundaryContactsOf(const std::set<int>& faces) {
  int total = 0;
  for (const MX_FACE_t face : faces) {
    if (!Common::EntityExists(face)) continue;
    int count = 0;
    if (Face::CountFaultsByVersion2(face, count) != MX_ERROR_none) return -1;
    total += count;
  }
  return total;
}

bool RepairUnlessFacesCross(MX_EDGE_t edge, const std::function<bool()>& repair) {
  std::set<int> faces;
  const int before = AskFacesNear(edge, faces) ? CountBoundaryContactsOf(faces) : -1;
  ScopedMark mark(before >= 0);
  const bool repaired = repair();
  if (before < 0) return repaired;
  const int after = CountBoundaryContactsOf(faces);
  if (after >= 0 && after <= before) return repaired;
  mark.RollBack();
  return false;
}

}  // namespace mendrix
