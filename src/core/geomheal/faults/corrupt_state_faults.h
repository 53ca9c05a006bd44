// The faults of geometry whose data the kernel finds corrupt.
#pragma once

#include "core/geomheal/framework/self_heal.h"

namespace mendrix {

std::unique_ptr<Self_Heal_Fault> CreateCorruptBCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptSPCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptBSurfFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptOffsetSurfFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptSpunSurfFault(const SelfHealFaultContext* context);

}  // namespace mendrix
