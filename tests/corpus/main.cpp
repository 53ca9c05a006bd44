// corpus COMMAND [--scale S] [--tolerance T] [FILE.brep...]: runs one job over the solids of the
// files, each scaled by S about the origin.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <vormel/standin.h>

#include "corpus/command.h"

namespace corpus {
namespace {

// These are the process's exit statuses: main returns what Run or PrintUsage gives it, or
// kBadUsage after a runtime error.
constexpr int kAsExpected = 0;
constexpr int kWorse = 1;
constexpr int kBadUsage = 2;

// A job's whole run, at any scale, keeps within this much memory.
constexpr long kMostKilobytes = 1024L * 1024L;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' shadow memory is theirs, not the job's.
constexpr bool kHoldsMemory = false;
#else
// This switches off only the limit check in Run; the peak is still printed.
constexpr bool kHoldsMemory = true;
#endif

struct Entry {
  std::string summary;
  std::function<int(Solids, const Settings&)> run;
  TakesTolerance takesTolerance = TakesTolerance::kNo;
};

// The map is a local static because Command objects at namespace scope, such as kInspect, register
// themselves before main starts. Building it on first use makes it ready whichever source file is
// initialized first.
std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
}

// Adds an item to a list that reads "Ball/2, Top/1".
void Append(std::string& list, const std::string& item) {
  list += (list.empty() ? "" : ", ") + item;
}

int PrintUsage() {
  std::puts("usage: corpus COMMAND [--scale S] [--tolerance T] [FILE.brep...]");
  for (const auto& [name, entry] : Commands()) {
    const bool tolerance = entry.takesTolerance == TakesTolerance::kYes;
    std::printf("  %-10s %s%s\n", name.c_str(), entry.summary.c_str(),
                tolerance ? " (takes --tolerance)" : "");
  }
  return kBadUsage;
}

// What follows the command: the files and the settings.
struct Arguments {
  Settings settings;
  std::vector<std::string> files;
};

// A positive number; throws std::runtime_error naming the option for anything else.
double PositiveValue(std::string_view option, std::span<char* const> words, std::size_t at) {
  // When the option is the last word, at equals words.size(); the empty value then fails to parse
  // and is reported like any other bad number.
  const std::string_view value = at < words.size() ? words[at] : "";
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character it cannot use, so "2x" parses as 2 but leaves end
  // short of the value's end. It also accepts "inf" and "nan", which the isfinite test turns away.
  if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number) ||
      number <= 0) {
    throw std::runtime_error(std::string(option) + " needs a positive number");
  }
  return number;
}

Arguments ReadArguments(const Entry& command, std::span<char* const> words) {
  Arguments arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word == "--scale") {
      // The increment steps over the value, so it is not taken for a file. With "--scale 10
      // a.brep", i goes from 0 to 1 to read "10", and the loop moves on to 2 for the file.
      arguments.settings.scale = PositiveValue(word, words, ++i);
    } else if (word == "--tolerance" && command.takesTolerance == TakesTolerance::kYes) {
      arguments.settings.tolerance = PositiveValue(word, words, ++i);
    } else if (word.starts_with("--")) {
      // A --tolerance given to a command that does not take it ends here too, rather than being
      // ignored.
      throw std::runtime_error("the command takes no " + std::string(word));
    } else {
      arguments.files.emplace_back(word);
    }
  }
  return arguments;
}

// The scale of the run, which decides the known misses that apply.
double runScale = 1;
bool runOverAll = false;  // no files named: every solid of the corpus

// The process's peak resident memory so far, in kilobytes.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Run(const Entry& command, Arguments arguments) {
  const auto start = std::chrono::steady_clock::now();
  // Both globals must be set before the command runs: Verdict picks the known misses by runScale,
  // and RunsOverAll reports runOverAll to the job.
  runScale = arguments.settings.scale;
  std::vector<std::string>& files = arguments.files;
  runOverAll = files.empty();
  if (files.empty()) files = support::DefaultCorpusFiles();
  const std::vector<support::CorpusSolid> solids =
      support::ReadSolids(files, arguments.settings.scale);
  if (solids.empty()) throw std::runtime_error("no solids: name .brep files or install occt-misc");
  MX_STANDIN_start();
  const int status = command.run(solids, arguments.settings);
  MX_STANDIN_stop();
  // The model builders assert what they expect of the kernel, and print any miss as they go.
  if (testing::UnitTest::GetInstance()->Failed()) {
    std::puts("the model builders' own checks failed");
    return kWorse;
  }
  // The clock started before the files were read, so the time covers loading the solids as well as
  // the job.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long kilobytes = PeakKilobytes();
  std::printf("job time: %.1f s, peak memory: %.0f MB\n", seconds, kilobytes / 1024.0);
  // The limit is 1024 * 1024 kilobytes, and only a peak above it fails. That failure replaces the
  // command's own status, even a good one.
  if (kHoldsMemory && kilobytes > kMostKilobytes) {
    std::puts("the job took more than 1 GB of memory");
    return kWorse;
  }
  return status;
}

}  // namespace

