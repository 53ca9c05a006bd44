// Fits a curve to positions, and shows how an error reaches the application.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <mendrix/mendrix.h>
#include <vormel/standin.h>
#include <vormel/vormel.h>

static void Expect(int code, const char* what) {
  if (code == 0) return;
  fprintf(stderr, "%s failed with %d\n", what, code);
  exit(EXIT_FAILURE);
}

static void FitArc(double radius, double angle) {
  enum { kCount = 20 };
  MX_VECTOR_t positions[kCount];
  for (int i = 0; i < kCount; ++i) {
    const double t = angle * i / (kCount - 1);
    positions[i] = (MX_VECTOR_t){radius * cos(t), radius * sin(t), 0};
  }

  MND_VECTOR_fit_bcurve_o_t options = MND_VECTOR_fit_bcurve_o_defaults;
  options.use_line_fit = MX_LOGICAL_false;
  options.use_interpolation = MX_LOGICAL_true;
  MX_BCURVE_t curve = MX_ENTITY_null;
  Expect(MND_VECTOR_fit_bcurve(kCount, positions, &options, &curve), "fitting");

  MX_INTERVAL_t interval, range;
  double length = 0;
  Expect(MX_CURVE_ask_interval(curve, &interval), "asking the interval");
  Expect(MX_CURVE_find_length(curve, interval, &length, &range), "measuring the curve");
  printf("curve through %d positions on a %.0f mm arc: %.3f mm long\n", kCount,
         radius * angle * 1e3, length * 1e3);
}

static MX_ERROR_t PrintError(MX_ERROR_report_t* report) {
  printf("the handler sees %d from %s\n", report->code, report->function);
  return report->code;
}

static void FitOnePosition(void) {
  const MX_VECTOR_t position = {0, 0, 0};
  const MND_VECTOR_fit_bcurve_o_t options = MND_VECTOR_fit_bcurve_o_defaults;
  MX_BCURVE_t curve = MX_ENTITY_null;
  Expect(MX_STANDIN_set_error_handler(PrintError), "setting the handler");
  printf("curve through 1 position: %d\n", MND_VECTOR_fit_bcurve(1, &position, &options, &curve));
}

int main(void) {
  Expect(MX_STANDIN_start(), "starting the kernel");

  MND_SESSION_version_t version;
  Expect(MND_SESSION_ask_version(&version), "asking the version");
  printf("Mendrix %d.%d.%d\n", version.major_revision, version.minor_revision,
         version.build_number);

  FitArc(0.02, 1.5);
  FitOnePosition();

  Expect(MX_STANDIN_stop(), "stopping the kernel");
  return EXIT_SUCCESS;
}
