// corpus COMMAND [FILE.brep...]: runs one job over the solids of the files.
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <vormel/standin.h>

#include "corpus/command.h"

namespace corpus {
namespace {

constexpr int kBadUsage = 2;

struct Entry {
  std::string summary;
  std::function<int(Solids)> run;
};

std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> commands;
  return commands;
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
  return status;
}

}  // namespace

Command::Command(std::string name, std::string summary, std::function<int(Solids)> run) {
  Commands()[std::move(name)] = {std::move(summary), std::move(run)};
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
