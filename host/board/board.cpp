/*
 * Runs an ARM image under Unicorn and reports how each run ended. Guest RAM is a host buffer
 * mapped straight into the engine, so host accessors copy bytes without asking Unicorn, while
 * device pages go through callbacks that find the block behind an address. run() is the centre:
 * hooks for unmapped accesses, CPU exceptions and block starts record a reason in pending_stop_,
 * and run() turns that or Unicorn's error code into a RunResult. An image has to be loaded before
 * symbols can be looked up or functions called, and a failed set-up call or missing symbol aborts
 * the process.
 */
#include "board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "uart.h"

namespace board {

namespace {

constexpr uint32_t kPageSize = 0x1000;

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) {
    std::fprintf(stderr, "board: %s: %s\n", what, uc_strerror(err));
    std::abort();
  }
}

}  // namespace

// The user pointer of a mapped MMIO page. Unicorn's callbacks get an offset within the page, so
// base is needed to rebuild the full address.
struct Board::Page {
  Board* board;
  uint32_t base;
};

const char* stopKindName(StopKind kind) {
  switch (kind) {
    case StopKind::kFinished: return "finished";
    case StopKind::kException: return "exception";
    case StopKind::kUnmapped: return "unmapped access";
    case StopKind::kBudget: return "instruction budget exhausted";
    case StopKind::kError: return "error";
  }
  return "?";
}

// Gives one line such as "exception at pc 0x00100010 (main): breakpoint (exception 7)"; detail and
// registers are added when they are not empty.
std::string RunResult::describe() const {
  char pc_text[16];
  std::snprintf(pc_text, sizeof pc_text, "0x%08x", pc);
  std::string s = std::string(stopKindName(stop)) + " at pc " + pc_text + " (" + where + ")";
  if (!detail.empty()) s += ": " + detail;
  if (!registers.empty()) s += " [" + registers + "]";
  return s;
}

Board::Board() : ram_(new uint8_t[kRamSize]) {
  // The engine has to exist before anything else here, and the CPU model has to be chosen before
  // the mapping and hook calls initialise the core.
  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_), "uc_open");
  // The default model is a Cortex-A15 with VFPv4, which would accept code
  // that faults on the real core.
  check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_CORTEX_A9), "cpu model");

  // Poison RAM so that a read of never-written memory shows.
  auto* words = reinterpret_cast<uint32_t*>(ram_.get());
  std::fill(words, words + kRamSize / 4, kPoison);
  // Unicorn uses this buffer in place, so ram_ must not be reallocated while the engine is open.
  // restore() copies into it for the same reason.
  check(uc_mem_map_ptr(uc_, kRamBase, kRamSize, UC_PROT_ALL, ram_.get()), "map RAM");

  uc_hook hook;
  // A begin of 1 above an end of 0 is Unicorn's way to say the whole address space. The handle is
  // dropped because these hooks stay until the engine closes.
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&Board::onUnmapped),
                    this, 1, 0),
        "unmapped hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Board::onInterrupt), this,
                    1, 0),
        "interrupt hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Board::onBlock), this, 1, 0),
        "block hook");

  // Comes after the engine is set up, since adding a device maps its pages through uc_.
  installDevices();
}

// The body closes the engine before the members are destroyed, so the RAM buffer and the Page
// objects outlive Unicorn's pointers to them.
Board::~Board() {
  if (ctx_snapshot_) uc_context_free(ctx_snapshot_);
  uc_close(uc_);
}

// An ELF brings its own symbols, so symbols_from is not used for one. A false return does not undo
// writes: segments before a bad one, or a raw image whose symbol file fails to load, are already
// in RAM.
bool Board::loadImage(const std::string& path, std::string* err, const std::string& symbols_from) {
  if (ElfFile::isElf(path)) {
    if (!elf_.load(path, err)) return false;
    for (const auto& seg : elf_.segments()) {
      if (!inRam(seg.paddr, seg.bytes.size())) { *err = path + ": segment outside RAM"; return false; }
      writeBytes(seg.paddr, seg.bytes.data(), seg.bytes.size());
    }
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) { *err = "cannot read " + path; return false; }
  const std::vector<char> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A raw image must end at or below kResultAddr, which leaves room for 0x14f0000 - 0x100000 =
  // 0x13f0000 bytes.
  if (image.empty() || !inRam(kLoadAddr, image.size()) || kLoadAddr + image.size() > kResultAddr) {
    *err = path + ": image size does not fit between 0x100000 and 0x14f0000";
    return false;
  }
  writeBytes(kLoadAddr, image.data(), image.size());
  if (!symbols_from.empty() && !elf_.load(symbols_from, err)) return false;
  return true;
}

