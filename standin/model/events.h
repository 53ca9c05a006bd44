// What an edit tells the model, so that attributes, groups, identifiers and tracking follow it.
// Both entities must be live: announce an event before destroying the one that goes. Plain
// creation and destruction need no announcement. Events are undone with their transaction.
#pragma once

#include <span>
#include <vector>

#include "model/refusal.h"

namespace standin {

// `product` is a new piece of `original`: it gets copies of its attributes and joins its groups.
void OnSplit(Tag original, Tag product);

// `absorbed` is about to vanish into `survivor`, which joins its groups and gathers those of its
// attributes that an owner may hold several of.
void OnMerge(Tag survivor, Tag absorbed);

// `replacement` takes the place of `original`, with its attributes and groups.
void OnReplace(Tag original, Tag replacement);

// For tracking only: `product` was made from `original`, as an imprinted edge is from a curve.
void OnDerive(Tag original, Tag product);

struct CopyPair {
  Tag original;
  Tag copy;
};

// Announces one whole copying, once the copies are complete and linked. Attributes are copied.
// If a body is among the originals, so are its groups and the identifiers of its entities.
void OnCopy(std::span<const CopyPair> pairs);

// `absorbed`, a body, is about to vanish and its topology now belongs to `survivor`, which takes
// over its groups. OnMerge() of two bodies does this too.
void OnAbsorbBody(Tag survivor, Tag absorbed);

enum class TrackKind { kDeleted, kMerged, kCreated, kSplit, kDerived };

struct Track {
  TrackKind kind;
  std::vector<Tag> originals;
  std::vector<MX_CLASS_t> originalClasses;
  std::vector<Tag> products;
};

// Watches the rest of the call from its construction on.
class Tracking {
 public:
  Tracking();

  // The net effect so far on entities of the given classes or families: originals existed when
  // the watch began, products exist now, and whatever came and went between is left out.
  std::vector<Track> Tracks(const std::vector<MX_CLASS_t>& classes = {MX_CLASS_face, MX_CLASS_edge,
                                                                      MX_CLASS_vertex}) const;

  // The live entities of a class or family that were made since the watch began, in tag order.
  std::vector<Tag> Created(MX_CLASS_t wanted) const;

 private:
  std::size_t firstEvent_;
  Tag firstNewTag_;
};

}  // namespace standin
