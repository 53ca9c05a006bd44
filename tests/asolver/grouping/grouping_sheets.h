// Square sheets whose planes the grouping tests merge, and the surface record that a grouping
// leaves on a face.
#pragma once

#include <numbers>

#include "core/asolver/surface_attribs.h"
#include "support/builders.h"

namespace mendrix::grouping_sheets {

// A square sheet in the plane z = height, facing up or, turned over, down.
struct Sheet {
  MX_FACE_t face;
  MX_SURF_t plane;
};

inline Sheet SheetAt(double height, bool facingDown = false, double x = 0) {
  MX_BODY_t body = support::RectangleSheet(0.1, 0.1, {x, 0, height});
  if (facingDown) body = support::Rotate(body, {{0.05, 0.05, height}, {1, 0, 0}}, std::numbers::pi);
  const MX_FACE_t face = support::Ask(MX_BODY_ask_faces, body).front();
  return {face, support::Get(MX_FACE_ask_surf, face)};
}

// The surface that the face's record names, its sense and origin; 0 without a record.
struct Record {
  MX_SURF_t surface = MX_ENTITY_null;
  bool sense = true;
  int origin = -1;
};

inline Record RecordOf(MX_FACE_t face) {
  Record record;
  if (!FaceSimpSurfAttrib(face).Ask(record.surface, record.sense, &record.origin)) return {};
  return record;
}

}  // namespace mendrix::grouping_sheets
