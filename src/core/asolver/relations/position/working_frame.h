// Copies of a moving surface and two related ones, turned so that the moving surface's axis is
// the z axis and, where one of the others is a plane, that plane is x = 0.
#pragma once

#include <array>

#include "core/asolver/relations/position/position_steps.h"
#include "kernel/common/entity.h"
#include "kernel/scoped_geom.h"

namespace mendrix::position {

template <class MovingForm, class FirstForm, class SecondForm>
class WorkingFrame {
 public:
  // Copies and reads the surfaces and turns the moving one's axis onto z. False if the kernel
  // fails; the copies go with the frame.
  bool Open(MX_SURF_t moving, MX_SURF_t first, MX_SURF_t second) {
    const MX_SURF_t surfs[] = {moving, first, second};
    for (int i = 0; i < 3; ++i)
      if (ToMXApi::Common::CopyEntity(surfs[i], copies_[i].Out()) != MX_ERROR_none) return false;
    if (!Read()) return false;
    return !AlignDirectionsRotation(Axis(moving_), {0, 0, 1}, toAxis_) || Move(toAxis_);
  }

  // Turns the plane among the related surfaces to x = 0.
  template <class PlaneForm>
  bool PutPlaneAtZeroX(const PlaneForm& plane) {
    if (AlignDirectionsRotation(Axis(plane), {1, 0, 0}, toPlane_) && !Move(toPlane_)) return false;
    RigidTransform shift;
    shift.SetTranslation({-Location(plane).x, 0, 0});
    return Move(shift);
  }

  // Moves the copies so that the first related surface's axis passes through the origin.
  bool CentreOnFirst() {
    RigidTransform shift;
    shift.SetTranslation({-Location(first_).x, -Location(first_).y, 0});
    return Move(shift);
  }

  // The move in model space of a translation found in the frame. The frame's own translations
  // commute with it and drop out.
  RigidTransform ToModel(const RigidTransform& found) const {
    RigidTransform fromAxis, fromPlane;
    toAxis_.Inverse(fromAxis);
    toPlane_.Inverse(fromPlane);
    return fromAxis.Compose(fromPlane.Compose(found.Compose(toPlane_.Compose(toAxis_))));
  }

  // A result of the frame, with its move brought back to model space.
  RelationResult Answer(RelationResult result, const RigidTransform& found,
                        RigidTransform& move) const {
    if (result == RelationResult::kCorrectable) move = ToModel(found);
    return result;
  }

  const MovingForm& Moving() const { return moving_; }
  const FirstForm& First() const { return first_; }
  const SecondForm& Second() const { return second_; }

 private:
  bool Read() {
    return ReadForm(copies_[0].Get(), moving_) && ReadForm(copies_[1].Get(), first_) &&
           ReadForm(copies_[2].Get(), second_);
  }

  bool Move(const RigidTransform& transform) {
    for (ScopedEntity& copy : copies_) {
      MX_SURF_t moved = MX_ENTITY_null;
      if (!transform.TransformSurface(copy.Get(), moved)) return false;
      copy.Reset(moved);
    }
    return Read();
  }

  std::array<ScopedEntity, 3> copies_;
  MovingForm moving_{};
  FirstForm first_{};
  SecondForm second_{};
  RigidTransform toAxis_, toPlane_;  // the frame's turns; identities when none was needed
};

// A point of the frame on its xy plane.
inline MX_VECTOR_t Flat(const MX_VECTOR_t& point) { return {point.x, point.y, 0.0}; }

}  // namespace mendrix::position