RunResult Board::run(uint32_t begin, uint32_t until, uint64_t budget) {
  // A reason left by a requestStop() made between runs would otherwise be taken for the end of
  // this one.
  pending_stop_.reset();
  budget_ = budget;
  executed_ = 0;
  // The two zeros switch off Unicorn's own time and instruction limits; onBlock() enforces the
  // budget instead.
  const uc_err err = uc_emu_start(uc_, begin, until, 0, 0);
  RunResult r;
  r.pc = reg(UC_ARM_REG_PC);
  r.instructions = executed_;
  r.where = symbolize(r.pc);
  // The recorded reason is checked first because uc_emu_stop() makes uc_emu_start() return
  // UC_ERR_OK, which would hide why a hook or model stopped the run.
  if (pending_stop_) {
    r.stop = pending_stop_->first;
    r.detail = pending_stop_->second;
  } else if (err == UC_ERR_OK) {
    // A normal return counts as finished only if the PC really is at until.
    r.stop = r.pc == until ? StopKind::kFinished : StopKind::kBudget;
  } else if (err == UC_ERR_INSN_INVALID || err == UC_ERR_EXCEPTION) {
    r.stop = StopKind::kException;
    r.detail = uc_strerror(err);
  } else if (err == UC_ERR_READ_UNMAPPED || err == UC_ERR_WRITE_UNMAPPED ||
             err == UC_ERR_FETCH_UNMAPPED) {
    r.stop = StopKind::kUnmapped;
    r.detail = uc_strerror(err);
  } else {
    r.stop = StopKind::kError;
    r.detail = uc_strerror(err);
  }
  pending_stop_.reset();
  if (r.stop == StopKind::kException || r.stop == StopKind::kUnmapped) r.registers = registerDump();
  return r;
}

std::string Board::registerDump() const {
  // kRegs and kNames are parallel arrays: an entry added to one needs its partner at the same
  // index in the other.
  static constexpr int kRegs[] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3,
                                  UC_ARM_REG_R4, UC_ARM_REG_R5, UC_ARM_REG_R6, UC_ARM_REG_R7,
                                  UC_ARM_REG_R8, UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                                  UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
  static constexpr const char* kNames[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8",
                                           "r9", "r10", "r11", "r12", "sp", "lr", "pc"};
  std::string s;
  char text[24];
  for (size_t i = 0; i < std::size(kRegs); ++i) {
    std::snprintf(text, sizeof text, "%s%s=%08x", i ? " " : "", kNames[i], reg(kRegs[i]));
    s += text;
  }
  std::snprintf(text, sizeof text, " cpsr=%08x", reg(UC_ARM_REG_CPSR));
  return s + text;
}

// Stops with main's first instruction not yet executed, so registers and stack are as the start-up
// code left them. Aborts if the image has no main symbol.
RunResult Board::bootToMain(uint64_t budget) { return run(kLoadAddr, sym("main"), budget); }

Board::Call Board::call(const std::string& fn, const std::vector<uint32_t>& args, uint64_t budget) {
  return callAddr(sym(fn), args, budget);
}

Board::Call Board::callAddr(uint32_t addr, const std::vector<uint32_t>& args, uint64_t budget) {
  static constexpr int kArgRegs[] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3};
  uint32_t sp = reg(UC_ARM_REG_SP);
  if (args.size() > 4) {
    // Arguments from the fifth on go to the stack in rising order. With five arguments and SP
    // 0x1000, SP drops to 0xffc, is aligned down to 0xff8, and args[4] is written at 0xff8.
    sp -= static_cast<uint32_t>(args.size() - 4) * 4;
    sp &= ~7u;  // AAPCS: eight-byte aligned at a public interface
    for (size_t i = 4; i < args.size(); ++i) write32(sp + static_cast<uint32_t>(i - 4) * 4, args[i]);
  } else {
    sp &= ~7u;
  }
  for (size_t i = 0; i < args.size() && i < 4; ++i) setReg(kArgRegs[i], args[i]);
  // Read before SP is lowered, because the callee returns with the adjusted value and the stack
  // arguments still have to be dropped.
  const uint32_t saved_sp = reg(UC_ARM_REG_SP);
  setReg(UC_ARM_REG_SP, sp);
  setReg(UC_ARM_REG_LR, kSentinel);
  Call c;
  c.run = run(addr, kSentinel, budget);
  c.r0 = reg(UC_ARM_REG_R0);
  // After a run that did not finish, SP stays where it stopped, along with the other registers. A
  // caller wanting to go on needs restore() or its own set-up.
  if (c.ok()) setReg(UC_ARM_REG_SP, saved_sp);
  return c;
}

