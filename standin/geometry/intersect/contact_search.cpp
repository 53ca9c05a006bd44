/*
 * Finds where a gap vector shrinks to within a tolerance, by sampling a span of the parameter and
 * halving it until a part can be dismissed or solved. FindContacts takes the first samples, and
 * the recursion hands them on to its halves. Contacts reach the caller's list in order of
 * parameter, which the joining of neighbours depends on. Polish and StaysClosed look closer at a
 * contact once it is found.
 */
#include "geometry/intersect/contact_search.h"

#include <array>

#include "geometry/scalar_search.h"

namespace standin {
namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxSpans = 20000;
// Below this share of the tolerance, a gap's departure from a straight line does not matter.
constexpr double kNegligibleBend = 0.01;
// A gap that bends by less than this share of its change has one minimum.
constexpr double kSteadyBend = 0.05;
constexpr double kRoundingDistance = 1e-15;

// The gaps at the ends and quarters of a span.
using SpanGaps = std::array<Vec3, 5>;

// Compares samples with where a steady straight run would be, so uneven speed counts as bend too.
// Gaps of 0, 1, 4, 9 and 16 along one line give 4, as the middle one should be 8.
double Bend(const SpanGaps& gaps) {
  double bend = 0;
  for (int i = 1; i < 4; ++i) {
    bend = std::max(bend, Distance(gaps[i], Lerp(gaps[0], gaps[4], 0.25 * i)));
  }
  return bend;
}

class ContactSearch {
 public:
  ContactSearch(const GapFunction& gap, double tolerance, std::vector<Contact>& contacts)
      : gap_(gap), tolerance_(tolerance), contacts_(contacts) {}

  void Search(Interval span, double length, Vec3 atStart, Vec3 atMiddle, Vec3 atEnd, int depth) {
    const SpanGaps gaps{atStart, gap_(span.At(0.25)), atMiddle, gap_(span.At(0.75)), atEnd};
    Contact whole{span};
    double farthest = 0;
    for (int i = 0; i < 5; ++i) {
      if (!IsFinite(gaps[i])) return;
      whole.Absorb({span, span.At(0.25 * i), Length(gaps[i])});
      farthest = std::max(farthest, Length(gaps[i]));
    }
    if (farthest <= tolerance_) return Add(whole);

    const double bend = Bend(gaps);
    // A distance changes no faster than the point moves. With length 2, least sample 1.5 and
    // tolerance 0.1, the span is dropped, as 1.5 - 1 is still too far.
    const bool outOfReach = whole.distance - 0.5 * length > tolerance_;
    if (outOfReach || DistanceToSegment({}, atStart, atEnd) - 2 * bend > tolerance_) return;
    if (bend <= kNegligibleBend * tolerance_) return AddStraight(span, atStart, atEnd);
    if (bend <= kSteadyBend * Distance(atStart, atEnd) && AddCrossing(span, atEnd - atStart))
      return;
    if (depth == kMaxDepth || ++spans_ > kMaxSpans) return;
    // The lower half goes first because Add compares a contact only with the last in the list.
    Search({span.low, span.Middle()}, 0.5 * length, gaps[0], gaps[1], gaps[2], depth + 1);
    Search({span.Middle(), span.high}, 0.5 * length, gaps[2], gaps[3], gaps[4], depth + 1);
  }

 private:
  void AddStraight(Interval span, Vec3 atStart, Vec3 atEnd) {
    const Vec3 change = atEnd - atStart;
    // A gap from (-4, 3) to (6, 3) is nearest at 0.4. With tolerance 5, `spare` is 25 - 9 = 16 and
    // the half width 4 / 10, so the contact runs from 0 to 0.8.
    const double centre = -Dot(atStart, change) / SquaredLength(change);
    const double spare = Square(tolerance_) - SquaredLength(atStart + centre * change);
    // Put this way round, the test also stops the NaN that comes from a change of zero length.
    if (!(spare >= 0)) return;
    const Interval within =
        Common(Interval{centre, centre}.Grown(std::sqrt(spare) / Length(change)), {0, 1});
    if (within.IsEmpty()) return;
    const double nearest = span.At(within.Clamp(centre));
    Add({{span.At(within.low), span.At(within.high)}, nearest, Length(gap_(nearest))});
  }

  // The quick way to a clean crossing; false if the span holds anything else.
  bool AddCrossing(Interval span, Vec3 change) {
    const double root = FindRoot([&](double t) { return Dot(gap_(t), change); }, span);
    const double distance = Length(gap_(root));
    if (distance > 0.5 * tolerance_) return false;
    const double halfWidth = tolerance_ * span.Length() / Length(change);
    // A clean crossing has left the tolerance by three half widths from the root; otherwise Search
    // goes on halving.
    for (const double beside : {root - 3 * halfWidth, root + 3 * halfWidth}) {
      if (span.Contains(beside) && Length(gap_(beside)) <= tolerance_) return false;
    }
    Add({Common(Interval{root, root}.Grown(halfWidth), span), root, distance});
    return true;
  }

  void Add(const Contact& contact) {
    if (!contacts_.empty()) {
      Contact& last = contacts_.back();
      const double between = 0.5 * (last.zone.high + contact.zone.low);
      if (contact.zone.low <= last.zone.high || Length(gap_(between)) <= 2 * tolerance_) {
        return last.Absorb(contact);
      }
    }
    contacts_.push_back(contact);
  }

  const GapFunction& gap_;
  double tolerance_;
  std::vector<Contact>& contacts_;
  int spans_ = 0;
};

}  // namespace

void Contact::Absorb(const Contact& other) {
  zone.Add(other.zone);
  if (other.distance < distance) {
    nearest = other.nearest;
    distance = other.distance;
  }
}

void FindContacts(const GapFunction& gap, Interval span, double length, double tolerance,
                  std::vector<Contact>& contacts) {
  ContactSearch(gap, tolerance, contacts)
      .Search(span, length, gap(span.low), gap(span.Middle()), gap(span.high), 0);
}

void Polish(const GapFunction& gap, Interval limits, Contact& contact) {
  if (contact.distance > kRoundingDistance && contact.zone.Length() > 0) {
    // The squared length is smooth where the gap vanishes, unlike the length itself.
    const Minimum least =
        FindMinimum([&](double t) { return SquaredLength(gap(t)); }, contact.zone, 1e-6);
    contact.Absorb({contact.zone, least.at, std::sqrt(least.value)});
  }
  for (const double end : {limits.low, limits.high}) {
    if (contact.zone.Contains(end) && Length(gap(end)) <= contact.distance + kRoundingDistance) {
      contact.nearest = end;
      return;
    }
  }
}

bool StaysClosed(const GapFunction& gap, Interval zone, double tolerance) {
  constexpr double kSmallShare = 0.2;
  // At a straight crossing that fills the zone, the gap here is still 0.8 of the tolerance, well
  // over the share allowed.
  return Length(gap(zone.At(0.1))) < kSmallShare * tolerance &&
         Length(gap(zone.At(0.9))) < kSmallShare * tolerance;
}

}  // namespace standin
