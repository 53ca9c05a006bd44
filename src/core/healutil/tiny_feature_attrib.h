// What small-feature identification has found, kept on the entities themselves as attributes of
// three definitions of the library's own, one for edges, faces and vertices.
//
//   TinyFeatureEdgeAttrib attrib(edge);
//   if (attrib.AskTinyFeatureLength(length) == 0) return length;
//
// A handle holds the owner's tag and the definition's, which it finds or creates when it is made;
// it owns nothing. An entity carries at most one attribute of a definition: more is an error of the
// model, after which writers change nothing and readers answer kTinyFeatureNotFound. Integer list
// fields are sets in the order in which values were first added. Results are kernel codes.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// An attribute or value that is not there; also several attributes where one is expected.
inline constexpr int kTinyFeatureNotFound = 2;

class TinyFeatureAttrib {
 public:
  struct Definition;

  MX_ENTITY_t Owner() const { return owner_; }
  MX_ATTDEF_t Attdef() const { return attdef_; }

  // Deletes every attribute of the definition that the owner has.
  int DeleteAttribs();
  // Creates the definition, which may exist already.
  int CreateAttdef();

  // Adds the value to the list unless it holds it; makes the attribute if there is none.
  int AddIntToField(int field, int value);
  // Appends the field's values; 0 and nothing for an owner without the attribute.
  int AskIntField(int field, std::vector<int>& values) const;

  // The links of the feature clusters.
  int AddLinkedSmallEdge(MX_EDGE_t edge) { return AddIntToField(kLinkedSmallEdges, edge); }
  int AddLinkedSliverFace(MX_FACE_t face) { return AddIntToField(kLinkedSliverFaces, face); }
  int AddLinkedSmallFace(MX_FACE_t face) { return AddIntToField(kLinkedSmallFaces, face); }
  int AddLinkedSpike(int spike) { return AddIntToField(kLinkedSpikes, spike); }
  int AskLinkedSmallEdges(std::vector<int>& edges) const {
    return AskIntField(kLinkedSmallEdges, edges);
  }
  int AskLinkedSliverFaces(std::vector<int>& faces) const {
    return AskIntField(kLinkedSliverFaces, faces);
  }
  int AskLinkedSmallFaces(std::vector<int>& faces) const {
    return AskIntField(kLinkedSmallFaces, faces);
  }
  int AskLinkedSpikes(std::vector<int>& spikes) const { return AskIntField(kLinkedSpikes, spikes); }
  int SetClusterisedFlag();
  int IsClusterised(bool& clusterised) const;

  // On an edge a sliver face that it bounds; on a vertex a spike whose tip it is.
  int AddMembership(int value) { return AddIntToField(kMembership, value); }

 protected:
  TinyFeatureAttrib(MX_ENTITY_t owner, const Definition& definition);
  ~TinyFeatureAttrib() = default;

  // Fields that the three definitions share.
  static constexpr int kLinkedSmallEdges = 0, kLinkedSliverFaces = 1, kLinkedSmallFaces = 2,
                       kLinkedSpikes = 3, kClusterised = 4, kMembership = 5;

  struct OneInt {
    int field;
    int value;
  };
  struct OneDouble {
    int field;
    double value;
  };
  // Gives each field the one value, the integer first; makes the attribute if there is none.
  int SetSingleValues(OneInt integer, const OneDouble* real = nullptr);
  // The first value of the field, if any.
  int AskFirstInt(MX_ATTRIB_t attrib, int field, bool& found, int& value) const;
  int AskFirstDouble(MX_ATTRIB_t attrib, int field, bool& found, double& value) const;
  // The owner's attributes of the definition.
  int AskAttribs(std::vector<MX_ATTRIB_t>& attribs) const;

 private:
  // The owner's one attribute, made when it has none (`made` tells). False, with the code to
  // answer, when it has several, which is traced, or one cannot be made.
  bool AttribToWrite(MX_ATTRIB_t& attrib, bool& made, int& code);

  const Definition& definition_;
  MX_ENTITY_t owner_;
  MX_ATTDEF_t attdef_ = MX_ENTITY_null;
};

class TinyFeatureEdgeAttrib : public TinyFeatureAttrib {
 public:
  explicit TinyFeatureEdgeAttrib(MX_EDGE_t edge);

  // The small faces that the edge bounds, and the spikes that it belongs to.
  int AddSmallFace(MX_FACE_t face) { return AddIntToField(kSmallFaces, face); }
  int AddSpike(int spike) { return AddIntToField(kSpikes, spike); }
  // `found` tells whether the list is non-empty afterwards.
  int AskSliverFaces(bool& found, std::vector<int>& faces) const;
  int AskSmallFaces(bool& found, std::vector<int>& faces) const;

  // Marks the edge small, with its length.
  int SetLength(double length);
  // The stored length: 0 when there is one, else kTinyFeatureNotFound with a length of 1e6 (or
  // -1.0, which stands for none).
  int AskTinyFeatureLength(double& length) const;
  // Whether the edge is marked small, and then its length (0.0 when none is stored).
  int AskTinyFeatureEdgeData(bool& isSmall, double& length) const;

 private:
  static constexpr int kSmallFaces = 6, kSmallEdgeFlag = 7, kLength = 8, kSpikes = 9;
};

class TinyFeatureFaceAttrib : public TinyFeatureAttrib {
 public:
  explicit TinyFeatureFaceAttrib(MX_FACE_t face);

  // The face is a small or a sliver face with the measured value; the later call wins.
  int SetSliver(double value);
  int SetSmallFace(double value);
  // From the first attribute, even where there are several. The value is read only for the kind.
  int AskSliver(bool& isSliver, double& value) const;
  int AskSmallFace(bool& isSmall, double& value) const;

 private:
  static constexpr int kKind = 5, kValue = 6;
  int AskKind(int kind, bool& isKind, double& value) const;
};

class TinyFeatureVertexAttrib : public TinyFeatureAttrib {
 public:
  explicit TinyFeatureVertexAttrib(MX_VERTEX_t vertex);

  // The spikes whose tip the vertex is.
  int AskSpikes(std::vector<int>& spikes) const { return AskIntField(kMembership, spikes); }
};

}  // namespace mendrix
