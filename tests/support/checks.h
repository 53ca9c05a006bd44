// The kernel's verdict on a model:
//
//   EXPECT_THAT(body, ChecksClean());
//   EXPECT_THAT(Faults(face), ElementsAre(IsFault(MX_FAULT_edge_off_face, face, edge)));
#pragma once

#include <ostream>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/check.h>

#include "support/kernel_test.h"

void PrintTo(const MX_FAULT_record_t& fault, std::ostream* out);

namespace support {

// Neither has a limit on the faults.
MX_BODY_check_o_t AllChecks();
MX_BODY_check_o_t NoChecks();

// Of a body, face or edge; the last two use those of the options that they have.
std::vector<MX_FAULT_record_t> Faults(MX_TOPOL_t topol,
                                      const MX_BODY_check_o_t& options = AllChecks());
std::vector<MX_FAULT_record_t> PairFaults(MX_FACE_t first, MX_FACE_t second);

// Each token once, in the order of its first fault.
std::vector<MX_FAULT_t> FaultTokens(MX_TOPOL_t topol,
                                    const MX_BODY_check_o_t& options = AllChecks());

// Matches a body, face or edge without faults, and prints those of any other.
::testing::Matcher<MX_TOPOL_t> ChecksClean(const MX_BODY_check_o_t& options = AllChecks());

::testing::Matcher<MX_FAULT_record_t> IsFault(
    MX_FAULT_t token, const ::testing::Matcher<MX_ENTITY_t>& first = ::testing::_,
    const ::testing::Matcher<MX_ENTITY_t>& second = ::testing::_);

}  // namespace support
