// Giving faces other surfaces and rebuilding their boundaries against the unmoved neighbours. No
// edge or vertex is made or split, so the new surfaces must meet in the same pattern as the old.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <vormel/local_edit.h>

#include "topology/handles.h"

namespace standin {

struct FaceReplacement {
  Face face;
  Tag surface = 0;
  bool sense = true;
  bool merge = false;  // with neighbours that have the same surface and sense
};

struct ReplacementRequest {
  struct EdgeHint {
    Tag curve = 0;
    double tolerance = 0;
  };
  struct VertexHint {
    std::optional<Vec3> position = {};
    double tolerance = 0;
  };

  std::vector<FaceReplacement> faces;
  double tolerance = 0;  // every edge and vertex may become as loose as this
  std::map<Tag, EdgeHint> edges;
  std::map<Tag, VertexHint> vertices;
  bool checkFaces = false;
  bool checkClashes = false;
  bool reportSmallSurfaces = false;  // in the kernel's report, whatever the outcome
};

struct LocalOutcome {
  MX_LOCAL_t status = MX_LOCAL_done;
  std::vector<Tag> blamed = {};
};

// The edit stands if the status blames faces. If it blames vertices or edges, nothing has changed.
LocalOutcome ReplaceSurfaces(const ReplacementRequest& request);

}  // namespace standin
