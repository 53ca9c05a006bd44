// The cleaner of one face of a sheet body: repairs at the points where its boundary crosses
// itself, and of its loops.
#pragma once

#include <vector>

#include "api/track_record.h"
#include "core/kw/face.h"

namespace mendrix {

// Built on the stack for one face. A successful run leaves one repaired sheet body, the result
// body; a failed one may leave the model changed, so callers run it under a mark.
class SheetFaceCleaner : public KW_Face {
 public:
  // `depth` is 0 for a cleaner made by the face fault remover.
  SheetFaceCleaner(MX_FACE_t face, double tolerance, int version, int depth);
  ~SheetFaceCleaner() override;

  bool Clean(double tolerance);

  // Keep track records of the entities that the run replaces.
  void SetTracking(bool tracking) { tracking_ = tracking; }
  std::vector<TrackRecord> GetTrackRecords() const { return trackRecords_; }
  // 0 until a run succeeds.
  MX_BODY_t ResultBody() const { return resultBody_; }

 private:
  MX_BODY_t resultBody_ = MX_ENTITY_null;
  std::vector<TrackRecord> trackRecords_;
  bool tracking_ = false;
};

}  // namespace mendrix
