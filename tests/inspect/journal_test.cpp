// What inspection and the fidelity calls write into the debug report.
#include <vector>

#include <mendrix/mendrix.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/report_fixture.h"

namespace {

using namespace support;

using InspectionJournal = ReportTest;

TEST_F(InspectionJournal, ListsTheOptionsAndTheFaults) {
  const MX_BODY_t body = Block();
  // Gives the inspection a fault to list; the report starts afterwards, once the body is ready.
  RemoveGeometry(Faces(body)[1]);
  ASSERT_OK(Start());
  const MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
  int count = 0;
  MND_inspect_fault_t* faults = nullptr;
  ASSERT_OK(MND_BODY_inspect(body, &options, &count, &faults));
  Take(count, faults);
  MND_BODY_inspect_o_t unknown = options;
  // Changes a copy, so the options of the first call stay valid. The call is refused with a bad
  // value, and the counts below stay at 1 after two calls: the refused one adds neither its
  // options nor a fault count.
  unknown.o_t_version = 4;
  EXPECT_EQ(MND_BODY_inspect(body, &unknown, &count, &faults), MND_ERROR_bad_value);
  ASSERT_OK(Stop());
  EXPECT_EQ(Count("//*[@type='MND_BODY_inspect_o_t']"), 1);
  EXPECT_EQ(Count("//*[@name='n_faults']"), 1);
  EXPECT_EQ(Count("//*[@name='faults']//*[@name='entity1']"), 1);
}

TEST_F(InspectionJournal, ListsTheInfidelitiesOfACheck) {
  const MX_BODY_t body = Block();
  const MX_VECTOR_t above{0.05, 0.05, 0.2};
  // Passes a single position, which is why one application_position is expected under the
  // infidelities. The info has to be attached before the check, or there would be nothing to list.
  ASSERT_OK(MND_TOPOL_attach_fidelity_info(Faces(body)[1], 3, 1, &above));
  ASSERT_OK(Start());
  const MND_BODY_check_fidelity_o_t options = MND_BODY_check_fidelity_o_defaults;
  int count = 0;
  MND_BODY_check_fidelity_r_t* infidelities = nullptr;
  ASSERT_OK(MND_BODY_check_fidelity(body, &options, &count, &infidelities));
  Take(count, infidelities);
  ASSERT_OK(Stop());
  EXPECT_EQ(Count("//*[@type='MND_BODY_check_fidelity_o_t']"), 1);
  EXPECT_EQ(Count("//*[@name='infidelities']//*[@name='application_position']"), 1);
}

}  // namespace
