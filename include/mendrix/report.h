// The library's report: the kernel report in which calls leave track records, the faults that they
// could not repair and notes on the behaviour version. Read it with MX_REPORT_ask.
#pragma once

#include <mendrix/base.h>
#include <vormel/report.h>
#include <vormel/tracking.h>

#define MND_REPORT_NAME "KRL/MNDREPORT"

// The types of its records.
typedef int MND_REPORT_record_t;
enum {
  // Track records.
  MND_REPORT_record_deleted = 60001,            // Originals only.
  MND_REPORT_record_merged = 60002,             // The one product is the surviving original.
  MND_REPORT_record_created = 60003,            // Products only.
  MND_REPORT_record_split = 60004,              // The one original is among the products.
  MND_REPORT_record_derived = 60005,            // Any other way from originals to products.
  MND_REPORT_record_reserved = 60006,           // Not written by any call.
  MND_REPORT_record_geometry_replaced = 60007,  // Replaced, refitted or rebuilt.
  MND_REPORT_record_made_from_face = 60008,     // The original is a face that gave the products.

  // The faults that a clean could not repair: none, or one list of states, and per fault a list of
  // entities and one of doubles, seven for each entity: its position and parameter box.
  MND_REPORT_record_no_unfixed_faults = 80001,
  MND_REPORT_record_unfixed_faults = 80002,

  // General records with one list of two ints.
  MND_REPORT_record_version_change = 80004,    // The release asked for, and the one applied.
  MND_REPORT_record_behaviour_change = 80005,  // The kernel release asked for, and the one got.

  MND_REPORT_record_unset = 80010
};

// Gives the library's report, making it if no call has yet.
MND_API MND_ERROR_t MND_REPORT_identify(MX_REPORT_t* report);

// Frees the four arrays of a tracking result that a call has returned, and leaves it empty.
MND_API MND_ERROR_t MND_ENTITY_track_r_f(MX_TOPOL_track_r_t* result);
