// An edge fault remover on a test model, with the clean options and the sets that it works with.
#pragma once

#include <memory>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/bspline.h>
#include <vormel/derived_geom.h>

#include "core/bodyheal/edge_fault_remover.h"
#include "core/inspect/tracked_entity_sets.h"
#include "support/library/operation_test.h"

namespace mendrix {

// An SP-curve of degree 1 through the parameter points, with a knot at each of `params`: where
// the steps differ it is G1 but not C1.
inline MX_CURVE_t PolylineSPCurve(MX_SURF_t surf, const std::vector<MX_UV_t>& points,
                                  std::vector<double> params) {
  std::vector<double> vertices;
  for (const MX_UV_t& uv : points) vertices.insert(vertices.end(), {uv.u, uv.v});
  std::vector<int> multiplicities(params.size(), 1);
  multiplicities.front() = multiplicities.back() = 2;
  MX_BCURVE_form_t form{.degree = 1,
                        .n_vertices = static_cast<int>(points.size()),
                        .dimension = 2,
                        .is_rational = MX_LOGICAL_false,
                        .vertices = vertices.data(),
                        .shape = MX_SPLINE_CLAIM_curve_shape_unset,
                        .n_knots = static_cast<int>(params.size()),
                        .multiplicities = multiplicities.data(),
                        .knots = params.data(),
                        .knot_kind = MX_SPLINE_CLAIM_knots_clamped,
                        .is_periodic = MX_LOGICAL_false,
                        .is_closed = MX_LOGICAL_false,
                        .self_int = MX_SPLINE_CLAIM_self_int_unset};
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  EXPECT_EQ(MX_BCURVE_create(&form, &bcurve), MX_ERROR_none);
  const MX_SPCURVE_form_t spForm{surf, bcurve};
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  EXPECT_EQ(MX_SPCURVE_create(&spForm, &spcurve), MX_ERROR_none);
  return spcurve;
}

class EdgeFixTest : public support::OperationTest {
 protected:
  ~EdgeFixTest() override {
    for (MX_TOPOL_track_r_t& tracking : trackResults_) MX_TOPOL_track_r_f(&tracking);
  }

  // A remover of the edge with the fixture's options, and with `fault` as its current fault.
  RemoveEdgeErrors& Remover(MX_EDGE_t edge, const FaultRecord& fault = {}, int version = 0) {
    sets_ = std::make_unique<TrackedEntitySets>(version);
    remover_ =
        std::make_unique<RemoveEdgeErrors>(edge, &options_, version, &trackResults_, sets_.get());
    remover_->SetCheckOptions();
    remover_->SetCurrentFault(fault);
    return *remover_;
  }

  TrackedEntitySets& Sets() { return *sets_; }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;

 private:
  std::vector<MX_TOPOL_track_r_t> trackResults_;
  std::unique_ptr<TrackedEntitySets> sets_;
  std::unique_ptr<RemoveEdgeErrors> remover_;
};

}  // namespace mendrix
