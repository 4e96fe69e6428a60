// fwfaults: runs seeds of the fault campaign and counts what went wrong.
//
//   fwfaults [--elf FILE] [--budget N] [--verbose] [--list] FIRST COUNT
//
// --list prints each seed's scenario without running it (to pick seeds).
// One line per seed: "ok", or the scenario and every finding. The last line
// holds the counts, as runs with at least one finding of each kind:
//   counts runs=R finished=F violations=V silent=S lostmarks=L other=O failing=X
// Exit status 0 when every seed passed, 1 otherwise, 64 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "campaign.h"

int main(int argc, char** argv) {
  campaign::Options opt;
  opt.elf = FWPROG_ELF;
  bool verbose = false, list = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--elf" && i + 1 < argc) opt.elf = argv[++i];
    else if (a == "--budget" && i + 1 < argc) opt.budget = std::strtoull(argv[++i], nullptr, 0);
    else if (a == "--verbose") verbose = true;
    else if (a == "--list") list = true;
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "usage: fwfaults [--elf FILE] [--budget N] [--verbose] [--list] FIRST COUNT\n");
      return 64;
    } else args.push_back(a);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: fwfaults [--elf FILE] [--budget N] [--verbose] [--list] FIRST COUNT\n");
    return 64;
  }
  const uint64_t first = std::strtoull(args[0].c_str(), nullptr, 0);
  const uint64_t count = std::strtoull(args[1].c_str(), nullptr, 0);

  if (list) {
    for (uint64_t seed = first; seed < first + count; ++seed)
      std::printf("%s\n", campaign::describe(campaign::generate(seed)).c_str());
    return 0;
  }
  uint64_t runs = 0, finished = 0, violations = 0, silent = 0, lost = 0, other = 0, failing = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const campaign::Scenario s = campaign::generate(seed);
    const auto t0 = std::chrono::steady_clock::now();
    const campaign::Outcome o = campaign::run(s, opt);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
    finished += o.finished;
    violations += o.has(campaign::Kind::kViolation);
    silent += o.has(campaign::Kind::kSilentCorruption);
    lost += o.has(campaign::Kind::kLostFactoryMark);
    bool others = false;
    for (const auto& f : o.findings)
      others = others || (f.kind != campaign::Kind::kViolation && f.kind != campaign::Kind::kSilentCorruption &&
                          f.kind != campaign::Kind::kLostFactoryMark && f.kind != campaign::Kind::kNotFinished);
    other += others;
    if (o.findings.empty()) {
      std::printf("seed %llu: ok (exit %d, %.2f s)\n", static_cast<unsigned long long>(seed), o.exitStatus, secs);
      if (verbose) std::printf("  %s\n", campaign::describe(s).c_str());
    } else {
      ++failing;
      std::printf("seed %llu: FAILED (%s, %.2f s)\n  %s\n", static_cast<unsigned long long>(seed),
                  o.stop.c_str(), secs, campaign::describe(s).c_str());
      for (const auto& f : o.findings)
        std::printf("  %s: %s\n", campaign::kindName(f.kind), f.text.c_str());
      if (verbose) std::printf("--- console ---\n%s\n---\n", o.console.c_str());
    }
    std::fflush(stdout);
  }
  std::printf("counts runs=%llu finished=%llu violations=%llu silent=%llu lostmarks=%llu other=%llu failing=%llu\n",
              static_cast<unsigned long long>(runs), static_cast<unsigned long long>(finished),
              static_cast<unsigned long long>(violations), static_cast<unsigned long long>(silent),
              static_cast<unsigned long long>(lost), static_cast<unsigned long long>(other),
              static_cast<unsigned long long>(failing));
  return failing == 0 ? 0 : 1;
}