// A second snapshot overwrites the first; the context and the RAM copy are allocated once and
// reused. The scratch allocator's position is not saved.
void Board::snapshot() {
  if (!ctx_snapshot_) check(uc_context_alloc(uc_, &ctx_snapshot_), "context alloc");
  check(uc_context_save(uc_, ctx_snapshot_), "context save");
  if (!ram_snapshot_) ram_snapshot_.reset(new uint8_t[kRamSize]);
  std::memcpy(ram_snapshot_.get(), ram_.get(), kRamSize);
}

// Does nothing when no snapshot was taken.
void Board::restore() {
  if (!ctx_snapshot_) return;
  check(uc_context_restore(uc_, ctx_snapshot_), "context restore");
  std::memcpy(ram_.get(), ram_snapshot_.get(), kRamSize);
  // The RAM is mapped over our buffer, but translated code may be stale.
  uc_ctl_remove_cache(uc_, kRamBase, kRamBase + kRamSize);
}

uint32_t Board::sym(const std::string& name) const {
  const auto v = elf_.symbol(name);
  if (!v) {
    std::fprintf(stderr, "board: symbol %s not found in the image\n", name.c_str());
    std::abort();
  }
  return *v;
}

// Copies four bytes in host order, which matches the guest on a little-endian host. The address
// need not be aligned.
uint32_t Board::read32(uint32_t addr) const {
  uint32_t v = 0;
  readBytes(addr, &v, 4);
  return v;
}

void Board::write32(uint32_t addr, uint32_t value) { writeBytes(addr, &value, 4); }

// Reaches RAM only: a device address aborts here and has to go through readRegister().
void Board::readBytes(uint32_t addr, void* out, size_t n) const {
  if (!inRam(addr, n)) { std::fprintf(stderr, "board: read outside RAM\n"); std::abort(); }
  std::memcpy(out, ram_.get() + addr, n);
}

void Board::writeBytes(uint32_t addr, const void* in, size_t n) {
  if (!inRam(addr, n)) { std::fprintf(stderr, "board: write outside RAM\n"); std::abort(); }
  std::memcpy(ram_.get() + addr, in, n);
}

std::vector<uint8_t> Board::bytes(uint32_t addr, size_t n) const {
  std::vector<uint8_t> v(n);
  readBytes(addr, v.data(), n);
  return v;
}

// Bump allocator: blocks are not freed one by one, resetScratch() drops them together. align must
// be a power of two for the mask to work; from 0x1800005 with align 8 the result is 0x1800008.
uint32_t Board::alloc(size_t n, uint32_t align) {
  const uint32_t addr = (scratch_next_ + align - 1) & ~(align - 1);
  if (!inRam(addr, n) || addr + n > kSentinel) {
    std::fprintf(stderr, "board: scratch RAM exhausted\n");
    std::abort();
  }
  scratch_next_ = addr + static_cast<uint32_t>(n);
  return addr;
}

uint32_t Board::putString(const std::string& s) {
  const uint32_t addr = alloc(s.size() + 1, 4);
  writeBytes(addr, s.c_str(), s.size() + 1);
  return addr;
}

uint32_t Board::putBytes(const std::vector<uint8_t>& b, uint32_t align) {
  const uint32_t addr = alloc(b.size(), align);
  writeBytes(addr, b.data(), b.size());
  return addr;
}

uint32_t Board::reg(int uc_reg) const {
  uint32_t v = 0;
  uc_reg_read(uc_, uc_reg, &v);
  return v;
}

void Board::setReg(int uc_reg, uint32_t value) { uc_reg_write(uc_, uc_reg, &value); }

