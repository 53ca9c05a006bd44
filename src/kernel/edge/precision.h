// Asking and changing the precision of an edge. An edge is tolerant when its precision is above
// kExactPrecision. kGoalNotReached means that the kernel accepted a call but did not reach its
// goal.
#pragma once

#include <set>

#include <vormel/precision.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

int AskPrecision(MX_EDGE_t edge, double& precision);
// A missing vertex has the edge's precision.
int AskPrecisions(MX_EDGE_t edge, double& precision, double& startPrecision, double& endPrecision);
// That of the first vertex whose sphere holds the position, else the edge's.
int AskPrecisionAtPosition(MX_EDGE_t edge, const MX_VECTOR_t& position, double& precision);

// A failure leaves the flag as it was.
int IsTolerant(MX_EDGE_t edge, bool& tolerant);
// False after a failure.
int IsTolerantBool(MX_EDGE_t edge, bool& tolerant);
// These two are IsTolerant too: neither the bound nor the fins play a part.
int IsPrecisionAbove(MX_EDGE_t edge, double bound, bool& tolerant);
int AreFinsTolerant(MX_EDGE_t edge, bool& tolerant);

// Lowers the precision to what the edge needs; a failed attempt is rolled back. `reduced` is true
// when it fell by more than 1e-8. 10 for a tag that is no edge.
int OptimisePrecision(MX_EDGE_t edge, bool* reduced = nullptr);
// The same, but the precision may also rise as far as the target, and what the kernel finds
// achievable but does not set is set. With `force`, -1 when the target cannot be met. A tag that is
// no edge gives 0.
int OptimisePrecisionTo(MX_EDGE_t edge, double target, bool force);
// OptimisePrecisionTo without any setting of its own.
int OptimisePrecisionWithin(MX_EDGE_t edge, double target);
// OptimisePrecisionTo from release 26.0, OptimisePrecisionWithin before.
int OptimisePrecisionByVersion(MX_EDGE_t edge, double target, bool force);

// Makes the edge exact. A kernel error is rolled back, and with `requireReset` so is any outcome
// but MX_RESET_done; the code is the kernel's either way.
int ResetPrecision(MX_EDGE_t edge, MX_RESET_t& outcome, MX_RESET_METHOD_t method,
                   bool requireReset);
// The same by the default method, with -1 for any other outcome, required or not.
int ResetPrecisionGuarded(MX_EDGE_t edge, bool requireReset);

// Makes the start or end vertex that sphere; MX_ERROR_unsuitable_entity when there is none.
int ResetEndVertexPrecision(MX_EDGE_t edge, bool atEnd, const MX_VECTOR_t& centre, double radius);

int SetPrecision(MX_EDGE_t edge, double precision, bool smoothFinCurves = false);
// When short edges are in the way (MX_ERROR_short_edges_in_the_way) they are added to `shortEdges`.
int SetPrecisionOrCollect(MX_EDGE_t edge, double precision, std::set<int>& shortEdges,
                          bool smoothFinCurves = false);
// Empties both sets first. `newEdges` are those that the kernel split off.
int SetPrecisionsCollect(MX_EDGE_t edge, double precision, std::set<int>* newEdges,
                         std::set<int>* shortEdges, bool smoothFinCurves);
// Checks nothing: after a refusal it tries `steps` values that rise geometrically to `largest`, and
// stops early when it has short edges to report. `newEdges` is replaced on success.
int SetPrecisionChecked(MX_EDGE_t edge, double precision, double largest, std::set<int>* newEdges,
                        std::set<int>* shortEdges, bool smoothFinCurves, int steps);

// Adds the edges that the kernel named with its last refusal of a precision.
int AskLastErrorEntities(std::set<int>& entities);

}  // namespace mendrix::ToMXApi::Edge
