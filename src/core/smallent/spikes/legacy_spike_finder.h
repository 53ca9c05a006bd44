// The spike search of early releases: narrow wedges that stick out of a loop.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

class LegacySpikeRecord {
 public:
  explicit LegacySpikeRecord(int behaviourVersion = 0) : version(behaviourVersion) {}

  // With the fin's edge (0 when it cannot be asked).
  void AppendFin(MX_FIN_t fin);
  void PrependFin(MX_FIN_t fin);

  std::vector<int>
      fins;  // in loop order, from the fin that leaves the base to the one that returns
  std::vector<int> edges;  // of each fin
  MX_VERTEX_t tipVertex = MX_ENTITY_null;
  double width = 0.0;      // the largest distance between its sides
  double tolerance = 0.0;  // that it was found or given with
  bool linkNeighbours = true;
  bool hinged = false;
  int version = 0;
};

// The three lists belong to the caller and outlive the finder.
class LegacySpikeFinder {
 public:
  // The loops of the faces in face order, and the body of the first face.
  LegacySpikeFinder(const std::vector<int>& faces, double spikeTolerance,
                    std::vector<LegacySpikeRecord>& spikeList, std::vector<double>& widthList,
                    std::vector<bool>& removedList, int behaviourVersion);
  LegacySpikeFinder(MX_BODY_t inputBody, double spikeTolerance,
                    std::vector<LegacySpikeRecord>& spikeList, std::vector<double>& widthList,
                    std::vector<bool>& removedList, int behaviourVersion);

  // Appends the spikes of every loop; a kernel code.
  int Identify();
  // Removes every spike of the list, each under a mark of its own; the result of the last.
  int RemoveAll();

  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> loops;
  double tolerance = 0.0;
  int version = 0;
  std::vector<LegacySpikeRecord>& spikes;
  std::vector<double>& widths;
  std::vector<bool>& removed;
};

}  // namespace mendrix
