// A job that the corpus program can run. Each lives in a file of its own:
//
//   const corpus::Command kMeasure("measure", "compares areas and volumes", [](Solids solids) { ...
//   });
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/corpus/solids.h"

namespace corpus {

using Solids = std::span<const support::CorpusSolid>;

// What the command line sets besides the files.
struct Settings {
  double scale = 1;                 // --scale S: every solid was scaled by S about the origin
  std::optional<double> tolerance;  // --tolerance T, given only to a command that takes one
};

enum class TakesTolerance : bool { kNo, kYes };

// Registers a command; define one at namespace scope. `run` is called in a started session, prints
// a row for each solid and its closing lines, and returns the program's exit status, normally that
// of `Verdict`.
struct Command {
  Command(std::string name, std::string summary, std::function<int(Solids, const Settings&)> run,
          TakesTolerance takesTolerance = TakesTolerance::kNo);
  // For a command that the settings concern only through the solids that it is given.
  Command(std::string name, std::string summary, std::function<int(Solids)> run);
};

// A solid that a command is known to get wrong, and what goes wrong with it: at every scale, or
// only at the scales from `least` to `most`. A solid of "*" is every solid.
struct KnownMiss {
  std::string_view solid;
  std::string_view why;
  double least = 0;
  double most = std::numeric_limits<double>::infinity();
};
inline constexpr std::string_view kEverySolid = "*";

// The exit status of a run in which the solids named in `missed` went wrong: 0 if each of them is a
// known miss at the run's scale and every named known miss that ran went wrong, else 1. Names the
// solids that went wrong unexpectedly, and the known misses that ran and came out right, whose
// entries must then go or be narrowed to the scales where they hold.
int Verdict(Solids solids, const std::vector<std::string>& missed,
            std::span<const KnownMiss> known);
// The same for a job whose known misses name cases rather than solids: `ran` names every case
// that was run.
int Verdict(const std::vector<std::string>& ran, const std::vector<std::string>& missed,
            std::span<const KnownMiss> known);

// Whether the run is over every solid of the corpus, no files having been named.
bool RunsOverAll();

// None, after printing a row that says why, if the solid does not load.
std::optional<MX_BODY_t> TryLoad(const support::CorpusSolid& solid);

// The generator for one solid under a job's seed, so that a solid is damaged alike whatever else
// is run.
std::mt19937 RandomFor(const std::string& name, unsigned seed);

// The wall time of one run, in seconds.
double Timed(const std::function<void()>& work);

}  // namespace corpus
