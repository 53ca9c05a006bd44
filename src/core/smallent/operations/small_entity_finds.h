// The finds of chains of short edges and of small faces.
#pragma once

#include <vector>

#include <mendrix/small_entities.h>

#include "core/smallent/operations/small_entity_operation.h"

namespace mendrix {

class VHL_BodyFindSmallEdges final : public VHL_SmallEntityOperation {
 public:
  explicit VHL_BodyFindSmallEdges(Caller caller) : VHL_SmallEntityOperation(caller) {}

  int CheckOptions(MX_BODY_t body, const MND_BODY_find_small_edges_o_t* options);
  // On a failed allocation nothing is handed over: the count is 0 and the array null.
  int Output(int& nChains, MND_BODY_edge_chain_r_t*& chains) const;

 private:
  int Run() override;
  void LogOptions(MX_BODY_t body) const;
  void LogResults(int nChains, const MND_BODY_edge_chain_r_t* chains) const;

  MND_BODY_find_small_edges_o_t options_ = MND_BODY_find_small_edges_o_defaults;
  std::vector<std::vector<int>> chains_;
};

// One record per chain: its edges in order, each with its length.
int MakeEdgeChainRecords(const std::vector<std::vector<int>>& chains,
                         MND_BODY_edge_chain_r_t*& records);

class VHL_BodyFindSmallFaces final : public VHL_SmallEntityOperation {
 public:
  explicit VHL_BodyFindSmallFaces(Caller caller) : VHL_SmallEntityOperation(caller) {}

  int CheckOptions(MX_BODY_t body, const MND_BODY_find_small_faces_o_t* options);
  // On a failed allocation nothing is handed over: the count is 0 and both arrays null.
  int Output(int& nFaces, MX_FACE_t*& faces, double*& sizes) const;

 private:
  // The small faces keep the attributes that mark them small.
  int Run() override;
  void LogOptions(MX_BODY_t body) const;
  void LogResults(int nFaces, const MX_FACE_t* faces, const double* sizes) const;

  MND_BODY_find_small_faces_o_t options_ = MND_BODY_find_small_faces_o_defaults;
  int count_ = 0;
  std::vector<int> faces_;
  std::vector<double> sizes_;
};

}  // namespace mendrix
