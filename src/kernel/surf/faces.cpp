#include "kernel/surf/faces.h"

#include <algorithm>

#include <vormel/attach.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/face/measures.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Surf {
namespace {

void LimitToOnePeriod(const MX_PARAM_RANGE_t& param, double& low, double& high) {
  if (param.periodicity != MX_PERIODICITY_periodic || high - low <= IntervalLength(param.range))
    return;
  low = param.range.low;
  high = param.range.high;
}

}  // namespace

int AskPart(MX_SURF_t surf, MX_PART_t& part) { return MX_SURF_ask_part(surf, &part); }

int CountFaces(MX_SURF_t surf, int& count) { return AskCount(MX_SURF_ask_faces, surf, count); }

int AskFacesVector(MX_SURF_t surf, std::vector<int>& faces) {
  return Collect(MX_SURF_ask_faces, surf, faces);
}

int AskFacesSet(MX_SURF_t surf, std::set<int>& faces, Existing existing) {
  return Collect(MX_SURF_ask_faces, surf, faces, existing);
}

int AskFacesInSet(MX_SURF_t surf, const std::set<int>* filter, std::vector<int>& faces) {
  const int code = AskFacesVector(surf, faces);
  if (filter != nullptr && !filter->empty()) {
    std::erase_if(faces, [&](MX_FACE_t face) { return !filter->contains(face); });
  }
  return code;
}

int AskFacesUVBox(MX_SURF_t surf, MX_UVBOX_t& box, int& count, const std::set<int>* filter) {
  box = {};
  count = 0;
  std::vector<int> faces;
  if (const int code = AskFacesInSet(surf, filter, faces)) return code;
  for (const MX_FACE_t face : faces) {
    MX_UVBOX_t own{};
    if (const int code = Face::FindUVBox(face, own)) return code;
    if (++count == 1) box = own;
    box = {std::min(box.umin, own.umin), std::min(box.vmin, own.vmin), std::max(box.umax, own.umax),
           std::max(box.vmax, own.vmax)};
  }
  if (count < 2) return MX_ERROR_none;

  SurfParams params{};
  if (const int code = AskParamsRaw(surf, params)) return code;
  LimitToOnePeriod(params[0], box.umin, box.umax);
  LimitToOnePeriod(params[1], box.vmin, box.vmax);
  return MX_ERROR_none;
}

int AskUsingTopolsFinsAsEdges(MX_GEOM_t geom, std::vector<int>& topols) {
  topols.clear();
  std::vector<int> users;
  if (const int code = Geom::AskUsingTopols(geom, users)) return code;
  for (const MX_TOPOL_t user : users) {
    bool isFin = false;
    if (const int code = Fin::IsFin(user, isFin)) return code;
    MX_EDGE_t edge = MX_ENTITY_null;
    if (isFin) {
      if (const int code = Fin::AskEdge(user, edge)) return code;
    }
    topols.push_back(edge != MX_ENTITY_null ? edge : user);
  }
  return MX_ERROR_none;
}

int CachedIdentifier(std::map<int, int>& cache, MX_ENTITY_t entity) {
  const auto [entry, isNew] = cache.try_emplace(entity);
  if (isNew) entry->second = MXCall::EntityAskIdentifier(entity);
  return entry->second;
}

}  // namespace mendrix::ToMXApi::Surf