void Board::addDevice(std::unique_ptr<Device> device) {
  // The old block is moved to retired_ rather than destroyed, and once out of devices_ deviceAt()
  // no longer finds it.
  for (auto it = devices_.begin(); it != devices_.end();) {
    if ((*it)->base() == device->base()) {
      retired_.push_back(std::move(*it));
      it = devices_.erase(it);
    } else {
      ++it;
    }
  }
  device->attach(this);
  const uint32_t first = device->base() & ~(kPageSize - 1);
  const uint32_t last = (device->base() + device->size() - 1) & ~(kPageSize - 1);
  // Tests for the last page after mapping it, so a block in the topmost page ends the loop before
  // the address wraps. A block at offset 0xff0 with size 0x20 touches two pages. The size must be
  // at least 1.
  for (uint32_t page = first;; page += kPageSize) {
    mapPage(page);
    if (page == last) break;
  }
  devices_.push_back(std::move(device));
}

void Board::mapPage(uint32_t page_base) {
  // Small blocks can share a page, and replacing a block finds its page mapped already. Mapping it
  // again would make Unicorn fail and abort.
  for (const auto& p : pages_) if (p->base == page_base) return;
  // Held by unique_ptr so that the address given to Unicorn stays valid when pages_ grows.
  pages_.push_back(std::make_unique<Page>(Page{this, page_base}));
  Page* page = pages_.back().get();
  check(uc_mmio_map(uc_, page_base, kPageSize, &Board::mmioRead, page, &Board::mmioWrite, page),
        "map MMIO page");
}

Device* Board::deviceAt(uint32_t addr) const {
  // Subtracting the base first avoids the overflow that base + size could have at the top of the
  // address space.
  for (const auto& d : devices_)
    if (addr >= d->base() && addr - d->base() < d->size()) return d.get();
  return nullptr;
}

uint32_t Board::readRegister(uint32_t addr) const {
  Device* d = deviceAt(addr);
  if (!d) {
    std::fprintf(stderr, "board: no block answers at 0x%08x\n", addr);
    std::abort();
  }
  return d->read((addr & ~3u) - d->base());
}

void Board::writeRegister(uint32_t addr, uint32_t value) {
  Device* d = deviceAt(addr);
  if (!d) {
    std::fprintf(stderr, "board: no block answers at 0x%08x\n", addr);
    std::abort();
  }
  d->busWrite((addr & ~3u) - d->base(), value);
}


const std::string& Board::console() const { return uart().output(); }

void Board::resetDevices() {
  for (const auto& d : devices_) d->powerOn();
}

void Board::requestStop(const std::string& why) {
  // The first reason wins, so a follow-on stop does not hide the cause.
  if (!pending_stop_) pending_stop_ = std::make_pair(StopKind::kError, why);
  uc_emu_stop(uc_);
}

uint64_t Board::mmioRead(uc_engine*, uint64_t offset, unsigned size, void* user) {
  auto* page = static_cast<Page*>(user);
  return page->board->deviceRead(page->base + static_cast<uint32_t>(offset), size);
}

void Board::mmioWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user) {
  auto* page = static_cast<Page*>(user);
  page->board->deviceWrite(page->base + static_cast<uint32_t>(offset), size,
                           static_cast<uint32_t>(value));
}

// A narrow, unaligned or unmodelled read is noted as a violation but does not stop the run; an
// unmodelled register reads as 0.
uint32_t Board::deviceRead(uint32_t addr, unsigned size) {
  Device* d = deviceAt(addr & ~3u);
  char text[96];
  if (size != 4 || (addr & 3) != 0) {
    std::snprintf(text, sizeof text, "%u-byte read at 0x%08x (pc 0x%08x)", size, addr, reg(UC_ARM_REG_PC));
    violation(text);
  }
  uint32_t word = 0;
  if (d) {
    word = d->read((addr & ~3u) - d->base());
  } else {
    std::snprintf(text, sizeof text, "read of unmodelled register 0x%08x", addr);
    violation(text);
  }
  // Picks the addressed byte lanes: a one-byte read at offset 2 of 0x11223344 shifts by 16 and
  // gives 0x22. The full-word case is separate because shifting 1u by 32 is undefined.
  const uint32_t value = size >= 4 ? word : (word >> ((addr & 3) * 8)) & ((1u << (size * 8)) - 1);
  if (log_mmio_) mmio_log_.push_back({false, addr, value, size});
  return value;
}

