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

  // The spikes of one loop, filtered; a kernel code.
  int IdentifyInLoop(MX_LOOP_t loop, std::vector<LegacySpikeRecord>& records);
  // Drops the records that cover their loop, turn too little or cross over; the code of the last
  // angle measured.
  int FilterSpikes(std::vector<LegacySpikeRecord>& records);

  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> loops;
  double tolerance = 0.0;
  int version = 0;
  std::vector<LegacySpikeRecord>& spikes;
  std::vector<double>& widths;
  std::vector<bool>& removed;
};

// Whether the two fins form a spike at the tolerance, and its width (0.0 when they do not); a
// kernel code when the distance of their edges cannot be asked.
int ClassifySpikeAtFin(MX_FIN_t first, MX_FIN_t second, double tolerance, bool& isSpike,
                       double& width);
// Samples the shorter edge against the longer one: a spike when every sample lies within the
// tolerance; `width` is raised to the largest distance.
void MeasureSpikeWidth(MX_EDGE_t reference, MX_EDGE_t sampled, double tolerance, bool& isSpike,
                       double& width);
// The turning summed over the joints of the spike, and the angle between the directions in which
// it leaves and regains its base.
int SpikeTurningAngle(const LegacySpikeRecord& record, double& angle);
int SpikeCrisscrossAngle(const LegacySpikeRecord& record, double& angle);

}  // namespace mendrix
