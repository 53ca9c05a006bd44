#include "core/smallent/operations/small_entity_finds.h"

#include <algorithm>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "core/smallent/faces/small_face_finder.h"
#include "core/smallent/operations/output_blocks.h"
#include "debug/structure_table.h"

namespace mendrix {
namespace {

using FaceOptions = MND_BODY_find_small_faces_o_t;

}  // namespace

int VHL_BodyFindSmallFaces::CheckOptions(MX_BODY_t body, const FaceOptions* options) {
  if (!ReadOptions(options, options_,
                   {{&FaceOptions::mnd_version, {.from = 2}},
                    &FaceOptions::face_size,
                    {&FaceOptions::thread_safety_policy, {.from = 3}}})) {
    return MND_ERROR_bad_value;
  }
  LogOptions(body);
  if (const int code = OptionValues().Finite(options_.face_size).Refusal()) return code;
  RequireBody(body, BodyTypes::kSolidOrSheet);
  return TakeBody(body, options_.thread_safety_policy, options_.mnd_version);
}

int VHL_BodyFindSmallFaces::Run() {
  SmallFaceFinder finder(body_, options_.face_size, version_);
  // A search that fails finds no small faces.
  finder.Identify(faces_, sizes_);
  count_ = static_cast<int>(faces_.size());
  return MND_ERROR_no_errors;
}

int VHL_BodyFindSmallFaces::Output(int& nFaces, MX_FACE_t*& faces, double*& sizes) const {
  nFaces = 0;
  faces = nullptr;
  sizes = nullptr;
  int code = MX_ERROR_none;
  if (count_ >= 1) {
    code = MakeFaceArrays(faces_, sizes_, faces, sizes);
    if (code == MX_ERROR_none) nFaces = count_;
  }
  LogResults(nFaces, faces, sizes);
  return code;
}

void VHL_BodyFindSmallFaces::LogOptions(MX_BODY_t body) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options_);
  });
}

void VHL_BodyFindSmallFaces::LogResults(int nFaces, const MX_FACE_t* faces,
                                        const double* sizes) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddEntities("FACE", "returned_faces", {faces, faces ? std::size_t(nFaces) : 0});
    arguments.Add(NumberArray("double[]", "face_sizes", nFaces, sizes));
  });
}

}  // namespace mendrix

MND_ERROR_t MND_BODY_find_small_faces(MX_BODY_t body, const MND_BODY_find_small_faces_o_t* options,
                                      int* n_returned_faces, MX_FACE_t** returned_faces,
                                      double** face_sizes) {
  return mendrix::RunOperation<mendrix::VHL_BodyFindSmallFaces>(
      __func__, {options, n_returned_faces, returned_faces, face_sizes},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) {
        return operation.Output(*n_returned_faces, *returned_faces, *face_sizes);
      });
}
