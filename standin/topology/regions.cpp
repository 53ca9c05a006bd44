// Bringing a body's shells and regions into line with how its faces divide space.
#include "topology/regions.h"

#include <map>
#include <set>

#include "model/events.h"
#include "topology/edit.h"
#include "topology/space_division.h"

namespace standin {
namespace {

// For each old shell or region, how much of some content it held.
using Shares = std::map<Tag, int>;

Shares OldShellsOf(const ShellContent& content, Body body) {
  Shares shares;
  for (const FaceSide& side : content.sides) ++shares[side.Shell()];
  for (Edge wire : content.wires) ++shares[wire.Data().shell];
  for (Vertex acorn : content.acorns) ++shares[acorn.Data().shell];
  std::erase_if(shares, [&](const auto& share) { return PartOf(share.first) != body; });
  return shares;
}

Shares OldRegionsOf(const Space& space, Body body) {
  Shares shares;
  for (const ShellContent& content : space.shells) {
    for (const auto& [shell, count] : OldShellsOf(content, body)) {
      shares[Shell(shell).Region()] += count;
    }
  }
  return shares;
}

// Hands the old shells or regions on to the new ones, and announces what splits and merges.
class Succession {
 public:
  void Reserve(Tag old, const Shares& shares) {
    taken_.insert(old);
    NoteHeir(old, shares);
  }

  // The old entity with the largest share that is still free, or else one that `make` makes.
  template <class Make>
  Tag Choose(const Shares& shares, Make make) {
    Tag chosen = Largest(shares, [&](Tag old) { return !taken_.contains(old); });
    if (!chosen) {
      chosen = make();
      if (const Tag original = Largest(shares, [](Tag) { return true; })) OnSplit(original, chosen);
    }
    Reserve(chosen, shares);
    return chosen;
  }

  // Whether the old entity has found no successor and must go.
  bool Retire(Tag old) const {
    if (taken_.contains(old)) return false;
    if (const auto heir = heirs_.find(old); heir != heirs_.end()) OnMerge(heir->second, old);
    return true;
  }

 private:
  template <class Admits>
  static Tag Largest(const Shares& shares, Admits admits) {
    Tag largest = 0;
    for (const auto& [old, count] : shares) {
      if (admits(old) && (!largest || count > shares.at(largest))) largest = old;
    }
    return largest;
  }

  void NoteHeir(Tag heir, const Shares& shares) {
    for (const auto& [old, count] : shares) heirs_.try_emplace(old, heir);
  }

  std::set<Tag> taken_;
  std::map<Tag, Tag> heirs_;
};

Solidity Resolved(Solidity solidity, Body body) {
  if (solidity != Solidity::kByType) return solidity;
  if (body.IsSolid()) return Solidity::kAlternating;
  return body.IsGeneral() ? Solidity::kInherited : Solidity::kNone;
}

// A space with what it inherits, read before anything is changed.
struct RegionPlan {
  const Space* space = nullptr;
  Shares oldRegions;
  bool solid = false;
};

RegionPlan PlanRegion(const Space& space, Body body, Solidity solidity) {
  RegionPlan plan{&space, OldRegionsOf(space, body)};
  if (solidity == Solidity::kAlternating) plan.solid = space.depth % 2 == 1;
  if (solidity == Solidity::kInherited && space.depth > 0) {
    int balance = 0;
    for (const auto& [old, count] : plan.oldRegions) {
      balance += Region(old).IsSolid() ? count : -count;
    }
    plan.solid = balance > 0;
  }
  return plan;
}

// Returns whether anything had to move.
bool Fill(Shell shell, const ShellContent& content) {
  bool moved = false;
  const auto put = [&](const auto& member, Tag present) {
    if (present == shell) return;
    SetShell(member, shell);
    moved = true;
  };
  for (const FaceSide& side : content.sides) put(side, side.Shell());
  for (Edge wire : content.wires) put(wire, wire.Data().shell);
  for (Vertex acorn : content.acorns) put(acorn, acorn.Data().shell);
  return moved;
}

}  // namespace

bool RebuildRegions(Body body, Solidity solidity) {
  solidity = Resolved(solidity, body);
  const std::vector<Space> spaces = DivideSpace(body);
  std::vector<RegionPlan> plans;
  for (const Space& space : spaces) plans.push_back(PlanRegion(space, body, solidity));

  bool changed = false;
  Succession regions;
  Succession shells;
  regions.Reserve(body.Outside(), plans.front().oldRegions);
  for (const RegionPlan& plan : plans) {
    const auto makeRegion = [&] { return MakeRegion(body, plan.solid); };
    const Region region = &plan == &plans.front()
                              ? body.Outside()
                              : Region(regions.Choose(plan.oldRegions, makeRegion));
    if (region.IsSolid() != plan.solid) {
      SetSolid(region, plan.solid);
      changed = true;
    }
    for (const ShellContent& content : plan.space->shells) {
      const Shell shell(
          shells.Choose(OldShellsOf(content, body), [&] { return MakeShell(region); }));
      if (shell.Region() != region) {
        MoveShell(shell, region);
        changed = true;
      }
      changed |= Fill(shell, content);
    }
  }

  for (Shell shell : body.Shells()) {
    if (!shells.Retire(shell)) continue;
    KillShell(shell);
    changed = true;
  }
  for (Region region : body.Regions()) {
    if (!regions.Retire(region)) continue;
    KillRegion(region);
    changed = true;
  }
  if (solidity == Solidity::kAlternating) changed |= TurnFacesOutwards(body);
  return changed;
}

}  // namespace standin
