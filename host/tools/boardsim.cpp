// boardsim: runs the loadable image on the emulated board.
//
// The console goes to standard output as the image writes it; a one-line
// outcome and the decoded result record go to standard error.
// Exit status: 0 finished and every programmed partition succeeded; 1 finished
// with a failure in the result record; 2 the run did not finish; 64 bad usage.
//
// With --nand the NAND array comes from a raw dump and goes back into it when
// the run ends, whatever the outcome, so a hang or a crash still leaves the
// flash as the image left it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "SivoFwProg.h"
#include "board.h"
#include "nand_chip.h"
#include "nand_faults.h"
#include "uart.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNotFinished = 2;
constexpr int kExitUsage = 64;

struct Options {
  std::string image;
  std::string result_file;
  std::string nand_file;
  board::NandFaultList nand_faults;
  uint64_t budget = board::Board::kDefaultBudget;
};

void usage(FILE* out) {
  std::fprintf(out,
      "usage: boardsim [options] IMAGE     IMAGE: the loadable binary or its ELF file\n"
      "  --nand FILE               raw NAND image: loaded if it exists, else a blank device;\n"
      "                            saved back when the run ends\n"
      "  --factory-bad B[,B...]    mark blocks factory-bad before the run\n"
      "  --fail-program B:P        program of page P of block B fails\n"
      "  --fail-erase B            erase of block B fails\n"
      "  --alter-program B:P:O     program of page P of block B stores main byte O with one bit\n"
      "                            inverted and its parity to match (it reads back clean)\n"
      "  --flip B:P:S:N            N bit flips in sector S of page P of block B on every read\n"
      "                            (B < 4096, P < 64, S < 4, N > 0; each option may repeat)\n"
      "  --dma-error B:P           every transfer that moves page P of block B ends in a DMA error\n"
      "  --write-protect           hold the write-protect line: programs and erases are refused\n"
      "  --result FILE             write the 68-byte result record found at 0x14f0000\n"
      "  --max-instructions N      the instruction budget (default %llu)\n",
      static_cast<unsigned long long>(board::Board::kDefaultBudget));
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "boardsim: %s (see --help)\n", message.c_str());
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
    } else if (arg == "--nand") {
      const char* v = value();
      if (!v || !*v) return usageError("--nand needs a file name");
      if (!opt->nand_file.empty()) return usageError("--nand given twice");
      opt->nand_file = v;
    } else if (board::NandFaultList::isOption(arg)) {
      std::string err;
      const char* v = board::NandFaultList::takesValue(arg) ? value() : nullptr;
      if (!opt->nand_faults.add(arg, v, &err)) return usageError(err);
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

bool canCreate(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  std::remove(path.c_str());
  return true;
}

// A dump that cannot be written loses the run's flash contents: reported,
// and the run does not count as a success.
bool saveNand(const board::NandChip& chip, const std::string& path) {
  std::string err;
  if (chip.save(path, &err)) return true;
  std::fprintf(stderr, "boardsim: --nand: %s\n", err.c_str());
  return false;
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
  board::NandChip& chip = b.nandChip();
  if (!opt.nand_file.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(opt.nand_file, ec)) {
      if (!chip.load(opt.nand_file, &err)) {
        std::fprintf(stderr, "boardsim: --nand: %s\n", err.c_str());
        return kExitUsage;
      }
    } else if (!canCreate(opt.nand_file)) {
      // Found out now rather than after a whole run whose flash is then lost.
      std::fprintf(stderr, "boardsim: --nand: cannot create %s: %s\n", opt.nand_file.c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
  }
  opt.nand_faults.apply(b);
  b.uart().setSink([](char c) { std::fputc(c, stdout); std::fflush(stdout); });

  const board::RunResult run = b.runImage(opt.budget);
  std::fflush(stdout);
  std::fprintf(stderr, "\nboardsim: %s\n", run.describe().c_str());
  for (const auto& v : b.violations()) std::fprintf(stderr, "boardsim: violation: %s\n", v.c_str());
  const bool saved = opt.nand_file.empty() || saveNand(chip, opt.nand_file);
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
  return resultSucceeded(result) && saved ? kExitOk : kExitFailed;
}
