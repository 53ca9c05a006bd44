// A job that the corpus program can run. Each lives in a file of its own:
//
//   const corpus::Command kMeasure("measure", "compares areas and volumes", [](Solids solids) { ...
//   });
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "support/corpus/solids.h"

namespace corpus {

using Solids = std::span<const support::CorpusSolid>;

// Registers a command; define one at namespace scope. `run` is called in a started session, prints
// a row for each solid and a last line, and returns the program's exit status.
struct Command {
  Command(std::string name, std::string summary, std::function<int(Solids)> run);
};

// None, after printing a row that says why, if the solid does not load.
std::optional<MX_BODY_t> TryLoad(const support::CorpusSolid& solid);

// The wall time of one run, in seconds.
double Timed(const std::function<void()>& work);

}  // namespace corpus