void Board::deviceWrite(uint32_t addr, unsigned size, uint32_t value) {
  Device* d = deviceAt(addr & ~3u);
  char text[96];
  // Logged before the merge below, so the log shows the value and size the CPU put on the bus, and
  // writes that no block answers are logged too.
  if (log_mmio_) mmio_log_.push_back({true, addr, value, size});
  if (size != 4 || (addr & 3) != 0) {
    std::snprintf(text, sizeof text, "%u-byte write at 0x%08x (pc 0x%08x)", size, addr, reg(UC_ARM_REG_PC));
    violation(text);
  }
  if (!d) {
    std::snprintf(text, sizeof text, "write of unmodelled register 0x%08x", addr);
    violation(text);
    return;
  }
  const uint32_t offset = (addr & ~3u) - d->base();
  if (size < 4) {
    // A narrow write merges into the word as a byte-lane bus would.
    const uint32_t shift = (addr & 3) * 8;
    const uint32_t mask = ((1u << (size * 8)) - 1) << shift;
    // Writing byte 0xab at offset 1 over 0x11223344 uses mask 0xff00 and stores 0x1122ab44. The
    // old word comes from the model's own read().
    value = (d->read(offset) & ~mask) | ((value << shift) & mask);
  }
  d->busWrite(offset, value);
}

bool Board::onUnmapped(uc_engine*, uc_mem_type type, uint64_t addr, int size, int64_t, void* user) {
  auto* self = static_cast<Board*>(user);
  const char* kind = type == UC_MEM_FETCH_UNMAPPED ? "fetch" : type == UC_MEM_WRITE_UNMAPPED ? "write" : "read";
  char text[96];
  std::snprintf(text, sizeof text, "%d-byte %s at unmapped address 0x%08llx", size, kind,
                static_cast<unsigned long long>(addr));
  self->pending_stop_ = std::make_pair(StopKind::kUnmapped, std::string(text));
  // Returning false tells Unicorn the access was not resolved, which ends the run with an error.
  return false;
}

void Board::onBlock(uc_engine*, uint64_t addr, uint32_t size, void* user) {
  auto* self = static_cast<Board*>(user);
  const uint32_t at = static_cast<uint32_t>(addr);
  // Blocks 128 KiB apart share a slot, such as 0x100000 and 0x120000; the newer one evicts the
  // other, which costs a recount but not a wrong total.
  BlockCount& slot = self->block_counts_[(at >> 1) & (kBlockCountSlots - 1)];
  // The whole block is added on entry, so a run that stops inside a block still counts all of it.
  self->executed_ += slot.addr == at && slot.size == size ? slot.count : self->countBlock(slot, at, size);
  if (self->executed_ > self->budget_) [[unlikely]] self->budgetExhausted();
}

__attribute__((noinline)) uint32_t Board::countBlock(BlockCount& slot, uint32_t addr, uint32_t size) {
  uint32_t n = size / 4;
  if (reg(UC_ARM_REG_CPSR) & (1u << 5)) {
    // Thumb: a halfword whose top five bits are 11101, 11110 or 11111 opens
    // a 32-bit instruction.
    n = 0;
    for (uint32_t at = 0; at + 2 <= size; ++n) {
      uint16_t half = 0;
      if (inRam(addr + at, 2)) readBytes(addr + at, &half, 2);
      else uc_mem_read(uc_, addr + at, &half, 2);
      // For example 0xf000 >> 11 is 0x1e, so four bytes are skipped, while 0x4770 >> 11 is 8, so
      // two are.
      at += (half >> 11) >= 0x1d ? 4 : 2;
    }
  }
  // A larger block would be truncated in the 16-bit fields, so it is counted anew each time.
  if (size <= UINT16_MAX) slot = BlockCount{addr, static_cast<uint16_t>(size), static_cast<uint16_t>(n)};
  return n;
}

__attribute__((noinline)) void Board::budgetExhausted() {
  if (!pending_stop_) pending_stop_ = std::make_pair(StopKind::kBudget, std::string());
  uc_emu_stop(uc_);
}

void Board::onInterrupt(uc_engine* uc, uint32_t intno, void* user) {
  auto* self = static_cast<Board*>(user);
  char text[64];
  std::snprintf(text, sizeof text, intno == 7 ? "breakpoint (exception %u)" : "CPU exception %u", intno);
  // Overwrites a reason already recorded, unlike requestStop() and budgetExhausted().
  self->pending_stop_ = std::make_pair(StopKind::kException, std::string(text));
  uc_emu_stop(uc);
}

}  // namespace board
