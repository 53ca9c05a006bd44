// A trimmed sheet body made from a face, or from a chain of fins.
#pragma once

#include <vector>

#include <vormel/sheets.h>

#include "api/entity_tracker.h"
#include "api/track_record.h"

namespace mendrix {

// Built on the stack, asked once to make its sheet. It owns its trim data and its copy of the
// surface (deleted unless a face came to use it); the sheet is the caller's.
class MakeTrimSheet {
 public:
  // From the fins' curves, made into SP-curves on a copy of the first fin's surface.
  MakeTrimSheet(int version, const std::vector<int>& fins, double tolerance, bool reverseTrim);
  // From the face's trim data. `mode` 0 leaves the curves unconfined, 1 confines them to the
  // surface's box, any other the kernel's third style.
  MakeTrimSheet(int version, MX_FACE_t face, int mode, double tolerance, bool reverseTrim);
  virtual ~MakeTrimSheet();
  MakeTrimSheet(const MakeTrimSheet&) = delete;
  MakeTrimSheet& operator=(const MakeTrimSheet&) = delete;

  // Lets the kernel leave the edges and the self-contact of the sheet unchecked.
  void ClearSheetOptionFlags();

  // The kernel's code, 0 on success, 96 when the preparation failed. The caller presets `status`;
  // the sheet is sound while it stays as preset. `tracks` is emptied first, then relates the
  // face's entities to the sheet's.
  int Make(MX_BODY_t& sheet, int& status, std::vector<TrackRecord>& tracks);

  bool CollectFinCurves(const std::vector<int>& fins);
  bool CollectFaceTrimData(MX_FACE_t face, int mode);
  int MakeSheet(MX_BODY_t& sheet, int& status);

 private:
  void FreeTrimData(MX_SURF_trim_data_t& data);

  MX_FACE_t face_ = MX_ENTITY_null;
  MX_CLASS_t entityClass_ = MX_CLASS_face;
  MX_SURF_t surface_ = MX_ENTITY_null;
  double tolerance_ = 0.0;
  bool reverseTrim_ = false;
  bool reverseSheet_ = false;
  MX_SURF_trim_data_t trimData_{};
  MX_SURF_make_sheet_trimmed_o_t sheetOptions_{.o_t_version = 4,
                                               .check_edges = MX_LOGICAL_true,
                                               .check_self_contact = MX_LOGICAL_true,
                                               .check_loops = MX_LOGICAL_true};
  bool prepared_ = false;
  MND_Tracker tracker_;
  int version_ = 0;
};

}  // namespace mendrix
