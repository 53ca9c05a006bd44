// Track records, which say what became of entities, and the list that each operation keeps of them.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include <vormel/tracking.h>

namespace mendrix {

// A record read back from a report keeps the report's type, which is none of these.
enum class TrackType {
  kUnknown = 0,
  kDeleted = 1030,           // originals only
  kMerged = 1031,            // several originals; the survivor is the one product
  kCreated = 1032,           // products only
  kSplit = 1033,             // one original, which is among the products
  kDerived = 1034,           // any other way from originals to products
  kReserved = 1035,          // written by nothing
  kGeometryReplaced = 1036,  // geometry replaced, refitted or rebuilt
  kMadeFromFace = 1037,      // new entities made from a face, which is the original
};

// One change. A record that is to be written to the report needs one class per original.
class TrackRecord {
 public:
  TrackRecord() = default;
  explicit TrackRecord(TrackType type) : type_(type) {}
  TrackRecord(std::vector<MX_ENTITY_t> originals, std::vector<MX_CLASS_t> originalClasses,
              TrackType type, std::vector<MX_ENTITY_t> products)
      : type_(type),
        originals_(std::move(originals)),
        originalClasses_(std::move(originalClasses)),
        products_(std::move(products)) {}
  TrackRecord(MX_ENTITY_t original, MX_CLASS_t originalClass, TrackType type, MX_ENTITY_t product)
      : type_(type), originals_{original}, originalClasses_{originalClass}, products_{product} {}

  static TrackRecord TrackRecordFromKernel(const MX_TOPOL_track_record_r_t& record);
  static TrackRecord Creation(std::vector<MX_ENTITY_t> products);
  static TrackRecord Deletion(std::vector<MX_ENTITY_t> originals, MX_CLASS_t originalClass);

  TrackType Type() const { return type_; }
  const std::vector<MX_ENTITY_t>& Originals() const { return originals_; }
  const std::vector<MX_CLASS_t>& OriginalClasses() const { return originalClasses_; }
  const std::vector<MX_ENTITY_t>& Products() const { return products_; }
  int OriginalCount() const { return static_cast<int>(originals_.size()); }
  int ProductCount() const { return static_cast<int>(products_.size()); }

  // These throw std::out_of_range.
  MX_ENTITY_t OriginalAt(int index) const { return At(originals_, index); }
  MX_CLASS_t OriginalClassAt(int index) const { return At(originalClasses_, index); }
  MX_ENTITY_t ProductAt(int index) const { return At(products_, index); }

  void SetType(TrackType type) { type_ = type; }
  void AddOriginal(MX_ENTITY_t original) { originals_.push_back(original); }
  void AddOriginalClass(MX_CLASS_t originalClass) { originalClasses_.push_back(originalClass); }
  void AddProduct(MX_ENTITY_t product) { products_.push_back(product); }
  // Keeps the type.
  void Clear() { *this = TrackRecord(type_); }

  bool operator==(const TrackRecord&) const = default;

 private:
  static int At(const std::vector<int>& list, int index);

  TrackType type_ = TrackType::kUnknown;
  std::vector<MX_ENTITY_t> originals_;
  std::vector<MX_CLASS_t> originalClasses_;
  std::vector<MX_ENTITY_t> products_;
};

std::vector<TrackRecord> ConvertKernelTracking(const MX_TOPOL_track_r_t& tracking);
void AppendTrackRecords(std::vector<TrackRecord>& destination, std::span<const TrackRecord> source);

// Whether anything is left of `entity` after the changes, taken in order. False if there are no
// records at all.
bool EntitySurvivesTracks(std::span<const TrackRecord> records, MX_ENTITY_t entity);

// Both modes that are on record alike; they tell how the caller asked for the tracking.
enum class TrackMode { kOff = 0, kKernelTracking = 1, kReportRecords = 3 };

// The records of one operation. It starts off, and while it is off every Append does nothing and
// answers false.
class TrackRecordList {
 public:
  // Returns the previous mode.
  TrackMode SetEnabled(TrackMode mode) { return std::exchange(mode_, mode); }
  TrackMode Mode() const { return mode_; }
  bool IsEnabled() const { return mode_ != TrackMode::kOff; }
  const std::vector<TrackRecord>& Records() const { return records_; }

  bool Append(const TrackRecord& record) { return AppendAll({&record, 1}); }
  bool AppendAll(std::span<const TrackRecord> records);
  // `tracking` stays the caller's to free.
  bool AppendKernelTracking(const MX_TOPOL_track_r_t& tracking);
  // One record for each face created since the mark, then one for each deleted. False also if the
  // kernel cannot tell.
  bool AppendFaceChangesSincePMark(MX_PMARK_t mark);

  // Adds all the records to the library's report.
  void WriteToReport() const;

 private:
  std::vector<TrackRecord> records_;
  TrackMode mode_ = TrackMode::kOff;
};

// The list of the thread's innermost operation; outside any, a list that is off.
TrackRecordList& GetCurrentTrackList();

// Puts the current list into a mode for a scope, usually kOff around work that must not be
// recorded.
class ScopedTrackMode {
 public:
  explicit ScopedTrackMode(TrackMode mode) : saved_(list_.SetEnabled(mode)) {}
  ScopedTrackMode(const ScopedTrackMode&) = delete;
  ScopedTrackMode& operator=(const ScopedTrackMode&) = delete;
  ~ScopedTrackMode() { list_.SetEnabled(saved_); }

 private:
  TrackRecordList& list_ = GetCurrentTrackList();
  TrackMode saved_;
};

}  // namespace mendrix
