// A trimmed sheet body made from a face, or from a chain of fins.
#pragma once

#include <vector>

#include "api/track_record.h"

namespace mendrix {

class MakeTrimSheet {
 public:
  // From the curves of a chain of fins.
  MakeTrimSheet(int version, const std::vector<int>& fins, double tolerance, bool reverseTrim);
  // From the face's trim data. `mode` 0 is the whole face.
  MakeTrimSheet(int version, MX_FACE_t face, int mode, double tolerance, bool reverseTrim);
  ~MakeTrimSheet();
  MakeTrimSheet(const MakeTrimSheet&) = delete;
  MakeTrimSheet& operator=(const MakeTrimSheet&) = delete;

  // Sets the first two flags of the sheet options to false.
  void ClearSheetOptionFlags();
  // The kernel's code, 0 on success. The caller presets `status`; the sheet is sound while it
  // stays as preset.
  int Make(MX_BODY_t& sheet, int& status, std::vector<TrackRecord>& tracks);
};

}  // namespace mendrix
