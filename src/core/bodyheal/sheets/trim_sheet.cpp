/*
 * Builds a trimmed sheet body in two stages. The constructors gather a surface and its trim data,
 * from a chain of fins or from a whole face, and note in `prepared_` whether that worked. Make
 * then turns the trim data if asked, closes it and hands it to the kernel with the surface. The
 * tracker is fed at each stage, from source entity to curve and from curve to sheet, so that Make
 * can end by relating the face's entities to those of the sheet.
 */
#include "core/bodyheal/sheets/trim_sheet.h"

#include <set>

#include <vormel/memory.h>
#include <vormel/project.h>

#include "api/recovery.h"
#include "core/geomheal/trimdata/trim_data.h"
#include "kernel/body/regions.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"
#include "kernel/face/queries.h"
#include "kernel/face/trimmed_output.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/sheets.h"

namespace mendrix {

namespace {

// What a sheet that could not be prepared answers.
constexpr int kNotPrepared = 96;
// The trim data is closed with its gaps and crossings both treated.
constexpr int kCloseAll = 1;

// The entities of a face whose successors in the sheet are tracked.
constexpr MX_CLASS_t kTrackedClasses[] = {MX_CLASS_face, 2003, MX_CLASS_edge, 2002};

// Takes room for `count` elements from the kernel's allocator, so the array must go back through
// MX_MEMORY_free. `array` is not touched on failure, so a pointer that was null before stays null.
template <class T>
bool Allocate(int count, T*& array) {
  void* memory = nullptr;
  if (MX_MEMORY_alloc(sizeof(T) * static_cast<std::size_t>(count), &memory) != MX_ERROR_none) {
    return false;
  }
  array = static_cast<T*>(memory);
  return true;
}

}  // namespace

MakeTrimSheet::MakeTrimSheet(int version, const std::vector<int>& fins, double tolerance,
                             bool reverseTrim)
    : tolerance_(tolerance), reverseTrim_(reverseTrim), tracker_(version), version_(version) {
  // A constructor has no answer to give, so a failure is kept here and comes out later as
  // kNotPrepared from MakeSheet.
  prepared_ = CollectFinCurves(fins);
}

MakeTrimSheet::MakeTrimSheet(int version, MX_FACE_t face, int mode, double tolerance,
                             bool reverseTrim)
    : tolerance_(tolerance), reverseTrim_(reverseTrim), tracker_(version), version_(version) {
  prepared_ = CollectFaceTrimData(face, mode);
}

MakeTrimSheet::~MakeTrimSheet() {
  CleanUp([&] {
    FreeTrimData(trimData_);
    DeleteGeomIfUnowned(surface_);
  });
}

// Frees the four arrays but not the SP-curves whose tags they hold. Null arrays are skipped and
// the struct is emptied afterwards, so half-filled data can be passed and a second call does
// nothing.
void MakeTrimSheet::FreeTrimData(MX_SURF_trim_data_t& data) {
  for (const void* array :
       {static_cast<const void*>(data.spcurves), static_cast<const void*>(data.intervals),
        static_cast<const void*>(data.trim_loop), static_cast<const void*>(data.trim_set)}) {
    if (array != nullptr) MX_MEMORY_free(array);
  }
  data = MX_SURF_trim_data_t{};
}

void MakeTrimSheet::ClearSheetOptionFlags() {
  sheetOptions_.check_edges = MX_LOGICAL_false;
  sheetOptions_.check_self_contact = MX_LOGICAL_false;
}

// Turns each fin into SP-curves on a copy of the first fin's surface and stores them as trim data
// in the order of `fins`. The first failing query ends the collection, and no trim data is stored
// then.
bool MakeTrimSheet::CollectFinCurves(const std::vector<int>& fins) {
  MX_FACE_t firstFace = MX_ENTITY_null;
  MX_SURF_t faceSurf = MX_ENTITY_null;
  if (!fins.empty() && ToMXApi::Fin::AskFace(fins.front(), firstFace) == MX_ERROR_none) {
    bool sense = true;
    if (ToMXApi::Face::AskOrientedSurf(firstFace, faceSurf, sense) != MX_ERROR_none) {
      faceSurf = MX_ENTITY_null;
    }
    if (surface_ == MX_ENTITY_null && faceSurf != MX_ENTITY_null &&
        ToMXApi::Common::CopyEntity(faceSurf, surface_) == MX_ERROR_none &&
        surface_ != MX_ENTITY_null && !sense) {
      // The copy runs as the surface does; trim and sheet are turned to suit the face.
      reverseTrim_ = !reverseTrim_;
      reverseSheet_ = true;
    }
  }
  if (surface_ == MX_ENTITY_null) return false;
  // Related before the curves are made, so that the original surface leads to the copy that the
  // sheet is built on.
  tracker_.RelatePair(faceSurf, surface_);

  bool ok = true;
  std::vector<MX_CURVE_t> spcurves;
  std::vector<MX_INTERVAL_t> intervals;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    bool sense = true;
    MX_INTERVAL_t interval{};
    MX_EDGE_t edge = MX_ENTITY_null;
    if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
        (curve != MX_ENTITY_null && ToMXApi::Fin::FindInterval(fin, interval) != MX_ERROR_none) ||
        ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none) {
      ok = false;
      break;
    }
    // A fin without a curve of its own borrows its edge's curve, with the edge's interval.
    if (curve == MX_ENTITY_null) {
      MX_LOGICAL_t edgeSense = MX_LOGICAL_true;
      MX_LOGICAL_t positive = MX_LOGICAL_true;
      if (ToMXApi::Edge::AskOrientedCurveRaw(edge, curve, edgeSense) != MX_ERROR_none ||
          curve == MX_ENTITY_null || ToMXApi::Edge::FindInterval(edge, interval) != MX_ERROR_none ||
          ToMXApi::Fin::IsPositive(fin, positive) != MX_ERROR_none) {
        ok = false;
        break;
      }
      // The curve agrees with the fin when it is reversed against the edge twice or not at all. A
      // curve against its edge (false) on a negative fin (false) gives true; the same curve on a
      // positive fin gives false.
      sense = (edgeSense != MX_LOGICAL_false) == (positive != MX_LOGICAL_false);
    }
    int count = 0;
    MX_SPCURVE_t* made = nullptr;
    if (MX_CURVE_make_spcurves(curve, interval, surface_, MX_LOGICAL_false,
                               sense ? MX_LOGICAL_true : MX_LOGICAL_false, tolerance_, &count,
                               &made) != MX_ERROR_none) {
      ok = false;
      break;
    }
    // One curve may become several SP-curves, so each is stored with its own interval and related
    // to the same edge.
    for (int i = 0; i < count && ok; ++i) {
      MX_INTERVAL_t range{};
      if (ToMXApi::Curve::AskInterval(made[i], range) != MX_ERROR_none) {
        ok = false;
        break;
      }
      spcurves.push_back(made[i]);
      intervals.push_back(range);
      tracker_.RelatePair(edge, made[i]);
    }
    // Only the array is released; the SP-curves live on through the tags copied from it.
    if (made != nullptr) MX_MEMORY_free(made);
    if (!ok) break;
  }
  const int count = static_cast<int>(spcurves.size());
  if (ok && count > 0) {
    // The members not named here start as null. If the third allocation fails, FreeTrimData below
    // releases the first two arrays and skips the others.
    MX_SURF_trim_data_t data{.n_spcurves = count};
    if (Allocate(count, data.spcurves) && Allocate(count, data.intervals) &&
        Allocate(count, data.trim_loop) && Allocate(count, data.trim_set)) {
      for (int i = 0; i < count; ++i) {
        data.spcurves[i] = spcurves[i];
        data.intervals[i] = intervals[i];
        // All curves share loop 0 and set 0, so the fins are treated as the boundary of a single
        // loop.
        data.trim_loop[i] = 0;
        data.trim_set[i] = 0;
      }
      trimData_ = data;
    } else {
      FreeTrimData(data);
      ok = false;
    }
  }
  face_ = firstFace;
  entityClass_ = MX_CLASS_face;
  return ok;
}

