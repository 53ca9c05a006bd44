/*
 * Stores the rows of a graph back to back in one array, row i running from rowStarts_[i] up to
 * rowStarts_[i + 1]. Rows can therefore grow only at the end, and removing nodes rebuilds the
 * whole store.
 */
#include "core/util/graph/adjacency_rows.h"

#include <utility>

#include "core/util/graph/weighted_graph.h"

namespace mendrix {

// The result is a view into items_, so it must not be kept across a call that changes the rows.
std::span<const int> AdjacencyRows::Row(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const auto index = static_cast<std::size_t>(row);
  return {items_.data() + rowStarts_[index], items_.data() + rowStarts_[index + 1]};
}

void AdjacencyRows::GetRowSet(int row, std::set<int>& entries) const {
  const std::span<const int> items = Row(row);
  entries = std::set<int>(items.begin(), items.end());
}

bool AdjacencyRows::AppendToRow(int row, const std::vector<int>& entries) {
  if (row < 0 || row < RowCount() - 1) return false;
  // Skipped rows become empty. Starts {0, 2, 3} with one entry appended to row 3 turn into {0, 2,
  // 3, 3, 3}, and the last then becomes 4.
  rowStarts_.resize(static_cast<std::size_t>(row) + 2, items_.size());
  items_.insert(items_.end(), entries.begin(), entries.end());
  rowStarts_.back() = items_.size();
  return true;
}

void AdjacencyRows::DetachNodes(const std::set<int>& ids) {
  AdjacencyRows kept;
  for (int row = 0; row < RowCount(); ++row) {
    // A detached node's row is emptied rather than dropped, so the other nodes keep their numbers.
    for (const int entry : ids.contains(row) ? std::span<const int>() : Row(row)) {
      if (!ids.contains(entry)) kept.items_.push_back(entry);
    }
    kept.rowStarts_.push_back(kept.items_.size());
  }
  *this = std::move(kept);
}

void AdjacencyRows::BuildGraph(WeightedGraph& graph, const std::vector<int>* idTable,
                               bool keep) const {
  if (!keep) graph.Clear();
  const auto idOf = [idTable](int index) {
    // Rows and entries share the table; at() throws for an index outside it.
    return idTable ? idTable->at(static_cast<std::size_t>(index)) : index;
  };
  for (int row = 0; row < RowCount(); ++row) {
    // A node with an empty row is added only if it appears as an entry elsewhere.
    for (const int entry : Row(row)) graph.AddEdgeAndNodes(idOf(row), idOf(entry));
  }
}

}  // namespace mendrix
