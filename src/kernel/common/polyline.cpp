/*
 * Reads polylines, creates them and cuts stretches out of them. AskPlineValues and SubPline both
 * read through AskPlinePositions, and SubPline hands the stretch it has walked to CreatePline.
 * Closure is held as a flag and not as a repeated end position, so code that walks the positions
 * has to add the closing step itself.
 */
#include "kernel/common/polyline.h"

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Common {
namespace {

bool Coincide(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return DistanceSquared(a, b) < kLinearResolutionSquared;
}

}  // namespace

int AskPline(MX_PLINE_t polyline, MX_PLINE_form_t& form) { return MX_PLINE_ask(polyline, &form); }

int AskPlineValues(MX_PLINE_t polyline, MX_VECTOR_t& start, MX_VECTOR_t& end, bool& closed) {
  std::vector<MX_VECTOR_t> positions;
  const int code = AskPlinePositions(polyline, positions, nullptr, &closed);
  // Empty after a failure or for a polyline without positions; front and back would then be
  // undefined.
  if (positions.empty()) return code;
  start = positions.front();
  end = closed ? positions.front() : positions.back();
  return code;
}

int AskPlinePositions(MX_PLINE_t polyline, std::vector<MX_VECTOR_t>& positions, double* baseParam,
                      bool* closed) {
  MX_PLINE_form_t form{};
  if (const int code = AskPline(polyline, form)) return code;
  AddAll(positions, KernelArray(form.positions, form.n_positions));
  if (baseParam) *baseParam = form.first_parameter;
  if (closed) *closed = form.is_closed;
  return MX_ERROR_none;
}

int CreatePline(const std::vector<MX_VECTOR_t>& positions, MX_PLINE_t& polyline) {
  // The repeated end is dropped and the flag set instead: A, B, C, A becomes three positions and
  // closed.
  const bool closed = !positions.empty() && Coincide(positions.front(), positions.back());
  // The form serves for asking too, hence its pointer's type; creation only reads it.
  const MX_PLINE_form_t form{.n_positions = CountOf(positions) - (closed ? 1 : 0),
                             .positions = const_cast<MX_VECTOR_t*>(positions.data()),
                             .is_closed = closed};
  return MX_PLINE_create(&form, &polyline);
}

int SubPline(MX_PLINE_t polyline, const MX_VECTOR_t& from, const MX_VECTOR_t& to, bool forward,
             MX_PLINE_t& part) {
  part = MX_ENTITY_null;
  std::vector<MX_VECTOR_t> positions;
  bool closed = false;
  if (const int code = AskPlinePositions(polyline, positions, nullptr, &closed)) return code;

  const std::size_t count = positions.size();
  // The count stands for "not found". If `from` and `to` coincide, the first test takes every
  // match, so `last` stays unfound and the call fails.
  std::size_t first = count, last = count;
  for (std::size_t index = 0; index < count; ++index) {
    if (Coincide(positions[index], from)) {
      first = index;
    } else if (Coincide(positions[index], to)) {
      last = index;
    }
  }
  if (first == count || last == count) return MX_ERROR_unsuitable_entity;
  if (!closed && forward != (first < last)) return MX_ERROR_unsuitable_entity;

  // Modulo the count, adding count - 1 goes back by one. With four positions, 1 to 3 backwards
  // visits 1, 0, 3, and 3 to 1 forwards visits 3, 0, 1.
  const std::size_t step = forward ? 1 : count - 1;
  std::vector<MX_VECTOR_t> stretch;
  for (std::size_t index = first; index != last; index = (index + step) % count) {
    stretch.push_back(positions[index]);
  }
  stretch.push_back(positions[last]);
  return CreatePline(stretch, part);
}

}  // namespace mendrix::ToMXApi::Common
