// Reports: named lists of records that belong to the session and that rollback does not touch.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

enum { MX_REPORT_null = -1 };

// The kernel's own report, which always exists.
#define MX_REPORT_kernel_name "KRL/RORO00"

// The types of the records in the kernel's own report.
enum {
  // Track records, which name the entities as originals.
  MX_RECORD_unknown = 23872,
  MX_RECORD_vertex_not_recomputed = 23873,
  MX_RECORD_edge_not_recomputed = 23874,  // the edge, its two faces, or both
  MX_RECORD_obstructing_faces = 23880,
  MX_RECORD_vertex_precision_changed = 23897,

  // A general record with one classified list: faces whose surfaces are too small for a change.
  MX_RECORD_surfaces_too_small = 24401,

  // An error record with one entity list: the edges behind MX_ERROR_short_edges_in_the_way.
  MX_RECORD_short_edges = 25922
};

// Its `track` is the record's type.
typedef MX_TOPOL_track_record_r_t MX_REPORT_track_record_t;

typedef struct MX_REPORT_ints_t {
  int* values;
  int n_values;
} MX_REPORT_ints_t;

typedef struct MX_REPORT_doubles_t {
  double* values;
  int n_values;
} MX_REPORT_doubles_t;

typedef struct MX_REPORT_vectors_t {
  MX_VECTOR_t* values;
  int n_values;
} MX_REPORT_vectors_t;

// A type and five groups of lists.
typedef struct MX_REPORT_record_t {
  int type;
  int n_int_lists;
  MX_REPORT_ints_t* int_lists;
  int n_double_lists;
  MX_REPORT_doubles_t* double_lists;
  int n_vector_lists;
  MX_REPORT_vectors_t* vector_lists;
  int n_classified_lists;
  MX_REPORT_ints_t* classified_entities;  // entities that may have died
  MX_REPORT_ints_t* classified_classes;   // their classes, in parallel
  int n_entity_lists;
  MX_REPORT_ints_t* entity_lists;
} MX_REPORT_record_t;

typedef int MX_REPORT_item_kind_t;
enum {
  MX_REPORT_item_track = 23850,    // an MX_REPORT_track_record_t
  MX_REPORT_item_general = 23852,  // an MX_REPORT_record_t
  MX_REPORT_item_error = 23853     // an MX_REPORT_record_t that explains an error
};

typedef struct MX_REPORT_item_t {
  char function[32];  // that wrote the item
  MX_REPORT_item_kind_t kind;
  void* record;
} MX_REPORT_item_t;

typedef struct MX_REPORT_r_t {
  char function[32];  // as last set
  int n_items;
  MX_REPORT_item_t* items;
} MX_REPORT_r_t;

// An empty, open report. A name that is taken is refused and leaves MX_REPORT_null.
MX_ERROR_t MX_REPORT_create(const char* name, MX_REPORT_t* report);

// MX_REPORT_null, and no error, for an unknown name.
MX_ERROR_t MX_REPORT_find(const char* name, MX_REPORT_t* report);

// Appends deep copies of the items, and opens the report if it was closed.
MX_ERROR_t MX_REPORT_add_records(MX_REPORT_t report, int n_items, const MX_REPORT_item_t* items);

// A copy of the report, whether it is open or closed.
MX_ERROR_t MX_REPORT_ask(MX_REPORT_t report, MX_REPORT_r_t* result);
MX_ERROR_t MX_REPORT_r_f(MX_REPORT_r_t* result);

// Removes the items.
MX_ERROR_t MX_REPORT_clear(MX_REPORT_t report);

// Stamps the report with the name of the function that filled it.
MX_ERROR_t MX_REPORT_set_function(MX_REPORT_t report, const char* function);

MX_ERROR_t MX_REPORT_is_open(MX_REPORT_t report, MX_LOGICAL_t* is_open);
MX_ERROR_t MX_REPORT_close(MX_REPORT_t report);

MX_END_DECLS
