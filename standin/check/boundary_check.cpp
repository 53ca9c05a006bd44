// A face's boundary against itself.
#include "check/stages.h"
#include "geometry/intersect/curve_curve.h"
#include "geometry/pieces.h"

namespace standin {
namespace {

// The zone of a contact is known only to about the resolution.
constexpr double kZoneSlack = 2 * kLengthResolution;

std::vector<Corner> CornersOf(const Path& first, const Path& second) {
  std::vector<Corner> corners;
  for (const auto* corner : {&first.start, &first.end, &second.start, &second.end}) {
    if (*corner) corners.push_back(**corner);
  }
  return corners;
}

bool EndsAt(const Path& path, Tag vertex) {
  return (path.start && path.start->vertex == vertex) || (path.end && path.end->vertex == vertex);
}

// Whether the corner holds the point of the first path at `t`.
bool Holds(const Corner& corner, const Path& first, double t) {
  return Distance(first.curve->Point(t), corner.position) <= corner.precision + kZoneSlack;
}

// Fins that leave their common vertex side by side touch for a while. That is no fault as long as
// they do not coincide.
bool Excuses(const Corner& corner, const Path& first, const Path& second,
             const CurveMeeting& meeting) {
  const auto holds = [&](double t) { return Holds(corner, first, t); };
  const bool isCommon = EndsAt(first, corner.vertex) && EndsAt(second, corner.vertex);
  if (!isCommon && corner.precision <= kExactPrecision) return false;
  const Interval zone = meeting.firstZone;
  if (meeting.kind == MeetingKind::kOverlap) {
    return holds(zone.low) && holds(zone.Middle()) && holds(zone.high);
  }
  return holds(meeting.first) || (isCommon && (holds(zone.low) || holds(zone.high)));
}

// Whether a meeting short of an overlap is excused, whatever else is found of it, by a vertex that
// both fins end at and that holds an end of its zone: most fins meet only their neighbours, there,
// and the meeting need not be worked out further.
bool IsExcusedByItsZone(const Path& first, const Path& second, Interval zone) {
  return std::ranges::any_of(CornersOf(first, second), [&](const Corner& corner) {
    return EndsAt(first, corner.vertex) && EndsAt(second, corner.vertex) &&
           (Holds(corner, first, zone.low) || Holds(corner, first, zone.high));
  });
}

void ReportMeeting(const Path& first, const Path& second, const CurveMeeting& meeting,
                   FaultList& faults) {
  Vec3 point = meeting.point;
  for (const Corner& corner : CornersOf(first, second)) {
    if (Excuses(corner, first, second, meeting)) return;
    if (Distance(corner.position, meeting.point) <= kZoneSlack) point = corner.position;
  }
  faults.Add(MX_FAULT_boundary_crosses, first.fin, second.fin, point);
}

// The fins, ascending, whose boxes meet the box.
std::vector<int> FinsNear(const TrimmedSurface& face, const Box& box) {
  std::vector<int> near;
  face.FinTree().ForEachOverlap(box, [&](int index) { near.push_back(index); });
  std::ranges::sort(near);
  return near;
}

// Two straight fins that part at a fair angle from a common end meet nowhere else.
bool PartAtCommonEnd(const Path& first, const Path& second) {
  constexpr double kFairSine = 1e-2;
  if (first.curve->Kind() != CurveKind::kLine || second.curve->Kind() != CurveKind::kLine ||
      AreParallel(first.Tangent(first.interval.low), second.Tangent(second.interval.low),
                  kFairSine)) {
    return false;
  }
  const auto leadsInto = [](const Path& from, const Path& to) {
    return from.end && to.start && from.end->vertex == to.start->vertex &&
           Distance(from.PointAt(1), to.PointAt(0)) <= kLengthResolution;
  };
  return leadsInto(first, second) || leadsInto(second, first);
}

void CheckFinPairs(const TrimmedSurface& face, FaultList& faults) {
  const std::vector<const Path*>& fins = face.Fins();
  const auto mayMeet = [](const Path& first, const Path& second) {
    return first.edge != second.edge && !PartAtCommonEnd(first, second);
  };
  for (const auto& [a, b] : face.NearFinPairs(mayMeet)) {
    const ZoneTest isExcused = [first = fins[a], second = fins[b]](Interval zone) {
      return IsExcusedByItsZone(*first, *second, zone);
    };
    for (const CurveMeeting& meeting : face.FinMeetings(a, b, isExcused)) {
      ReportMeeting(*fins[a], *fins[b], meeting, faults);
    }
    if (faults.IsFull()) return;
  }
}

void CheckIsolatedVertices(const TrimmedSurface& face, FaultList& faults) {
  std::vector<const LoopShape*> earlier;
  for (const LoopShape& loop : face.Shape().loops) {
    if (!loop.isolatedVertex) continue;
    const Vec3 position = loop.isolatedVertex->position;
    for (const int index : FinsNear(face, Box::Around(position, kLengthResolution))) {
      const Path& fin = *face.Fins()[index];
      if (NearestOnPath(fin, position).distance <= kLengthResolution) {
        faults.Add(MX_FAULT_boundary_crosses, loop.loop, fin.fin, position);
      }
    }
    for (const LoopShape* other : earlier) {
      if (Distance(other->isolatedVertex->position, position) <= kLengthResolution) {
        faults.Add(MX_FAULT_boundary_crosses, other->loop, loop.loop, position);
      }
    }
    earlier.push_back(&loop);
  }
}

}  // namespace

void CheckBoundary(const TrimmedSurface& face, FaultList& faults) {
  KeepFindings(face.Findings(FaceTest::kBoundary), faults, [&](FaultList& found) {
    CheckFinPairs(face, found);
    CheckIsolatedVertices(face, found);
  });
}

}  // namespace standin
