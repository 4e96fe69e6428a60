// The emulated board: a Cortex-A9 core (Unicorn), 32 MiB of RAM from address
// 0, and the register blocks of the chip as device models.
//
// The real cross-built image is loaded at 0x100000 and run instruction by
// instruction. A run ends in exactly one of the ways of StopKind, and the
// caller always learns which; no run can hang the host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "device.h"
#include "elf.h"

namespace board {

class FlashIo;
class NandChip;
class NandCtrl;
class Uart;

enum class StopKind {
  kFinished,   // the PC reached the until address (address 0 for a whole run)
  kException,  // breakpoint, undefined instruction or other CPU exception
  kUnmapped,   // access to an address that is neither RAM nor a modelled block
  kBudget,     // the instruction budget ran out: a hang
  kError,      // the emulator itself failed, or a model stopped the run
};

const char* stopKindName(StopKind kind);

struct RunResult {
  StopKind stop = StopKind::kError;
  uint32_t pc = 0;
  uint64_t instructions = 0;  // executed by the run (counted per translated block)
  std::string where;   // the symbol enclosing pc
  std::string detail;  // what stopped the run, for messages
  std::string registers;  // r0-r15 and CPSR, for an exception or an unmapped access
  bool finished() const { return stop == StopKind::kFinished; }
  std::string describe() const;
};

struct MmioAccess {
  bool write;
  uint32_t addr;
  uint32_t value;
  unsigned size;
};

class Board {
 public:
  static constexpr uint32_t kRamBase = 0;
  static constexpr uint32_t kRamSize = 0x2000000;
  static constexpr uint32_t kLoadAddr = 0x100000;
  static constexpr uint32_t kPoison = 0xe7f000f0;  // also an undefined instruction
  static constexpr uint32_t kResultAddr = 0x14f0000;
  static constexpr uint32_t kSentinel = 0x1fffff00;  // return address of function calls
  static constexpr uint32_t kScratchBase = 0x1800000;  // test data, above everything the image uses
  static constexpr uint64_t kDefaultBudget = 4'000'000'000ull;

  // Creates the CPU, poisons RAM and attaches every block of the board.
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Loads an ELF file (segments and symbols) or a raw binary at 0x100000.
  // For a binary, symbols come from symbols_from when given.
  bool loadImage(const std::string& path, std::string* err, const std::string& symbols_from = "");

  // Runs from begin until the PC reaches until, or the run stops otherwise.
  RunResult run(uint32_t begin, uint32_t until, uint64_t budget = kDefaultBudget);
  // The whole run of the utility: from the load address to its jump to 0.
  RunResult runImage(uint64_t budget = kDefaultBudget) { return run(kLoadAddr, 0, budget); }
  // Runs the start-up code to main's first instruction.
  RunResult bootToMain(uint64_t budget = 10'000'000);

  // Calls a function by symbol (AAPCS: r0-r3, then the stack) from the
  // current CPU state, with the return address at kSentinel.
  struct Call {
    RunResult run;
    uint32_t r0 = 0;
    bool ok() const { return run.finished(); }
  };
  Call call(const std::string& fn, const std::vector<uint32_t>& args = {},
            uint64_t budget = kDefaultBudget);
  Call callAddr(uint32_t addr, const std::vector<uint32_t>& args = {},
                uint64_t budget = kDefaultBudget);

  // CPU context and RAM (not the device models) saved and restored.
  void snapshot();
  void restore();

  // Symbols.
  uint32_t sym(const std::string& name) const;  // aborts the test program if missing
  std::optional<uint32_t> findSym(const std::string& name) const { return elf_.symbol(name); }
  std::string symbolize(uint32_t addr) const { return elf_.symbolize(addr); }

  // RAM.
  uint8_t* ram() { return ram_.get(); }
  uint32_t read32(uint32_t addr) const;
  void write32(uint32_t addr, uint32_t value);
  void readBytes(uint32_t addr, void* out, size_t n) const;
  void writeBytes(uint32_t addr, const void* in, size_t n);
  std::vector<uint8_t> bytes(uint32_t addr, size_t n) const;
  bool inRam(uint32_t addr, size_t n) const { return addr < kRamSize && n <= kRamSize - addr; }
  // Scratch RAM for test arguments (strings, buffers).
  uint32_t alloc(size_t n, uint32_t align = 8);
  uint32_t putString(const std::string& s);
  uint32_t putBytes(const std::vector<uint8_t>& b, uint32_t align = 8);
  void resetScratch() { scratch_next_ = kScratchBase; }

