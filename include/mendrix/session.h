// The library's version, and the behaviour versions that it can reproduce.
#pragma once

#include <mendrix/base.h>

// The library's version. Its major and minor revisions are those of the release, whose newest
// behaviour is the release 38.1.1 (behaviour version 380101); the build number counts builds of
// the library, and is no part of a behaviour version.
typedef struct MND_SESSION_version_t {
  int major_revision;
  int minor_revision;
  int build_number;
  int year;  // The date of the build.
  int month;
  int day;
} MND_SESSION_version_t;

// The interface through which an application reaches the library.
typedef int MND_binding_t;
enum {
  MND_binding_default = 23480,  // Stands for MND_binding_primary.
  MND_binding_primary = 23481,
  MND_binding_secondary = 23482,
  MND_binding_reserved = 23483  // Known, but not implemented.
};

MND_API MND_ERROR_t MND_SESSION_ask_version(MND_SESSION_version_t* version);

// Gives the release whose behaviour a call has when its mnd_version is `requested`: the latest
// known one that is not later, and 380101 for 0. A release of a later major or minor revision
// than this library's (any build of 38.1 is taken), or one older than every known release, fails
// with MND_ERROR_unsupported_version; a number that is no release, with
// MND_ERROR_invalid_version. Both give 0.
MND_API MND_ERROR_t MND_SESSION_ask_update_version(int requested, int* in_effect);

// Gives the binding that a request for `requested` gets. A failure leaves `binding` unwritten.
MND_API MND_ERROR_t MND_SESSION_ask_binding(MND_binding_t requested, MND_binding_t* binding);
