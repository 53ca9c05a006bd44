// The single tests that a check is made of. Each expects the geometry that it looks at to be there.
#pragma once

#include "check/fault_list.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {

// Runs a test whose findings are a value of the trimmed surface alone, unless what `kept` holds
// from an earlier run answers it: the findings are kept as far as the room in the list let the
// test go. A test that gives up keeps nothing, but what it found before is reported.
template <class Test>
void KeepFindings(std::optional<KeptFindings>& kept, FaultList& faults, Test test) {
  const int room = faults.Room();
  if (!kept || (!kept->complete && std::ssize(kept->faults) < room)) {
    FaultList found(room);
    try {
      test(found);
    } catch (...) {
      for (const MX_FAULT_record_t& fault : found.Take()) faults.Add(fault);
      throw;
    }
    const bool complete = !found.IsFull();
    kept = KeptFindings{found.Take(), complete};
  }
  for (const MX_FAULT_record_t& fault : kept->faults) faults.Add(fault);
}

enum class EdgeTest { kContinuity, kFit };

// What a test of the edge found when last run, for as long as the edge is made of the same curves,
// fins and vertices: a test of an edge alone keeps its findings here.
std::optional<KeptFindings>& KeptFindingsOf(Edge edge, EdgeTest test);

// Creases, bad seams and bad parameterisation, in the part of the geometry that is in use.
void CheckContinuity(Edge edge, FaultList& faults);
void CheckContinuity(const TrimmedSurface& face, FaultList& faults);

// The edge's vertices and curves against each other.
void CheckEdgeFit(Edge edge, FaultList& faults);

// The face's vertices and edges against its surface, and its singular points.
void CheckFaceFit(const TrimmedSurface& face, FaultList& faults);

// The edges that have the face's mesh on their wrong side.
void CheckMeshSense(const TrimmedSurface& face, FaultList& faults);

// Fins and isolated vertices that cross or touch.
void CheckBoundary(const TrimmedSurface& face, FaultList& faults);

// Vertices at which corners of the face overlap.
void CheckCorners(const TrimmedSurface& face, FaultList& faults);

// Whether the loops bound one connected region of the surface.
bool HasConsistentLoops(const TrimmedSurface& face);

// Topology that the body's type does not allow, and identifiers. Returns whether the topology is
// sound.
bool CheckStructure(Body body, bool detailed, FaultList& faults);

// Whether each shell holds just what is connected and looks into one space; then, if
// `trustsGeometry`, whether the shells face the right way and lie in the right regions.
void CheckShells(Body body, bool trustsGeometry, FaultList& faults);

// Where two faces meet away from the edges and vertices that they share: one fault for the faces,
// or one for each pair of laminar edges if nothing else meets.
Faults FindClashes(const TrimmedSurface& first, const TrimmedSurface& second);

// The defects of the face's mesh, if it has one.
void CheckMesh(const TrimmedSurface& face, FaultList& faults);

}  // namespace standin
