// Real models: the solids in Open CASCADE .brep files, brought into the stand-in as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <vormel/types.h>

class TopoDS_Shape;

namespace support {

struct CorpusSolid {
  std::string name;  // the file's stem and the solid's number in it: "Motor-c/12"
  std::shared_ptr<const TopoDS_Shape> shape;             // in millimetres, once scaled
  std::shared_ptr<const TopoDS_Shape> unscaled = shape;  // as the file has it
};

// The .brep files of Debian's occt-misc, sorted; none if it is not installed.
std::vector<std::string> DefaultCorpusFiles();

// The solids of the files, in order, each scaled by `scale` about the origin. Throws
// std::runtime_error for a file that cannot be read.
std::vector<CorpusSolid> ReadSolids(const std::vector<std::string>& files, double scale = 1);

// A solid body in metres. Seams and degenerate edges are dropped, and an edge or vertex is made
// tolerant where its geometry really misses; nothing is repaired. Throws std::runtime_error if the
// kernel refuses something.
MX_BODY_t Load(const CorpusSolid& solid);

// As Open CASCADE measures them, in square and cubic metres.
double ReferenceArea(const CorpusSolid& solid);
double ReferenceVolume(const CorpusSolid& solid);

}  // namespace support
