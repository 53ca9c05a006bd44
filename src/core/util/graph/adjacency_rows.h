// A compact store of int lists, filled row by row. Entries usually name rows, making it a graph.
#pragma once

#include <cstddef>
#include <set>
#include <span>
#include <vector>

namespace mendrix {

class WeightedGraph;

class AdjacencyRows {
 public:
  int RowCount() const { return static_cast<int>(rowStarts_.size()) - 1; }

  // Empty for a row that does not exist.
  std::span<const int> Row(int row) const;
  void GetRowSet(int row, std::set<int>& entries) const;

  // Extends the last row or starts a later one, leaving any between empty. False, with nothing
  // changed, for an earlier row.
  bool AppendToRow(int row, const std::vector<int>& entries);

  // Empties the rows of these ids and drops every entry that names one. Rows keep their numbers.
  void DetachNodes(const std::set<int>& ids);

  // Adds an edge from each row to each of its entries, both translated by idTable when it is given;
  // a table that is too short throws std::out_of_range. Clears the graph first unless keep is set.
  void BuildGraph(WeightedGraph& graph, const std::vector<int>* idTable, bool keep) const;

 private:
  std::vector<int> items_;
  std::vector<std::size_t> rowStarts_{0};  // ends with the end of the last row
};

}  // namespace mendrix
