/*
 * Makes a sheet from each face-connected piece of a body, then rebuilds the body itself from the
 * first sheet. The mark is set before any sheet exists, so a failure at any later piece undoes the
 * earlier ones as well.
 */
#include "core/healutil/regions/manifold_split.h"

#include <set>
#include <utility>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "kernel/body/manifold.h"
#include "kernel/body/topology.h"
#include "kernel/face/edits.h"
#include "kernel/face/neighbours.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool MakeSheetOfEachPiece(MX_BODY_t body, std::vector<int>& sheets) {
  std::vector<int> faces;
  if (Body::AskFacesVector(body, faces) != MX_ERROR_none) return false;
  std::set<int> placed;
  for (const MX_FACE_t face : faces) {
    // Faces that came with an earlier piece are passed over, so each piece yields one sheet.
    if (placed.contains(face)) continue;
    std::vector<int> piece;
    MX_BODY_t sheet = 0;
    if (Face::AskAdjacentComponent(face, piece) != MX_ERROR_none ||
        Face::MakeSheetBodies(piece, sheet) != MX_ERROR_none)
      return false;
    placed.insert(piece.begin(), piece.end());
    sheets.push_back(sheet);
  }
  return true;
}

}  // namespace

bool SplitBodyIntoManifolds(MX_BODY_t body, std::vector<int>& bodies) {
  ScopedMark mark;
  std::vector<int> sheets;
  if (!MakeSheetOfEachPiece(body, sheets) ||
      (!sheets.empty() && Body::MakeManifold(body, sheets.front()) != MX_ERROR_none)) {
    mark.RollBack();
    return false;
  }
  // A body without faces succeeds and leaves `bodies` as it was.
  if (sheets.empty()) return true;
  sheets.front() = body;
  bodies = std::move(sheets);
  return true;
}

}  // namespace mendrix
