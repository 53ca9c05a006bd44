#include <algorithm>
#include <map>

#include <vormel/errors.h>
#include <vormel/sewing.h>

#include "api/recovery.h"
#include "core/bodyheal/sewing/heal_and_sew.h"
#include "kernel/body/checks.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

MND_BODY_fault_type_t FaultTypeOf(MX_SEW_PROBLEM_t problem) {
  switch (problem) {
    case MX_SEW_PROBLEM_unspecified: return MND_BODY_fault_type_sewing_problem_1;
    case MX_SEW_PROBLEM_open_gap: return MND_BODY_fault_type_gap;
    case MX_SEW_PROBLEM_non_manifold: return MND_BODY_fault_type_sewing_problem_2;
    case MX_SEW_PROBLEM_orientation: return MND_BODY_fault_type_sewing_problem_3;
    default: return MND_BODY_fault_type_unknown;
  }
}

// A fault before it is handed out: its entities are the library's until copied for a body.
struct PendingFault {
  MND_BODY_fault_type_t type = MND_BODY_fault_type_unknown;
  std::vector<MX_ENTITY_t> entities;
  MX_BOX_t location{};
};

// A fault that the body check finds on a returned body: it is listed as left unfixed, under the
// check's own token, at the point where the check found it.
PendingFault FaultOf(const FaultRecord& record) {
  PendingFault fault{record.token, {record.entity1}, {}};
  if (record.entity2 != MX_ENTITY_null) fault.entities.push_back(record.entity2);
  const MX_VECTOR_t& point = record.point;
  fault.location = {point.x, point.y, point.z, point.x, point.y, point.z};
  return fault;
}

// The vertex at which every edge of a gap meets, if there is one: a vertex of the first edge that
// every other edge also has; the second of the first edge's vertices where both are. A gap of one
// edge has no other edge to meet, and stays a gap.
MX_VERTEX_t MeetingVertex(const MX_SEW_problem_group_t& gap) {
  if (gap.n_entities < 2) return MX_ENTITY_null;
  ToMXApi::Edge::VertexPair first{};
  if (ToMXApi::Edge::AskVertices(gap.entities[0], first) != MX_ERROR_none) return MX_ENTITY_null;
  std::vector<ToMXApi::Edge::VertexPair> others(static_cast<std::size_t>(gap.n_entities - 1));
  for (int index = 1; index < gap.n_entities; ++index) {
    ToMXApi::Edge::AskVertices(gap.entities[index], others[static_cast<std::size_t>(index - 1)]);
  }
  MX_VERTEX_t meeting = MX_ENTITY_null;
  for (const MX_VERTEX_t vertex : first) {
    if (vertex == MX_ENTITY_null) continue;
    const bool sharedByAll =
        std::ranges::all_of(others, [&](const ToMXApi::Edge::VertexPair& pair) {
          return pair[0] == vertex || pair[1] == vertex;
        });
    if (sharedByAll) meeting = vertex;
  }
  return meeting;
}

PendingFault FaultOf(const MX_SEW_problem_group_t& record) {
  if (record.problem == MX_SEW_PROBLEM_open_gap) {
    if (const MX_VERTEX_t vertex = MeetingVertex(record)) {
      return {MND_BODY_fault_type_gap_at_vertex, {vertex}};
    }
  }
  PendingFault fault{FaultTypeOf(record.problem), {}};
  if (record.entities != nullptr && record.n_entities > 0) {
    fault.entities.assign(record.entities, record.entities + record.n_entities);
  }
  return fault;
}

// Whether hole filling has closed the gap since sewing reported it: none of its edges is still
// open.
bool IsFilledGap(const MX_SEW_problem_group_t& record) {
  if (record.problem != MX_SEW_PROBLEM_open_gap || record.entities == nullptr) return false;
  return std::none_of(record.entities, record.entities + record.n_entities, [](MX_ENTITY_t edge) {
    bool hasOneFin = false;
    return ToMXApi::Edge::IsType3701(edge, hasOneFin) == MX_ERROR_none && hasOneFin;
  });
}

// The body that an edge or a vertex belongs to; 0 for other entities and failed queries.
MX_BODY_t OwningBody(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return MX_ENTITY_null;
  MX_BODY_t body = MX_ENTITY_null;
  if (entityClass == MX_CLASS_edge) {
    ToMXApi::Edge::AskBody(entity, body);
  } else if (entityClass == MX_CLASS_vertex) {
    ToMXApi::Vertex::AskBody(entity, body);
  }
  return body;
}

