// The manager's log of entities that were replaced or split while regions were removed, so that
// later steps find what stands for an entity now, and so that a rolled-back step can be forgotten.
#include <algorithm>

#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/manager/narrow_feature_manager.h"

namespace mendrix {
namespace {

bool DiscardsChanges(int version) { return IsVersionAtLeast(version, Release(37, 0, 7)); }

}  // namespace

void NarrowFeatureManager::RecordReplacement(int oldEntity, int newEntity) {
  if (oldEntity == newEntity) return;
  replacementRecords[oldEntity] = {newEntity, changeSerial++};
}

void NarrowFeatureManager::RecordSplit(int entity, int part) {
  if (entity == part) return;
  auto& parts = splitRecords[entity];
  parts[entity] = changeSerial;
  parts[part] = changeSerial;
  ++changeSerial;
}

void NarrowFeatureManager::RecordEdgeVertices(MX_EDGE_t edge, MX_VERTEX_t first,
                                              MX_VERTEX_t second) {
  edgeVertexRecords.try_emplace(edge, first, second);
}

bool NarrowFeatureManager::LookupEdgeVertices(MX_EDGE_t edge, MX_VERTEX_t& first,
                                              MX_VERTEX_t& second) const {
  first = second = MX_ENTITY_null;
  const auto record = edgeVertexRecords.find(edge);
  if (record == edgeVertexRecords.end()) return false;
  std::tie(first, second) = record->second;
  return true;
}

// A split entity stands for the parts recorded after it was reached, a replaced one for its
// replacement, recursively. A replacement is followed once per entity, which ends a walk through
// records that replace entities by one another in a cycle.
bool NarrowFeatureManager::ResolveCurrentEntities(int entity, std::vector<int>& current) {
  current.clear();
  std::set<int> frontier{entity};
  std::set<int> leaves;
  std::set<int> replacedOnce;
  std::map<int, std::int64_t> reachedAt;
  while (!frontier.empty()) {
    std::set<int> next;
    for (const int x : frontier) {
      if (const auto split = splitRecords.find(x); split != splitRecords.end()) {
        const auto reached = reachedAt.find(x);
        std::int64_t since = reached == reachedAt.end() ? -1 : reached->second;
        bool anyPart = false;
        for (const auto& [part, serial] : split->second) {
          if (serial > since) {
            next.insert(part);
            anyPart = true;
          }
        }
        since = std::max(since, split->second.try_emplace(x, 0).first->second);
        reachedAt[x] = since;
        if (anyPart) continue;
      }
      if (const auto replaced = replacementRecords.find(x);
          replaced != replacementRecords.end() && replacedOnce.insert(x).second) {
        next.insert(replaced->second.first);
        reachedAt[replaced->second.first] = replaced->second.second;
        continue;
      }
      leaves.insert(x);
    }
    frontier = std::move(next);
  }
  for (const int leaf : leaves) {
    if (IsEntity(leaf)) current.push_back(leaf);
  }
  return true;
}

void NarrowFeatureManager::DiscardChangesSince(std::int64_t serial) {
  if (serial < 1 || !DiscardsChanges(version)) return;
  std::erase_if(replacementRecords,
                [serial](const auto& record) { return record.second.second >= serial; });
  for (auto split = splitRecords.begin(); split != splitRecords.end();) {
    std::erase_if(split->second, [serial](const auto& part) { return part.second >= serial; });
    split = split->second.empty() ? splitRecords.erase(split) : std::next(split);
  }
}

}  // namespace mendrix
