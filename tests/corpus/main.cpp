// corpus COMMAND [FILE.brep...]: runs one job over the solids of the files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include <vormel/standin.h>

#include "corpus/command.h"

namespace corpus {
namespace {

constexpr int kAsExpected = 0;
constexpr int kWorse = 1;
constexpr int kBadUsage = 2;

struct Entry {
  std::string summary;
  std::function<int(Solids)> run;
};

std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
}

// Adds an item to a list that reads "Ball/2, Top/1".
void Append(std::string& list, const std::string& item) {
  list += (list.empty() ? "" : ", ") + item;
}

int PrintUsage() {
  std::puts("usage: corpus COMMAND [FILE.brep...]");
  for (const auto& [name, entry] : Commands()) {
    std::printf("  %-10s %s\n", name.c_str(), entry.summary.c_str());
  }
  return kBadUsage;
}

int Run(const Entry& command, std::vector<std::string> files) {
  if (files.empty()) files = support::DefaultCorpusFiles();
  const std::vector<support::CorpusSolid> solids = support::ReadSolids(files);
  if (solids.empty()) throw std::runtime_error("no solids: name .brep files or install occt-misc");
  MX_STANDIN_start();
  const int status = command.run(solids);
  MX_STANDIN_stop();
  // The model builders assert what they expect of the kernel, and print any miss as they go.
  if (testing::UnitTest::GetInstance()->Failed()) {
    std::puts("the model builders' own checks failed");
    return kWorse;
  }
  return status;
}

}  // namespace

Command::Command(std::string name, std::string summary, std::function<int(Solids)> run) {
  Commands()[std::move(name)] = {std::move(summary), std::move(run)};
}

int Verdict(Solids solids, const std::vector<std::string>& missed,
            std::span<const KnownMiss> known) {
  const auto knownMiss = [&](std::string_view name) {
    return std::ranges::find(known, name, &KnownMiss::solid);
  };
  const auto wasMissed = [&](std::string_view name) {
    return std::ranges::find(missed, name) != missed.end();
  };
  std::string expected, unexpected, mended;
  for (const std::string& name : missed) {
    if (const auto miss = knownMiss(name); miss != known.end()) {
      Append(expected, name + " (" + std::string(miss->why) + ")");
    } else {
      Append(unexpected, name);
    }
  }
  for (const support::CorpusSolid& solid : solids) {
    if (knownMiss(solid.name) != known.end() && !wasMissed(solid.name)) {
      Append(mended, solid.name);
    }
  }
  if (!expected.empty()) std::printf("known misses: %s\n", expected.c_str());
  if (!mended.empty()) std::printf("known misses that came out right: %s\n", mended.c_str());
  if (!unexpected.empty()) std::printf("went wrong unexpectedly: %s\n", unexpected.c_str());
  return unexpected.empty() ? kAsExpected : kWorse;
}

std::optional<MX_BODY_t> TryLoad(const support::CorpusSolid& solid) {
  try {
    return support::Load(solid);
  } catch (const std::runtime_error& error) {
    std::printf("%-32s does not load: %s\n", solid.name.c_str(), error.what());
    return std::nullopt;
  }
}

double Timed(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace corpus

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto command = corpus::Commands().find(argc > 1 ? argv[1] : "");
  if (command == corpus::Commands().end()) return corpus::PrintUsage();
  try {
    return corpus::Run(command->second, {argv + 2, argv + argc});
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "corpus: %s\n", error.what());
    return corpus::kBadUsage;
  }
}
