// A face's loops as the kernel wants them: in order, without seams and degenerate edges.
#pragma once

#include <functional>
#include <vector>

class TopoDS_Edge;
class TopoDS_Face;
class TopoDS_Vertex;

namespace support {

struct FaceLoops {
  std::vector<std::vector<TopoDS_Edge>> loops;  // oriented, with the face on their left
  std::vector<TopoDS_Vertex> poles;             // that no remaining edge of the face ends at
};

// `dropsSeam` is asked about each edge that the face uses both ways.
FaceLoops FindFaceLoops(const TopoDS_Face& face,
                        const std::function<bool(const TopoDS_Edge&)>& dropsSeam);

}  // namespace support