  // CPU registers (UC_ARM_REG_*).
  uint32_t reg(int uc_reg) const;
  void setReg(int uc_reg, uint32_t value);
  uc_engine* uc() { return uc_; }

  // Devices.
  // Replaces a block at the same base. The replaced block stays alive,
  // unmapped, so that peers linked to it at assembly never dangle.
  void addDevice(std::unique_ptr<Device> device);
  Device* deviceAt(uint32_t addr) const;
  // A register access from the host: to the block as a bus access goes (its
  // behaviour, its reset line and the flash path's completion apply), but
  // not logged and never narrow. For test set-up and inspection; an address
  // no block answers ends the program.
  uint32_t readRegister(uint32_t addr) const;
  void writeRegister(uint32_t addr, uint32_t value);
  template <typename T> T* device() const {
    for (const auto& d : devices_) if (auto* t = dynamic_cast<T*>(d.get())) return t;
    return nullptr;
  }
  // The blocks as assembled (a block a test replaced keeps its state).
  Uart& uart() const;
  const std::string& console() const;
  // Power-on of every block: reset lines released, registers at reset values.
  void resetDevices();

  // Polls of a done flag that read "not done" after each flash operation
  // starts (flash_completion.h); tests keep it at 1 or more.
  void setFlashCompletionPolls(unsigned k);
  unsigned flashCompletionPolls() const;
  FlashIo& flashIo() const;
  NandCtrl& nandCtrl() const;
  NandChip& nandChip() const;

  // Register accesses, logged while enabled.
  void setMmioLogging(bool on) { log_mmio_ = on; }
  const std::vector<MmioAccess>& mmioLog() const { return mmio_log_; }
  void clearMmioLog() { mmio_log_.clear(); }

  // Anything the image did that the hardware would not accept.
  void violation(const std::string& what) { violations_.push_back(what); }
  const std::vector<std::string>& violations() const { return violations_; }
  void clearViolations() { violations_.clear(); }

  // A model may end the run (a wedged bus, a programming error in a model).
  void requestStop(const std::string& why);

 private:
  struct Page;  // one mapped MMIO page
  struct BlockCount;
  static uint64_t mmioRead(uc_engine* uc, uint64_t offset, unsigned size, void* user);
  static void mmioWrite(uc_engine* uc, uint64_t offset, unsigned size, uint64_t value, void* user);
  static bool onUnmapped(uc_engine* uc, uc_mem_type type, uint64_t addr, int size, int64_t value, void* user);
  static void onInterrupt(uc_engine* uc, uint32_t intno, void* user);
  static void onBlock(uc_engine* uc, uint64_t addr, uint32_t size, void* user);
  uint32_t countBlock(BlockCount& slot, uint32_t addr, uint32_t size);
  void budgetExhausted();
  std::string registerDump() const;
  uint32_t deviceRead(uint32_t addr, unsigned size);
  void deviceWrite(uint32_t addr, unsigned size, uint32_t value);
  void mapPage(uint32_t page_base);
  void installDevices();

  uc_engine* uc_ = nullptr;
  std::unique_ptr<uint8_t[]> ram_;
  std::unique_ptr<uint8_t[]> ram_snapshot_;
  uc_context* ctx_snapshot_ = nullptr;
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<std::unique_ptr<Device>> retired_;  // replaced blocks
  Uart* uart_ = nullptr;
  FlashIo* flash_io_ = nullptr;
  NandCtrl* nand_ctrl_ = nullptr;
  std::vector<std::unique_ptr<Page>> pages_;
  ElfFile elf_;
  uint32_t scratch_next_ = kScratchBase;
  bool log_mmio_ = false;
  std::vector<MmioAccess> mmio_log_;
  std::vector<std::string> violations_;
  // The instruction budget, kept by a hook at the start of each translated
  // block: far cheaper than Unicorn's own count, which hooks every
  // instruction. A run stops at the end of the block that uses it up.
  uint64_t budget_ = 0, executed_ = 0;
  // Instructions per block, cached by address and size (direct-mapped):
  // ARM blocks are size / 4, Thumb blocks are decoded once.
  struct BlockCount {
    uint32_t addr = 1;  // never a block's address: blocks start on even addresses
    uint16_t size = 0, count = 0;
  };
  static constexpr uint32_t kBlockCountSlots = 1u << 16;
  std::unique_ptr<BlockCount[]> block_counts_{new BlockCount[kBlockCountSlots]};
  // Why the current run stopped, when a hook or a model stopped it.
  std::optional<std::pair<StopKind, std::string>> pending_stop_;
};

}  // namespace board
