// Boils the events of a call down to their net effect.
#include <algorithm>
#include <map>
#include <set>

#include "model/call_log.h"
#include "model/events.h"
#include "model/store.h"

namespace standin {
namespace {

// What an entity owes to the entities that existed when the watch began.
struct Ancestry {
  std::set<Tag> parents;  // those that it is, or holds a piece of
  std::set<Tag> sources;  // those that it was only made from
};

// Replays the events in order and keeps, for each entity, the old ones that it goes back to. With
// firstNewTag 100, a kDescended event from 40 to 120 gives 120 the parent 40, and one from 120 to
// 130 hands 40 on; if the second event only made 130 from 120, then 40 would be a source of 130
// instead.
class Pedigree {
 public:
  Pedigree(std::span<const Event> events, Tag firstNewTag) : firstNewTag_(firstNewTag) {
    for (const Event& event : events) Add(event);
  }

  // The old entities that took part in an event, with their classes.
  const std::map<Tag, MX_CLASS_t>& Originals() const { return originals_; }

  Ancestry& Of(Tag entity) {
    const auto [place, isNew] = ancestries_.try_emplace(entity);
    // An old entity is its own parent, which is where each chain of ancestry starts.
    if (isNew && entity < firstNewTag_) place->second.parents.insert(entity);
    return place->second;
  }

  Track MakeTrack(TrackKind kind, const std::set<Tag>& originals, std::vector<Tag> products) const {
    Track track{kind, {originals.begin(), originals.end()}, {}, std::move(products)};
    for (Tag original : originals) track.originalClasses.push_back(originals_.at(original));
    return track;
  }

 private:
  void Add(const Event& event) {
    // The class comes from the event, since the entity may be dead by now.
    if (event.original < firstNewTag_) originals_[event.original] = event.originalClass;
    if (event.kind == Event::Kind::kDestroyed) return;
    if (event.product < firstNewTag_ && IsLive(event.product)) {
      originals_[event.product] = ClassOf(event.product);
    }
    // A copy, in case original and product are one entity: a set must not be given a range of
    // itself to insert.
    const Ancestry from = Of(event.original);
    Ancestry& to = Of(event.product);
    (event.kind == Event::Kind::kDescended ? to.parents : to.sources)
        .insert(from.parents.begin(), from.parents.end());
    to.sources.insert(from.sources.begin(), from.sources.end());
  }

  Tag firstNewTag_;
  std::map<Tag, MX_CLASS_t> originals_;
  std::map<Tag, Ancestry> ancestries_;
};

}  // namespace

Tracking::Tracking()
    : firstEvent_(RunningCall().events.size()),
      firstNewTag_(static_cast<Tag>(detail::entityTable.size())) {}

std::vector<Tag> Tracking::Created(MX_CLASS_t wanted) const {
  std::vector<Tag> created;
  for (Tag tag = firstNewTag_; tag < std::ssize(detail::entityTable); ++tag) {
    if (Is(tag, wanted)) created.push_back(tag);
  }
  return created;
}

std::vector<Track> Tracking::Tracks(const std::vector<MX_CLASS_t>& classes) const {
  const auto isWanted = [&](MX_CLASS_t entityClass) {
    return std::any_of(classes.begin(), classes.end(),
                       [&](MX_CLASS_t wanted) { return IsKindOf(entityClass, wanted); });
  };
  const std::span<const Event> events(RunningCall().events);
  // subspan() needs an offset within the span, so a log that has become shorter than it was at the
  // start yields no events.
  Pedigree pedigree(events.subspan(std::min(firstEvent_, events.size())), firstNewTag_);

  std::vector<Tag> candidates;
  for (const auto& [original, itsClass] : pedigree.Originals()) candidates.push_back(original);
  for (Tag created : Created(MX_CLASS_entity)) candidates.push_back(created);

  std::vector<Track> tracks;
  std::map<Tag, std::vector<Tag>> piecesOf;
  std::map<std::set<Tag>, std::vector<Tag>> madeFrom;
  // The parents of the wanted entities that live on. Sources are left out, so a dead original that
  // was only a source is also reported as deleted.
  std::set<Tag> accountedFor;
  for (Tag entity : candidates) {
    if (!IsLive(entity) || !isWanted(ClassOf(entity))) continue;
    const auto& [parents, sources] = pedigree.Of(entity);
    accountedFor.insert(parents.begin(), parents.end());
    if (parents.size() > 1) {
      tracks.push_back(pedigree.MakeTrack(TrackKind::kMerged, parents, {entity}));
    } else if (parents.size() == 1) {
      // An old entity whose one parent is itself has merely lived on, and is no piece of anything.
      if (entity >= firstNewTag_) piecesOf[*parents.begin()].push_back(entity);
    } else if (!sources.empty()) {
      madeFrom[sources].push_back(entity);
    } else {
      tracks.push_back(pedigree.MakeTrack(TrackKind::kCreated, {}, {entity}));
    }
  }
  for (auto& [original, pieces] : piecesOf) {
    // With 40 alive and 120 and 121 descended from it, the track is a split into 40, 120 and 121;
    // with 40 dead it is a derivation of 120 and 121.
    if (IsLive(original)) pieces.insert(pieces.begin(), original);
    const TrackKind kind = IsLive(original) ? TrackKind::kSplit : TrackKind::kDerived;
    tracks.push_back(pedigree.MakeTrack(kind, {original}, pieces));
  }
  for (const auto& [sources, products] : madeFrom) {
    tracks.push_back(pedigree.MakeTrack(TrackKind::kDerived, sources, products));
  }
  for (const auto& [original, itsClass] : pedigree.Originals()) {
    if (isWanted(itsClass) && !accountedFor.contains(original)) {
      tracks.push_back(pedigree.MakeTrack(TrackKind::kDeleted, {original}, {}));
    }
  }
  return tracks;
}

}  // namespace standin
