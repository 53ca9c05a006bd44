// The wrapper of any curve: a stored parameter interval, and lengths along the curve.
#pragma once

#include "core/kw/geom.h"

namespace mendrix {

class KW_Curve : public KW_Geom {
 public:
  // The stored interval is the kernel's, (0, 0) if it cannot be asked.
  explicit KW_Curve(MX_CURVE_t curve);

  virtual MX_INTERVAL_t GetInterval() const { return interval_; }
  // Always true.
  virtual bool SetInterval(const MX_INTERVAL_t& interval);
  // False also when the curve's parameterisation cannot be asked.
  virtual bool IsPeriodic();

  // Arc lengths of the working curve, from the kernel's interval at each call, never the stored
  // one: from its start to t, or from t to its end, or the whole. 0 where the kernel finds no
  // length to measure (1057, 5028), -1 after any other failure. The chord is the distance between
  // the ends of the measured stretch, or the length itself when they cannot be evaluated.
  virtual double LengthToParamWithChord(double t, double& chord);
  virtual double LengthToParam(double t);
  virtual double LengthFromParamWithChord(double t, double& chord);
  virtual double LengthFromParam(double t);
  virtual double Length();

 protected:
  // An end of a curve sharper than this radius of curvature may hold a spike; the span that holds
  // it comes within kSpikeSpanSlack times the curve's smallest radius.
  static constexpr double kSpikeRadius = 1e-4;
  static constexpr double kSpikeSpanSlack = 1.1;

  // A length that could not be measured (-1) is never short.
  static bool IsShorter(double length, double limit) { return length >= 0.0 && length < limit; }

  void StoreInterval(const MX_INTERVAL_t& interval) { interval_ = interval; }

 private:
  MX_INTERVAL_t KernelInterval() const;
  double MeasuredLength(const MX_INTERVAL_t& stretch) const;
  double ChordOf(const MX_INTERVAL_t& stretch, double length, double& chord) const;

  MX_INTERVAL_t interval_{};
};

}  // namespace mendrix