template <class T>
T* Allocate(std::size_t count) {
  if (count == 0) return nullptr;
  void* memory = nullptr;
  if (ToMXApi::Common::AllocMemory(count * sizeof(T), memory) != MX_ERROR_none ||
      memory == nullptr) {
    throw CKWMildErrorException(MND_ERROR_insufficient_memory);
  }
  return static_cast<T*>(memory);
}

void FreeFaultLists(MND_BODY_fault_list_r_t* lists, std::size_t count) {
  for (std::size_t list = 0; lists != nullptr && list < count; ++list) {
    for (int fault = 0; fault < lists[list].n_faults; ++fault) {
      ToMXApi::Common::FreeMemory(lists[list].faults[fault].entities);
    }
    ToMXApi::Common::FreeMemory(lists[list].faults);
  }
  ToMXApi::Common::FreeMemory(lists);
}

}  // namespace

int VHL_BodyHealAndSew::BuildFaultList() {
  const std::size_t bodyCount = resultBodies_.size();
  std::vector<PendingFault> pending;
  pending.reserve(sewFaults_.size());
  for (const SewProblemGroup& record : sewFaults_) {
    if (!IsFilledGap(record)) pending.push_back(FaultOf(record));
  }

  // Each entity is asked for its body once; each fault goes to the bodies that own its entities.
  std::map<MX_BODY_t, std::size_t> bodyIndex;
  for (std::size_t index = 0; index < bodyCount; ++index) {
    bodyIndex.emplace(resultBodies_[index], index);
  }
  std::map<MX_ENTITY_t, MX_BODY_t> owners;
  std::vector<std::vector<std::size_t>> faultsOfBody(bodyCount);
  for (std::size_t fault = 0; fault < pending.size(); ++fault) {
    std::vector<bool> touched(bodyCount, false);
    for (const MX_ENTITY_t entity : pending[fault].entities) {
      auto [owner, isNew] = owners.try_emplace(entity, MX_ENTITY_null);
      if (isNew) owner->second = OwningBody(entity);
      const auto found = bodyIndex.find(owner->second);
      if (owner->second != MX_ENTITY_null && found != bodyIndex.end()) {
        touched[found->second] = true;
      }
    }
    for (std::size_t index = 0; index < bodyCount; ++index) {
      if (touched[index]) faultsOfBody[index].push_back(fault);
    }
  }
  // A body is returned clean or with what is wrong with it: after the sewing faults, the faults
  // that the body check still finds.
  for (std::size_t index = 0; index < bodyCount; ++index) {
    std::vector<FaultRecord> found;
    ToMXApi::Body::CheckFaultsByVersion(resultBodies_[index], found);
    for (const FaultRecord& record : found) {
      faultsOfBody[index].push_back(pending.size());
      pending.push_back(FaultOf(record));
    }
  }

  MND_BODY_fault_list_r_t* lists = nullptr;
  TryOrElse(
      [&] {
        lists = Allocate<MND_BODY_fault_list_r_t>(bodyCount);
        std::fill_n(lists, bodyCount, MND_BODY_fault_list_r_t{0, nullptr});
        for (std::size_t index = 0; index < bodyCount; ++index) {
          const std::vector<std::size_t>& own = faultsOfBody[index];
          lists[index].faults = Allocate<MND_BODY_fault_r_t>(own.size());
          for (const std::size_t fault : own) {
            const PendingFault& source = pending[fault];
            MND_BODY_fault_r_t& copy = lists[index].faults[lists[index].n_faults];
            copy = {.type = source.type,
                    .n_entities = static_cast<int>(source.entities.size()),
                    .entities = nullptr,
                    .location = source.location,
                    .value = 0.0};
            ++lists[index].n_faults;
            copy.entities = Allocate<MX_ENTITY_t>(source.entities.size());
            std::ranges::copy(source.entities, copy.entities);
          }
        }
        outBodies_ = Allocate<MX_BODY_t>(bodyCount);
        std::ranges::copy(resultBodies_, outBodies_);
      },
      [&] {
        FreeFaultLists(lists, bodyCount);
        throw;
      });
  outFaultLists_ = lists;
  return MND_ERROR_no_errors;
}

}  // namespace mendrix
