// The least model that exercises the store: a body with a list of faces that each hold a number.
// It stands in for real topology, so it must not be handed to the modelling functions.
#pragma once

#include <utility>
#include <vector>

#include "capi/call.h"
#include "model/events.h"
#include "model/list.h"
#include "support/kernel_test.h"

namespace toy {

using standin::Tag;

struct Body : standin::Record<Body> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_body;
  standin::List faces;

  void Describe(standin::Description& out) const override { out.Names(faces); }
  Tag Part() const override { return header.tag; }
};

struct Face : standin::Record<Face> {
  static constexpr MX_CLASS_t kClass = MX_CLASS_face;
  Tag body = 0;
  standin::Link inBody;
  int value = 0;

  void Describe(standin::Description& out) const override { out.Names(body, inBody).Values(value); }
  Tag Part() const override { return body; }
};

using Faces = standin::Chain<&Body::faces, &Face::inBody>;

// These need a running call.

inline Tag AddFace(Tag body) {
  Face face;
  face.body = body;
  const Tag tag = standin::Create(face);
  Faces::Append(body, tag);
  return tag;
}

inline void RemoveFace(Tag face) {
  Faces::Remove(standin::PartOf(face), face);
  standin::Destroy(face);
}

inline Tag Split(Tag face) {
  const Tag piece = AddFace(standin::PartOf(face));
  standin::OnSplit(face, piece);
  return piece;
}

inline void Merge(Tag survivor, Tag absorbed) {
  standin::OnMerge(survivor, absorbed);
  RemoveFace(absorbed);
}

inline Tag Copy(Tag body) {
  const Tag copy = standin::Create<Body>();
  std::vector<standin::CopyPair> pairs{{body, copy}};
  for (Tag face : Faces::Of(body)) pairs.push_back({face, AddFace(copy)});
  standin::OnCopy(pairs);
  return copy;
}

// These are calls of their own.

// Runs work that must succeed, and returns what it returns.
template <class Work>
auto InCall(Work work) {
  if constexpr (std::is_void_v<decltype(work())>) {
    EXPECT_OK(standin::Call("MX_TOY_work", work));
  } else {
    decltype(work()) result{};
    InCall([&] { result = work(); });
    return result;
  }
}

struct Model {
  Tag body = 0;
  std::vector<Tag> faces;
};

inline Model MakeModel(int faceCount) {
  return InCall([&] {
    Model model{.body = standin::Create<Body>(), .faces = {}};
    for (int i = 0; i < faceCount; ++i) model.faces.push_back(AddFace(model.body));
    return model;
  });
}

inline std::vector<Tag> FacesOf(Tag body) {
  return InCall([&] { return Faces::Tags(body); });
}

inline MX_ERROR_t SetValue(Tag face, int value) {
  return standin::Call("MX_TOY_set_value", [&] { standin::Write<Face>(face).value = value; });
}

}  // namespace toy
