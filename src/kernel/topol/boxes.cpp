#include "kernel/topol/boxes.h"

#include "kernel/collect.h"
#include "kernel/values/box.h"

namespace mendrix::ToMXApi::Topol {

int FindBox(MX_TOPOL_t topol, MX_BOX_t& box) { return AskValue(MX_TOPOL_find_box, topol, box); }

int FindBoxExtended(MX_TOPOL_t topol, double margin, MX_BOX_t& box) {
  const int code = FindBox(topol, box);
  if (code == MX_ERROR_none) GrowBox(box, margin);
  return code;
}

int FindBoxOfTopolSet(const std::set<int>& topols, MX_BOX_t& box) {
  return FindBoxOfTopolVector({topols.begin(), topols.end()}, box);
}

int FindBoxOfTopolVector(const std::vector<int>& topols, MX_BOX_t& box) {
  std::vector<MX_BOX_t> boxes;
  const int code = AskValueOfAll(MX_TOPOL_find_box, topols, boxes);
  box = boxes.empty() ? MX_BOX_t{} : boxes.front();
  for (const MX_BOX_t& further : boxes) UniteBoxes(box, further);
  return code;
}

int FindNonAlignedBox(MX_TOPOL_t topol, MX_NABOX_t& box, bool fine) {
  const MX_TOPOL_find_nabox_o_t options{
      .o_t_version = 5,
      .frame = {.axis = {0, 0, 1}, .ref_direction = {1, 0, 0}},
      .quality = fine ? MX_NABOX_quality_fine : MX_NABOX_quality_ordinary,
      .scope = MX_MEASURE_scope_default};
  box.box = {};
  return MX_TOPOL_find_nabox(1, &topol, nullptr, &options, &box);
}

}  // namespace mendrix::ToMXApi::Topol