bool MakeTrimSheet::CollectFaceTrimData(MX_FACE_t face, int mode) {
  const MX_TRIM_STYLE_t style = mode == 0   ? MX_TRIM_STYLE_unconfined
                                : mode == 1 ? MX_TRIM_STYLE_confined
                                            : 13908;
  bool isFace = false;
  if (ToMXApi::Face::IsFace(face, isFace) != MX_ERROR_none || !isFace) {
    surface_ = MX_ENTITY_null;
    return false;
  }
  bool sense = true;
  std::vector<TrackRecord> records;
  if (ToMXApi::Face::OutputTrimmedSurface(face, tolerance_, style, sense, surface_, trimData_,
                                          records) != MX_ERROR_none) {
    surface_ = MX_ENTITY_null;
    return false;
  }
  // Only the sheet is turned for a face that runs against its surface; `reverseTrim_` stays as the
  // caller gave it, unlike in CollectFinCurves.
  reverseSheet_ = !sense;
  face_ = face;
  entityClass_ = MX_CLASS_face;
  tracker_.RelateTrackRecords(records);
  return true;
}

int MakeTrimSheet::MakeSheet(MX_BODY_t& sheet, int& status) {
  sheet = MX_ENTITY_null;
  if (!prepared_ || surface_ == MX_ENTITY_null) return kNotPrepared;
  // Without trim curves there is nothing to close, so the sheet is made from the surface alone and
  // `status` stays as preset.
  if (trimData_.n_spcurves == 0) return ToMXApi::Surf::MakeSheetBody(surface_, sheet);

  // The turned data replaces `trimData_` itself, so a second call would turn it back: one object
  // makes one sheet. The old arrays are freed only once the new ones are exported, so the member
  // holds a complete set either way.
  if (reverseTrim_) {
    VHL_TrimData reversed(trimData_);
    MX_SURF_trim_data_t turned{};
    if (reversed.Reverse() && reversed.Export(turned) == MX_ERROR_none) {
      FreeTrimData(trimData_);
      trimData_ = turned;
    } else {
      FreeTrimData(turned);
    }
  }
  VHL_TrimData closing(trimData_);
  closing.CloseGapsAndIntersections(tolerance_, kCloseAll);
  MX_SURF_trim_data_t closed{};
  int code = closing.Export(closed);
  if (code == MX_ERROR_none) {
    // Ties the curves that went into the closing to those that came out. This is the link between
    // the relations noted during collection and the kernel's records added below.
    tracker_.RelateArrays({trimData_.spcurves, static_cast<std::size_t>(trimData_.n_spcurves)},
                          {closed.spcurves, static_cast<std::size_t>(closed.n_spcurves)});
    // The caller's preset goes in as the starting value, so it survives if the kernel leaves the
    // status alone.
    MX_SHEET_t sheetStatus = status;
    std::vector<TrackRecord> records;
    code = ToMXApi::Surf::MakeSheetTrimmedTracked(surface_, closed, tolerance_, sheetOptions_,
                                                  sheet, sheetStatus, records);
    status = sheetStatus;
    if (code == MX_ERROR_none) {
      if (reverseSheet_) code = ToMXApi::Body::ReverseOrientation(sheet);
      tracker_.RelateTrackRecords(records);
    }
  }
  FreeTrimData(closed);
  return code;
}

// Makes the sheet, then builds the track records. When the making fails, or the sheet's faces
// cannot be listed, `tracks` stays empty and the code is that of the making.
int MakeTrimSheet::Make(MX_BODY_t& sheet, int& status, std::vector<TrackRecord>& tracks) {
  tracks.clear();
  const int code = MakeSheet(sheet, status);
  std::vector<int> faces;
  if (code != MX_ERROR_none || ToMXApi::Body::AskFacesVector(sheet, faces) != MX_ERROR_none) {
    return code;
  }
  tracker_.RelateOneToMany(face_, faces);
  // The tracker is reset and asked again for each class, and the answers are appended, so `tracks`
  // is grouped in the order of kTrackedClasses.
  for (const MX_CLASS_t trackedClass : kTrackedClasses) {
    std::vector<TrackRecord> records;
    tracker_.ResetFromBody(face_, {trackedClass});
    tracker_.UpdateFromBody(sheet, {trackedClass}, records);
    tracks.insert(tracks.end(), records.begin(), records.end());
  }
  return code;
}

}  // namespace mendrix
