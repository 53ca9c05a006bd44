// The faults of geometry that crosses itself or degenerates.
#pragma once

#include "core/geomheal/framework/self_heal.h"

namespace mendrix {

std::unique_ptr<Self_Heal_Fault> CreateSelfIntCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateDegenerateCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateSelfIntSurfFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateDegenerateSurfFault(const SelfHealFaultContext* context);

}  // namespace mendrix
