// The settings of the session, shared by all threads and untouched by undoing and rollback.
#pragma once

namespace standin {

struct Settings {
  bool checkArguments = true;
  bool checkContinuity = true;
  bool checkSelfIntersection = true;
  bool closeKnots = false;
  bool generalTopology = false;
  bool simplifiesGeometry = true;  // if not, the kernel's own simplification finds nothing to do
};

// Needs the call frame.
Settings& SessionSettings();

}  // namespace standin
