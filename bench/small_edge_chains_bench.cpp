// The growth with size of finding and removing chains of short edges.
#include <cmath>
#include <vector>

#include "core/narrow/chains/small_edge_chain_finder.h"
#include "figure.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/queries.h"

namespace {

constexpr double kBound = 1e-4;

// A prism over a regular polygon of `sides` corners whose every upright edge holds a chain of two
// edges of 1e-5, in a new session each time.
double SecondsToRemoveChains(int sides) {
  MX_BODY_t prism = 0;
  return bench::SecondsInNewSessions(
      [&] {
        support::Polygon base;
        for (int k = 0; k < sides; ++k) {
          const double angle = 2 * 3.141592653589793 * k / sides;
          base.push_back({0.1 * std::cos(angle), 0.1 * std::sin(angle), 0});
        }
        prism = support::Prism(base, 0.1);
        std::vector<MX_EDGE_t> upright;
        for (int k = 0; k < sides; ++k) {
          upright.push_back(support::EdgeAt(prism, {base[k].x, base[k].y, 0.05}));
        }
        for (const MX_EDGE_t edge : upright) {
          const MX_EDGE_t run = support::AddShortEdge(edge, 0.03 + 2e-5);
          support::AddShortEdge(run, 0.03);
          support::AddShortEdge(run, 1e-5);
        }
      },
      [&] {
        mendrix::SmallEdgeChainFinder finder(prism, kBound, kBound, kBound, 0);
        if (finder.Find()) finder.Remove();
      });
}

const bench::Figure kChains("chain finding and removal, 10 times the chains", bench::AtMost(13),
                            [] { return SecondsToRemoveChains(200) / SecondsToRemoveChains(20); });

}  // namespace
