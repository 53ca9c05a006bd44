#include "topology/records.h"

#include "topology/attach.h"
#include "topology/edit.h"

namespace standin {
namespace {

void DescribeLink(const CurveLink& link, Description& out) {
  out.Names(link.curve).Values(link.sense, link.interval.low, link.interval.high);
}

}  // namespace

void BodyRecord::Describe(Description& out) const {
  out.Values(type, config, takesNominalCurves);
  out.Names(regions, faces, edges, vertices, frames, construction);
}

void BodyRecord::Delete() const { KillBody(Body(header.tag)); }

void RegionRecord::Describe(Description& out) const {
  out.Names(body, inBody, shells).Values(solid);
}

void ShellRecord::Describe(Description& out) const { out.Names(region, inRegion); }

void FaceRecord::Describe(Description& out) const {
  out.Names(body, inBody, backShell, frontShell, loops, surface).Values(sense);
}

void LoopRecord::Describe(Description& out) const {
  out.Names(face, inFace, firstFin, isolatedVertex);
}

void FinRecord::Describe(Description& out) const {
  out.Names(loop, inLoop, edge).Values(positive);
  DescribeLink(own, out);
}

void EdgeRecord::Describe(Description& out) const {
  out.Names(body, inBody, start, end, fins, shell).Values(precision);
  DescribeLink(own, out);
  DescribeLink(nominal, out);
}

void VertexRecord::Describe(Description& out) const {
  out.Names(body, inBody, edges, isolatedLoops, shell, point).Values(precision);
}

void FrameRecord::Describe(Description& out) const { out.Names(body, inBody, geometry); }

void FrameRecord::Delete() const { KillFrame(header.tag); }

}  // namespace standin
