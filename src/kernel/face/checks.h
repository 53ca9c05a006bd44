// The kernel's face checks. After a failed check a count is 0 and nothing is added to a vector.
#pragma once

#include <set>
#include <vector>

#include <vormel/check.h>
#include <vormel/mesh.h>

#include "kernel/existing.h"
#include "kernel/fault_record.h"

namespace mendrix::ToMXApi::Face {

// Every check on, geometry thoroughly, five faults at most, as the behaviour in effect had it.
MX_FACE_check_o_t DefaultCheckOptions();
// Switches every check off, leaving the fault limit.
void ResetCheckOptions(MX_BODY_check_o_t& options);

int CheckFaults(MX_FACE_t face, const MX_FACE_check_o_t& options, std::vector<FaultRecord>& faults,
                Existing existing = Existing::kClear);

// All faults.
int CheckFaultsByVersion(MX_FACE_t face, std::vector<FaultRecord>& faults,
                         Existing existing = Existing::kClear);
int CountFaultsByVersion(MX_FACE_t face, int& count, bool thorough);
// Only places where the boundary touches itself.
int CheckFaultsByVersion2(MX_FACE_t face, std::vector<FaultRecord>& faults);
int CountFaultsByVersion2(MX_FACE_t face, int& count);
int FindFault13804(MX_FACE_t face, bool& found, FaultRecord* fault = nullptr);
// Only the faults that the face's edges and vertices can bring while its surface stays: how they
// fit the surface and each other, where the boundary touches itself, and the loops.
int CheckBoundaryFaults(MX_FACE_t face, std::vector<FaultRecord>& faults);
// Only inconsistent loops, five at most.
int CheckFaultsByVersion3(MX_FACE_t face, std::vector<FaultRecord>& faults);
int CountFaults(MX_FACE_t face, int& count);
// Counts the vertices round which the edges are wrongly ordered.
int CheckFaultsByVersion4(MX_FACE_t face, int& count);

// Without `all` these stop at the first face that has faults. After a failure the first has the
// count so far; the second, which goes on to the faces round those given, counts it as a fault.
int CountFaultsOfFaces(const std::vector<int>& faces, int& count, bool all);
int CountFaultsWithAdjacent(const std::vector<int>& faces, int& count, bool all);
// The faults of those of the faces that still exist, of every kind or, with `contactsOnly`, only
// the places where a boundary touches itself. After a failure the count so far.
int CountFaultsOfExistingFaces(const std::set<int>& faces, int& count, bool contactsOnly);

// The clashes of two faces; the first finds one at most. With `bothWays`, none if the check in the
// other order finds none, and that check's if the first one fails.
int CheckPair(MX_FACE_t first, MX_FACE_t second, int& count, bool bothWays);
int CheckPairFaults(MX_FACE_t first, MX_FACE_t second, const MX_FACE_check_pair_o_t& options,
                    std::vector<FaultRecord>& faults, bool bothWays);

// The fault that stands for a mesh defect; false for a defect that has none.
bool TranslateSplitToken(int defect, MX_FAULT_t& fault);
// The defects of a face's mesh, then the faults of its check. Once the defects have been found, the
// mesh check in `options` is switched off, and stays off.
int CheckMeshFaults(MX_FACE_t face, const MX_MESH_find_defects_o_t& meshOptions,
                    MX_FACE_check_o_t& options, std::vector<FaultRecord>& faults);

}  // namespace mendrix::ToMXApi::Face
