// What the store holds for each kind of topology. Read it through the handles (topology/handles.h)
// and change it through the edits (topology/edit.h, topology/attach.h), which keep both ends of
// every link in step.
#pragma once

#include <vormel/body.h>

#include "geometry/box.h"
#include "model/list.h"

namespace standin {

// The precision of an edge or vertex that is not tolerant.
inline constexpr double kExactPrecision = 0.5 * kLengthResolution;

// A curve as an edge or fin holds it.
struct CurveLink {
  Tag curve = 0;  // may be a trimmed curve
  bool sense = true;
  // A fin's trim. For an edge only what was last known, or empty: its vertices have the last word.
  Interval interval;
};

struct BodyRecord : Record<BodyRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_body;
  MX_BODY_type_t type = MX_BODY_type_empty;
  MX_BODY_config_t config = MX_BODY_config_ordinary;
  bool takesNominalCurves = false;
  List regions, faces, edges, vertices, frames, construction;

  void Describe(Description& out) const override;
  Tag Part() const override { return header.tag; }
  void Delete() const override;
};

struct RegionRecord : Record<RegionRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_region;
  Tag body = 0;
  Link inBody;
  List shells;
  bool solid = false;

  void Describe(Description& out) const override;
  Tag Part() const override { return body; }
};

// Its faces, wire edges and acorn vertices name it; it does not list them.
struct ShellRecord : Record<ShellRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_shell;
  Tag region = 0;
  Link inRegion;

  void Describe(Description& out) const override;
  Tag Part() const override { return PartOf(region); }
};

struct FaceRecord : Record<FaceRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_face;
  Tag body = 0;
  Link inBody;
  Tag backShell = 0, frontShell = 0;
  List loops;
  Tag surface = 0;
  bool sense = true;

  void Describe(Description& out) const override;
  Tag Part() const override { return body; }
};

struct LoopRecord : Record<LoopRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_loop;
  Tag face = 0;
  Link inFace;
  Tag firstFin = 0;
  Tag isolatedVertex = 0;

  void Describe(Description& out) const override;
  Tag Part() const override { return PartOf(face); }
};

struct FinRecord : Record<FinRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_fin;
  Tag loop = 0;
  Link inLoop;  // cyclic
  Tag edge = 0;
  bool positive = true;
  CurveLink own;

  void Describe(Description& out) const override;
  Tag Part() const override { return PartOf(edge); }
};

struct EdgeRecord : Record<EdgeRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_edge;
  Tag body = 0;
  Link inBody;
  Tag start = 0, end = 0;
  std::vector<Tag> fins;
  Tag shell = 0;  // of a wire edge only
  double precision = kExactPrecision;
  CurveLink own, nominal;

  void Describe(Description& out) const override;
  Tag Part() const override { return body; }
};

struct VertexRecord : Record<VertexRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_vertex;
  Tag body = 0;
  Link inBody;
  std::vector<Tag> edges;  // a closed edge once
  std::vector<Tag> isolatedLoops;
  Tag shell = 0;  // of an acorn only
  Tag point = 0;
  double precision = kExactPrecision;

  void Describe(Description& out) const override;
  Tag Part() const override { return body; }
};

// Marks a point or a bounded curve on a body, outside its topology.
struct FrameRecord : Record<FrameRecord> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_frame;
  Tag body = 0;
  Link inBody;
  Tag geometry = 0;

  void Describe(Description& out) const override;
  Tag Part() const override { return body; }
  void Delete() const override;
};

using RegionsOfBody = Chain<&BodyRecord::regions, &RegionRecord::inBody>;
using FacesOfBody = Chain<&BodyRecord::faces, &FaceRecord::inBody>;
using EdgesOfBody = Chain<&BodyRecord::edges, &EdgeRecord::inBody>;
using VerticesOfBody = Chain<&BodyRecord::vertices, &VertexRecord::inBody>;
using FramesOfBody = Chain<&BodyRecord::frames, &FrameRecord::inBody>;
using ShellsOfRegion = Chain<&RegionRecord::shells, &ShellRecord::inRegion>;
using LoopsOfFace = Chain<&FaceRecord::loops, &LoopRecord::inFace>;

}  // namespace standin
