// What an operation tells of the entities that it made, split, merged and deleted.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_TRACK_t;
enum {
  MX_TRACK_deleted = 21500,  // originals only
  MX_TRACK_merged = 21501,   // several originals; the survivor is the one product
  MX_TRACK_created = 21502,  // products only
  MX_TRACK_split = 21503,    // one original, which is also the first product
  MX_TRACK_derived = 21504   // any other way in which products come from originals
};

typedef struct MX_TOPOL_track_record_r_t {
  MX_TRACK_t track;
  int n_original_topols;
  MX_TOPOL_t* original_topols;
  MX_CLASS_t* original_classes;  // one for each original, dead ones included
  int n_product_topols;
  MX_TOPOL_t* product_topols;
} MX_TOPOL_track_record_r_t;

// The kernel's records point into the three internal arrays, each of which has at least
// `n_track_records` entries.
typedef struct MX_TOPOL_track_r_t {
  int n_track_records;
  MX_TOPOL_track_record_r_t* track_records;
  MX_TOPOL_t* internal_origs;
  MX_CLASS_t* internal_classes;
  MX_TOPOL_t* internal_prods;
} MX_TOPOL_track_r_t;

// Frees and zeroes the result. In one that the caller built, an array of a record may also be
// null or a block of kernel memory of its own.
MX_ERROR_t MX_TOPOL_track_r_f(MX_TOPOL_track_r_t* result);

// The same for entities of any class.
typedef struct MX_ENTITY_track_record_r_t {
  MX_TRACK_t track;
  int n_original_entities;
  MX_ENTITY_t* original_entities;
  MX_CLASS_t* original_classes;
  int n_product_entities;
  MX_ENTITY_t* product_entities;
} MX_ENTITY_track_record_r_t;

typedef struct MX_ENTITY_track_r_t {
  int n_track_records;
  MX_ENTITY_track_record_r_t* track_records;
  MX_ENTITY_t* internal_origs;
  MX_CLASS_t* internal_classes;
  MX_ENTITY_t* internal_prods;
} MX_ENTITY_track_r_t;

// Frees and zeroes the result.
MX_ERROR_t MX_ENTITY_track_r_f(MX_ENTITY_track_r_t* result);

MX_END_DECLS
