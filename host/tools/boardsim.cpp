// boardsim: runs the loadable image on the emulated board.
//
// The console goes to standard output as the image writes it; a one-line
// outcome and the decoded result record go to standard error.
// Exit status: 0 finished and every programmed partition succeeded; 1 finished
// with a failure in the result record; 2 the run did not finish; 64 bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "SivoFwProg.h"
#include "board.h"
#include "uart.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNotFinished = 2;
constexpr int kExitUsage = 64;

struct Options {
  std::string image;
  std::string result_file;
  uint64_t budget = board::Board::kDefaultBudget;
};

void usage(FILE* out) {
  std::fprintf(out,
      "usage: boardsim [options] IMAGE     IMAGE: the loadable binary or its ELF file\n"
      "  --result FILE             write the 68-byte result record found at 0x14f0000\n"
      "  --max-instructions N      the instruction budget (default %llu)\n",
      static_cast<unsigned long long>(board::Board::kDefaultBudget));
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "boardsim: %s\n", message.c_str());
  usage(stderr);
  return kExitUsage;
}

bool parseCount(const char* text, uint64_t* out) {
  if (!text || !*text || *text == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || v == 0) return false;
  *out = v;
  return true;
}

// Returns -1 when the arguments are good, else the exit status.
int parseArgs(int argc, char** argv, Options* opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "-h" || arg == "--help") { usage(stdout); return kExitOk; }
    if (arg == "--result") {
      const char* v = value();
      if (!v || !*v) return usageError("--result needs a file name");
      opt->result_file = v;
    } else if (arg == "--max-instructions") {
      if (!parseCount(value(), &opt->budget))
        return usageError("--max-instructions needs a positive instruction count");
    } else if (!arg.empty() && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else if (opt->image.empty()) {
      opt->image = arg;
    } else {
      return usageError("more than one IMAGE given");
    }
  }
  if (opt->image.empty()) return usageError("no IMAGE given");
  return -1;
}

// For a binary, look for the ELF file beside it so that stops can be named.
std::string symbolFileFor(const std::string& image) {
  const std::string suffix = ".bin";
  if (image.size() > suffix.size() && image.compare(image.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string elf = image.substr(0, image.size() - suffix.size()) + ".elf";
    if (std::ifstream(elf)) return elf;
  }
  return "";
}

bool resultSucceeded(const SIVO_FWPROG_RESULT_s& r) {
  if (r.Magic != SIVO_FWPROG_RESULT_MAGIC || r.BadBlockInfo != 0) return false;
  for (UINT32 flag : r.Flag)
    if ((flag >> SIVO_FWPROG_FLAG_CODE_SHIFT) != 0) return false;
  return true;
}

void printResult(const SIVO_FWPROG_RESULT_s& r) {
  std::fprintf(stderr, "boardsim: result record: magic 0x%08x%s, bad-block info 0x%08x\n", r.Magic,
               r.Magic == SIVO_FWPROG_RESULT_MAGIC ? "" : " (wrong)", r.BadBlockInfo);
  for (int id = 0; id < SIVO_FWPROG_NUM_PARTITION; ++id) {
    const UINT32 flag = r.Flag[id];
    if (flag == 0) continue;
    const UINT32 code = flag >> SIVO_FWPROG_FLAG_CODE_SHIFT;
    std::fprintf(stderr, "boardsim:   partition %2d: %u bytes, %s", id, flag & SIVO_FWPROG_FLAG_LEN_MASK,
                 code == 0 ? "success\n" : "failed with -");
    if (code != 0) std::fprintf(stderr, "%u\n", code);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (const int status = parseArgs(argc, argv, &opt); status >= 0) return status;

  board::Board b;
  std::string err;
  if (!b.loadImage(opt.image, &err, symbolFileFor(opt.image))) {
    std::fprintf(stderr, "boardsim: %s\n", err.c_str());
    return kExitUsage;
  }
  b.uart().setSink([](char c) { std::fputc(c, stdout); std::fflush(stdout); });

  const board::RunResult run = b.runImage(opt.budget);
  std::fflush(stdout);
  std::fprintf(stderr, "\nboardsim: %s\n", run.describe().c_str());
  for (const auto& v : b.violations()) std::fprintf(stderr, "boardsim: violation: %s\n", v.c_str());
  if (!run.finished()) return kExitNotFinished;

  SIVO_FWPROG_RESULT_s result;
  b.readBytes(board::Board::kResultAddr, &result, sizeof result);
  printResult(result);
  if (!opt.result_file.empty()) {
    std::ofstream out(opt.result_file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(&result), sizeof result)) {
      std::fprintf(stderr, "boardsim: cannot write %s\n", opt.result_file.c_str());
      return kExitFailed;
    }
  }
  return resultSucceeded(result) ? kExitOk : kExitFailed;
}
