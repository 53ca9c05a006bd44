// Calls on several threads that share the session's settings without a chain of their own.
#include "api/shared_settings.h"

#include <semaphore>
#include <thread>

#include <vormel/session.h>

#include "api/session_guards.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;

using SharedSettings = KernelTest;

MX_CELLULAR_GUISE_t Guise() { return Get<MX_CELLULAR_GUISE_t>(MX_SESSION_ask_cellular_guise); }

// The application's guise is on, and each call works with it off. The first call ends while the
// second still works: the second keeps the guise that it works with, and the last to end puts back
// the application's, which the second call never saw.
TEST_F(SharedSettings, TheLastCallToEndPutsBackWhatTheFirstFound) {
  ASSERT_OK(MX_SESSION_set_cellular_guise(MX_CELLULAR_GUISE_on));
  std::binary_semaphore firstHolds{0};
  std::binary_semaphore secondHolds{0};
  std::binary_semaphore firstEnded{0};
  MX_CELLULAR_GUISE_t afterFirst = MX_CELLULAR_GUISE_on;

  std::thread first([&] {
    {
      const SharedSettingsCall call;
      const CellularGuiseGuard guise(true);
      firstHolds.release();
      secondHolds.acquire();
    }
    afterFirst = Guise();
    firstEnded.release();
  });
  std::thread second([&] {
    const SharedSettingsCall call;
    firstHolds.acquire();
    const CellularGuiseGuard guise(true);
    secondHolds.release();
    firstEnded.acquire();
  });
  first.join();
  second.join();

  EXPECT_EQ(afterFirst, MX_CELLULAR_GUISE_off);
  EXPECT_EQ(Guise(), MX_CELLULAR_GUISE_on);
  EXPECT_OK(MX_SESSION_set_cellular_guise(MX_CELLULAR_GUISE_off));
}

}  // namespace
}  // namespace mendrix