Command::Command(std::string name, std::string summary,
                 std::function<int(Solids, const Settings&)> run, TakesTolerance takesTolerance) {
  // Commands are keyed by name, so registering a name again replaces the earlier entry.
  Commands()[std::move(name)] = {std::move(summary), std::move(run), takesTolerance};
}

// Wraps a job that needs no settings in one that drops them, so that Run can call every command
// the same way.
Command::Command(std::string name, std::string summary, std::function<int(Solids)> run)
    : Command(std::move(name), std::move(summary),
              [run = std::move(run)](Solids solids, const Settings&) { return run(solids); }) {}

bool RunsOverAll() { return runOverAll; }

// Reduces the solids to their names and leaves the judging to the overload below.
int Verdict(Solids solids, const std::vector<std::string>& missed,
            std::span<const KnownMiss> known) {
  std::vector<std::string> ran;
  for (const support::CorpusSolid& solid : solids) ran.push_back(solid.name);
  return Verdict(ran, missed, known);
}

int Verdict(const std::vector<std::string>& ran, const std::vector<std::string>& missed,
            std::span<const KnownMiss> known) {
  // Finds the first entry that fits both the name and the scale of the run, so the order of known
  // matters when a solid's own entry and a kEverySolid one both apply. Both bounds are inclusive:
  // least 1 and most 10 cover scales 1 and 10, but not 0.5.
  const auto knownMiss = [&](std::string_view name) {
    return std::ranges::find_if(known, [&](const KnownMiss& miss) {
      return (miss.solid == name || miss.solid == kEverySolid) && miss.least <= runScale &&
             runScale <= miss.most;
    });
  };
  const auto wasMissed = [&](std::string_view name) {
    return std::ranges::find(missed, name) != missed.end();
  };
  std::string expected, unexpected, mended;
  std::map<std::string_view, int> everySolid;  // how many went wrong for each such reason
  for (const std::string& name : missed) {
    if (const auto miss = knownMiss(name); miss != known.end() && miss->solid == kEverySolid) {
      // Misses excused by a kEverySolid entry are counted by reason rather than named, so 40 of
      // them print as one item, "40 solids (reason)".
      ++everySolid[miss->why];
    } else if (miss != known.end()) {
      Append(expected, name + " (" + std::string(miss->why) + ")");
    } else {
      Append(unexpected, name);
    }
  }
  for (const std::string& name : ran) {
    const auto miss = knownMiss(name);
    // Only an entry naming the solid itself can come out as mended. A kEverySolid entry excuses
    // misses without requiring that each solid go wrong.
    if (miss != known.end() && miss->solid != kEverySolid && !wasMissed(name)) Append(mended, name);
  }
  for (const auto& [why, count] : everySolid) {
    Append(expected, std::to_string(count) + " solids (" + std::string(why) + ")");
  }
  if (!expected.empty()) std::printf("known misses: %s\n", expected.c_str());
  if (!mended.empty()) std::printf("known misses that came out right: %s\n", mended.c_str());
  if (!unexpected.empty()) std::printf("went wrong unexpectedly: %s\n", unexpected.c_str());
  // A known miss that came out right fails the run just as an unexpected one does, so the list of
  // known misses has to be kept up to date.
  return unexpected.empty() && mended.empty() ? kAsExpected : kWorse;
}

// Turns a std::runtime_error from loading into a printed line and an empty result, so one bad
// solid does not end the job. Exceptions of other types still pass through.
std::optional<MX_BODY_t> TryLoad(const support::CorpusSolid& solid) {
  try {
    return support::Load(solid);
  } catch (const std::runtime_error& error) {
    std::printf("%-32s does not load: %s\n", solid.name.c_str(), error.what());
    return std::nullopt;
  }
}

// Mixes the name into the seed, so each run draws the same numbers for a given name and seed,
// whichever other solids are run or in what order.
std::mt19937 RandomFor(const std::string& name, unsigned seed) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
  // change the hash between platforms. The product wraps modulo 2^32, as the hash intends.
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return std::mt19937(seed ^ hash);
}

double Timed(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace corpus

int main(int argc, char** argv) {
  // Line buffering lets each finished row show at once even when the output goes to a file or
  // pipe, and must be set before anything is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The command is looked up before the other words are read, since it decides whether --tolerance
  // is accepted.
  const auto command = corpus::Commands().find(argc > 1 ? argv[1] : "");
  if (command == corpus::Commands().end()) return corpus::PrintUsage();
  try {
    return corpus::Run(command->second,
                       corpus::ReadArguments(command->second, {argv + 2, argv + argc}));
  } catch (const std::runtime_error& error) {
    // Bad options, an empty set of solids and runtime errors that escape the job itself all arrive
    // here and share one exit status.
    std::fprintf(stderr, "corpus: %s\n", error.what());
    return corpus::kBadUsage;
  }
}
