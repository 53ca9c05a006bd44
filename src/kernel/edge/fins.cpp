/*
 * Lists the fins of an edge and picks among them by face or by sense. AppendFins does the choosing
 * by face and SortBySense splits a list by sense, both keeping the kernel's order, so the first
 * fin means the first one listed. The functions that give single fins add their own rule for how
 * many matches they accept. Some look at that number before the status, so the error they return
 * need not be the kernel's.
 */
#include "kernel/edge/fins.h"

#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"

namespace mendrix::ToMXApi::Edge {
namespace {

enum class Side { kOnFace, kElsewhere };

// Adds to the list without clearing it, and fins chosen before a failure stay in it.
int AppendFins(MX_EDGE_t edge, MX_FACE_t face, Side side, std::vector<int>& chosen) {
  std::vector<int> fins;
  if (const int code = AskFinsVector(edge, fins)) return code;
  for (const MX_FIN_t fin : fins) {
    MX_FACE_t finFace = MX_ENTITY_null;
    if (const int code = MX_FIN_ask_face(fin, &finFace)) return code;
    // Comparing two truth values lets one test serve both sides. For face 7 and kElsewhere, a fin
    // on 7 gives true == false and is skipped, while a fin on 8 gives false == false and is taken.
    if ((finFace == face) == (side == Side::kOnFace)) chosen.push_back(fin);
  }
  return MX_ERROR_none;
}

int AskUniqueFin(MX_EDGE_t edge, MX_FACE_t face, Side side, MX_FIN_t& fin) {
  std::vector<int> fins;
  const int code = AppendFins(edge, face, side, fins);
  // No match and several matches both give 0 and the no-unique-answer error, even if the kernel
  // failed. One match found before a failure is still handed out, together with the failing
  // status.
  fin = fins.size() == 1 ? fins.front() : 0;
  return fin != MX_ENTITY_null ? code : MX_ERROR_no_unique_answer;
}

struct FinsBySense {
  std::vector<int> positive;
  std::vector<int> negative;
};

// Stops at the first failure.
int SortBySense(const std::vector<int>& fins, FinsBySense& sorted) {
  // Fins sorted before a failure stay in the lists, and AskPositiveFin makes use of that.
  for (const MX_FIN_t fin : fins) {
    bool positive = false;
    if (const int code = AskFlag(MX_FIN_is_positive, fin, positive)) return code;
    (positive ? sorted.positive : sorted.negative).push_back(fin);
  }
  return MX_ERROR_none;
}

}  // namespace

int CountFins(MX_EDGE_t edge, int& count) { return AskCount(MX_EDGE_ask_fins, edge, count); }

int AskFirstFin(MX_EDGE_t edge, MX_FIN_t& fin) {
  return AskValue(MX_EDGE_ask_first_fin, edge, fin);
}

int AskFinsVector(MX_EDGE_t edge, std::vector<int>& fins) {
  return Collect(MX_EDGE_ask_fins, edge, fins);
}

int AskFinsSet(MX_EDGE_t edge, std::set<int>& fins) {
  return Collect(MX_EDGE_ask_fins, edge, fins);
}

int AskFinsAndSenses(MX_EDGE_t edge, std::vector<int>& fins, std::vector<bool>& positive) {
  // The elements of a vector<bool> have no addresses for the kernel to write to, so the senses are
  // read into a plain vector and copied.
  std::vector<MX_LOGICAL_t> senses;
  int code = AskFinsVector(edge, fins);
  if (code == MX_ERROR_none) code = AskValueOfAll(MX_FIN_is_positive, fins, senses);
  // Clearing the senses as well empties the second output through the assignment below, so the two
  // vectors keep equal lengths.
  if (code != MX_ERROR_none) {
    fins.clear();
    senses.clear();
  }
  positive.assign(senses.begin(), senses.end());
  return code;
}

int AskFinsOnFace(MX_EDGE_t edge, MX_FACE_t face, std::vector<int>& fins) {
  return AppendFins(edge, face, Side::kOnFace, fins);
}

int AskFinsOnFaceVector(MX_EDGE_t edge, MX_FACE_t face, std::vector<int>& fins) {
  fins.clear();
  return AskFinsOnFace(edge, face, fins);
}

int AskFinsNotOnFace(MX_EDGE_t edge, MX_FACE_t face, std::vector<int>& fins) {
  fins.clear();
  return AppendFins(edge, face, Side::kElsewhere, fins);
}

int AskFinOnFaceRaw(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin) {
  return AskUniqueFin(edge, face, Side::kOnFace, fin);
}

int AskFinNotOnFace(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin) {
  return AskUniqueFin(edge, face, Side::kElsewhere, fin);
}

int AskPositiveFin(MX_EDGE_t edge, MX_FIN_t& fin, bool& positive) {
  fin = 0;
  positive = true;
  std::vector<int> fins;
  if (const int code = AskFinsVector(edge, fins)) return code;
  FinsBySense sorted;
  const int code = SortBySense(fins, sorted);
  // One positive fin is enough, so a failure on a later fin is dropped.
  if (!sorted.positive.empty()) {
    fin = sorted.positive.front();
    return MX_ERROR_none;
  }
  // Falling back needs the sense of every fin to be known, and all are then negative. An edge
  // without fins succeeds with fin 0 and the sense left true.
  if (code == MX_ERROR_none && !fins.empty()) {
    fin = fins.front();
    positive = false;
  }
  return code;
}

int AskFinWithSense(MX_EDGE_t edge, bool positive, MX_FIN_t& fin) {
  fin = 0;
  std::vector<int> fins;
  if (const int code = AskFinsVector(edge, fins)) return code;
  FinsBySense sorted;
  const int code = SortBySense(fins, sorted);
  const std::vector<int>& matching = positive ? sorted.positive : sorted.negative;
  // The number is tested before the status, so a failure that leaves no match is reported as the
  // wrong class. With one match, fin is set even if the status returned is a failure.
  if (matching.size() != 1) return MX_ERROR_wrong_class;
  fin = matching.front();
  return code;
}

int AskFinOnFaceWithSense(MX_EDGE_t edge, MX_FACE_t face, MX_FIN_t& fin, MX_FIN_t& second,
                          bool& positive) {
  fin = second = 0;
  positive = false;
  std::vector<int> fins;
  if (const int code = AskFinsOnFace(edge, face, fins)) return code;
  FinsBySense sorted;
  if (const int code = SortBySense(fins, sorted)) return code;
  // Past this test there are one or two fins with at most one of each sense, so front() below is
  // not called on an empty list, and two fins mean one of each.
  if (fins.empty() || sorted.positive.size() > 1 || sorted.negative.size() > 1)
    return MX_ERROR_wrong_class;

  positive = !sorted.positive.empty();
  fin = positive ? sorted.positive.front() : sorted.negative.front();
  if (fins.size() == 2) second = sorted.negative.front();
  return MX_ERROR_none;
}

int AskOnlyFinSense(MX_EDGE_t edge, MX_FIN_t& fin, bool& positive) {
  fin = 0;
  positive = false;
  std::vector<int> fins;
  if (const int code = AskFinsVector(edge, fins)) return code;
  if (fins.size() != 1) return MX_ERROR_wrong_class;
  fin = fins.front();
  // The fin is already set here and stays so if its sense cannot be read.
  return AskFlag(MX_FIN_is_positive, fin, positive);
}

int AskTwoFinsSenses(MX_EDGE_t edge, MX_FIN_t& positiveFin, MX_FIN_t& negativeFin) {
  positiveFin = negativeFin = 0;
  std::vector<int> fins;
  if (const int code = AskFinsVector(edge, fins)) return code;
  FinsBySense sorted;
  if (const int code = SortBySense(fins, sorted)) return code;
  // This also refuses three or more fins, because two of them must share a sense.
  if (sorted.positive.size() != 1 || sorted.negative.size() != 1) return MX_ERROR_wrong_class;
  positiveFin = sorted.positive.front();
  negativeFin = sorted.negative.front();
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
