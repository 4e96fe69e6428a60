// Start-up: the vector area, the mode stacks, the floating-point unit, the
// zeroed data and the carried images, as the real image leaves them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "elf.h"
#include "fw_fixture.h"
#include "fw_layout.h"
#include "host_util.h"

namespace {

using board::Board;
using fwtest::FirmwareTest;
using fwtest::ImageTest;

// The ARM encodings of NOP and BKPT #0. The tests below use them to recognise filler words and
// handler bodies.
constexpr uint32_t kNop = 0xe320f000;
constexpr uint32_t kBkpt0 = 0xe1200070;

using fwtest::readFile;

// Copying with memcpy avoids an unaligned read. The caller must make sure that four bytes exist at
// off; nothing is checked here.
uint32_t wordAt(const std::vector<uint8_t>& bin, size_t off) {
  uint32_t w = 0;
  std::memcpy(&w, bin.data() + off, 4);
  return w;
}

// Target of an ARM "b" instruction at addr.
uint32_t branchTarget(uint32_t insn, uint32_t addr) {
  // The left shift drops the condition and opcode and puts the sign of the 24-bit offset at bit
  // 31. The arithmetic right shift by 6 then leaves the offset times 4. For 0xeafffffe this gives
  // -8, which cancels the 8 that ARM adds to the PC, so the branch targets itself.
  int32_t imm = static_cast<int32_t>(insn << 8) >> 6;
  return addr + 8 + static_cast<uint32_t>(imm);
}

// Each exception mode has its own SP, visible only while the CPSR selects that mode. The CPSR is
// switched for the read and put back afterwards, so the caller's mode and flags survive.
uint32_t bankedSp(Board& b, uint32_t mode) {
  const uint32_t cpsr = b.reg(UC_ARM_REG_CPSR);
  b.setReg(UC_ARM_REG_CPSR, (cpsr & ~0x1fu) | mode);
  const uint32_t sp = b.reg(UC_ARM_REG_SP);
  b.setReg(UC_ARM_REG_CPSR, cpsr);
  return sp;
}

class VectorArea : public ImageTest {};

TEST_F(VectorArea, WordsAsTheHostAndTheCpuSeeThem) {
  const std::vector<uint8_t> bin = readFile(FWPROG_BIN);
  // The last word read below is at 0x5c. This check keeps wordAt inside the file.
  ASSERT_GE(bin.size(), 0x64u);

  // The host finds the result and command addresses at these fixed offsets in the binary, so
  // moving either word breaks that agreement.
  EXPECT_EQ(wordAt(bin, 0x40), SIVO_FWPROG_RESULT_ADDR);
  EXPECT_EQ(wordAt(bin, 0x50), SIVO_FWPROG_COMMAND_ADDR);

  const uint32_t base = Board::kLoadAddr;
  const char* branches[] = {"_SivoResetHandler", "Undefined_Addr", "SWI_Addr", "Prefetch_Addr", "Abort_Addr"};
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t insn = wordAt(bin, i * 4);
    // A top byte of 0xea is an unconditional branch without link.
    EXPECT_EQ(insn >> 24, 0xeau) << "slot " << i << " is not a branch";
    EXPECT_EQ(branchTarget(insn, base + i * 4), b().sym(branches[i])) << branches[i];
  }
  EXPECT_EQ(wordAt(bin, 0x14), 0xeafffffeu) << "reserved slot branches to itself";

  // ldr pc, [pc, #imm]: the literal it loads holds the handler's address.
  const char* loads[] = {"IRQ_Addr", "FIQ_Addr"};
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t off = 0x18 + i * 4;
    const uint32_t insn = wordAt(bin, off);
    EXPECT_EQ(insn & 0xfffff000u, 0xe59ff000u);
    // The PC reads as the instruction's address plus 8, and the low 12 bits are added to it. At
    // offset 0x18 an immediate of 0x100 would select the literal at base + 0x120.
    const uint32_t literal = base + off + 8 + (insn & 0xfff);
    EXPECT_EQ(b().read32(literal), b().sym(loads[i]));
  }

  for (uint32_t off = 0x20; off < 0x40; off += 4) EXPECT_EQ(wordAt(bin, off), kNop) << off;
  // These are the gaps around the two address words at 0x40 and 0x50. With them filled, the first
  // start-up instruction lands at 0x60.
  for (uint32_t off : {0x44u, 0x48u, 0x4cu, 0x54u, 0x58u, 0x5cu}) EXPECT_EQ(wordAt(bin, off), kNop) << off;
  EXPECT_EQ(b().sym("_SivoResetHandler"), base + 0x60);
  EXPECT_EQ(b().sym("__SivoProgramStart"), base + 0x60);

  for (const char* h : {"Undefined_Addr", "SWI_Addr", "Prefetch_Addr", "Abort_Addr", "IRQ_Addr", "FIQ_Addr"})
    EXPECT_EQ(b().read32(b().sym(h)), kBkpt0) << h;
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(b().read32(b().sym("stop") + 4 * i), kBkpt0);
}

TEST_F(VectorArea, StackTableRowOfCoreZero) {
  const char* rows[][2] = {{"Core0UndStack", "__und_stack_end"}, {"Core0AbtStack", "__abt_stack_end"},
                           {"Core0IrqStack", "__irq_stack_end"}, {"Core0FiqStack", "__fiq_stack_end"},
                           {"Core0SvcStack", "__svc_stack_end"}, {"Core0SysStack", "__sys_stack_end"}};
  // The row is six consecutive words in the order listed. Both the place of each label and the
  // stack end stored there are checked, so swapping two entries fails even if all values are
  // present.
  const uint32_t row = b().sym("Core0UndStack");
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(b().sym(rows[i][0]), row + 4 * i);
    EXPECT_EQ(b().read32(row + 4 * i), b().sym(rows[i][1])) << rows[i][0];
  }
}

TEST_F(FirmwareTest, EntryToMainState) {
  // The fixture hands the board over stopped at main, so these registers are what the start-up
  // code left behind.
  const uint32_t cpsr = b().reg(UC_ARM_REG_CPSR);
  EXPECT_EQ(cpsr & 0x1fu, 0x13u) << "supervisor mode";
  EXPECT_NE(cpsr & 0x80u, 0u) << "IRQ masked";
  EXPECT_NE(cpsr & 0x40u, 0u) << "FIQ masked";
  EXPECT_EQ(cpsr & 0x20u, 0u) << "ARM state";
  EXPECT_EQ(b().reg(UC_ARM_REG_PC), b().sym("main"));

  EXPECT_EQ(b().reg(UC_ARM_REG_SP), b().sym("__svc_stack_end"));
  // The numbers are the CPSR mode fields for FIQ, IRQ, abort, undefined and system. Supervisor
  // mode is the current one, so its SP is read directly above.
  const std::pair<uint32_t, const char*> modes[] = {
      {0x11, "__fiq_stack_end"}, {0x12, "__irq_stack_end"}, {0x17, "__abt_stack_end"},
      {0x1b, "__und_stack_end"}, {0x1f, "__sys_stack_end"}};
  for (const auto& [mode, end] : modes) EXPECT_EQ(bankedSp(b(), mode), b().sym(end)) << end;

  // Bit 30 of FPEXC is the enable bit; without it floating-point instructions trap as undefined.
  EXPECT_NE(b().reg(UC_ARM_REG_FPEXC) & 0x40000000u, 0u);
  // Bits 25 and 24 select default NaN and flush-to-zero. All the other control and status bits
  // must be clear.
  EXPECT_EQ(b().reg(UC_ARM_REG_FPSCR), 0x03000000u);
}

// An exception entered through its vector stops in its handler, and the
// outcome names the handler and carries the registers.
TEST_F(FirmwareTest, ExceptionVectorStopsInItsHandler) {
  // A recognisable value that the handler must leave alone, so that it can be found in the
  // outcome's text.
  b().setReg(UC_ARM_REG_R4, 0x1234abcd);
  const Board::Call c = b().callAddr(Board::kLoadAddr + 0x04);
  EXPECT_EQ(c.run.stop, board::StopKind::kException) << c.run.describe();
  EXPECT_EQ(c.run.pc, b().sym("Undefined_Addr"));
  // Searching backwards from position 0 is a starts-with test, so text after the handler's name is
  // accepted.
  EXPECT_EQ(c.run.where.rfind("Undefined_Addr", 0), 0u) << c.run.where;
  EXPECT_NE(c.run.describe().find("r4=1234abcd"), std::string::npos) << c.run.describe();
}

TEST_F(FirmwareTest, ZeroedDataClearedAndNothingBeyond) {
  const uint32_t start = b().sym("__bss_start");
  // The end is rounded up to a whole word: an end of 0x1006 becomes 0x1008, and bytes 0x1006 and
  // 0x1007 must be zero too.
  const uint32_t end = (b().sym("__bss_end") + 3) & ~3u;
  for (uint32_t a = start; a < end; a += 4) ASSERT_EQ(b().read32(a), 0u) << std::hex << a;
  // The SVC stack follows; its low end is untouched at main's entry.
  EXPECT_EQ(b().read32(end), Board::kPoison);
  // The bounce buffer is not cleared.
  for (uint32_t a = b().sym("__noinit_start"); a < b().sym("__noinit_end"); a += 4)
    ASSERT_EQ(b().read32(a), Board::kPoison) << std::hex << a;
}

class MemoryMap : public ImageTest {};

TEST_F(MemoryMap, RegionsInOrderBelowTheResultArea) {
  const char* order[] = {"__BEGIN_FIRMWARE_IMAGE__", "__END_FIRMWARE_IMAGE__", "__noinit_start",
                         "__noinit_end", "__bss_start", "__bss_end", "__svc_stack_start",
                         "__svc_stack_end", "__irq_stack_end", "__fiq_stack_end",
                         "__und_stack_end", "__abt_stack_end", "__sys_stack_end"};
  // Each symbol is compared with its neighbour. Equal addresses pass, so an empty region does not
  // fail the order.
  for (size_t i = 1; i < std::size(order); ++i)
    EXPECT_LE(b().sym(order[i - 1]), b().sym(order[i])) << order[i - 1] << " > " << order[i];
  EXPECT_EQ(b().sym("__BEGIN_FIRMWARE_IMAGE__"), 0x100000u);
  EXPECT_EQ(b().sym("__noinit_start") % 512, 0u);
  EXPECT_EQ(b().sym("__bss_start") % 32, 0u);
  EXPECT_EQ(b().sym("__svc_stack_start") % 32, 0u);
  EXPECT_EQ(b().sym("__svc_stack_end") - b().sym("__svc_stack_start"), 32u * 1024);
  // The system stack's size is measured from the end of the abort stack, so a gap between the two
  // would fail as well.
  EXPECT_EQ(b().sym("__sys_stack_end") - b().sym("__abt_stack_end"), 32u * 1024);
  EXPECT_EQ(b().sym("end"), b().sym("__sys_stack_end"));
  // The last stack must end at or below the result record, or the two would share memory.
  EXPECT_LE(b().sym("__sys_stack_end"), SIVO_FWPROG_RESULT_ADDR);
  EXPECT_EQ(b().sym("__memfwprog_result"), SIVO_FWPROG_RESULT_ADDR);
  EXPECT_EQ(b().sym("__memfwprog_command"), SIVO_FWPROG_COMMAND_ADDR);
  // The file covers the firmware image and nothing more. The uncleared buffer, the zeroed data and
  // the stacks take up no bytes in it.
  EXPECT_EQ(readFile(FWPROG_BIN).size(), b().sym("__END_FIRMWARE_IMAGE__") - 0x100000u)
      << "the binary ends with the carried images";
}

// Tables in initialised data: the output section of each symbol in the ELF
// file. The strings a table points at may stay read-only.
struct SectionCase {
  const char* name;
  const char* symbol;
  const char* section;
  const char* why;
};
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

// Reads only the ELF file, so it needs no board.
class SymbolSection : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SymbolSection, HoldsTheTable) {
  const SectionCase& c = GetParam();
  board::ElfFile elf;
  std::string err;
  ASSERT_TRUE(elf.load(FWPROG_ELF, &err)) << err;
  // A symbol that is not found becomes readable text, so the failure shows that instead of an
  // empty optional.
  EXPECT_EQ(elf.sectionOf(c.symbol).value_or("(no section)"), c.section) << c.why;
}

INSTANTIATE_TEST_SUITE_P(MemoryMap, SymbolSection, ::testing::Values(
    SectionCase{"PartitionNames", "SivoNAND_PartitionName", ".data",
                "the table of name pointers is initialised data"},
    SectionCase{"FixedAddressMap", "MMU_MmioMap", ".data", "the fixed address-map rows are initialised data"},
    SectionCase{"BoardPinTable", "GpioPinGrpConfig", ".data", "the board's pin table is initialised data"},
    SectionCase{"ReadOnlyPointerStaysInCode", "_pSivoL2CC_Reg", ".text",
                "a read-only pointer stays with the code: the check tells the two apart"}),
    [](const auto& info) { return std::string(info.param.name); });

// The clear runs with BSS_START/BSS_END pointed at a scratch area.
class BssClear : public ImageTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BssClear, ClearsToTheRoundedEndAndNoFurther) {
  const uint32_t length = GetParam();
  // The area is larger than the longest length, 200, so at least 56 bytes of poison remain to show
  // a clear that runs too far.
  const uint32_t area = b().alloc(256, 32);
  // The bounds must be changed before the run, since the start-up code takes them from these two
  // words.
  b().write32(b().sym("BSS_START"), area);
  b().write32(b().sym("BSS_END"), area + length);

  const board::RunResult r = b().run(Board::kLoadAddr, b().sym("main"), 100000);
  ASSERT_TRUE(r.finished()) << r.describe();
  // For a length of 81 this gives 84: the words at 0 to 80 must be zero, and those from 84 to 252
  // must still hold the poison.
  const uint32_t rounded = (length + 3) & ~3u;
  for (uint32_t off = 0; off < rounded; off += 4) EXPECT_EQ(b().read32(area + off), 0u) << off;
  for (uint32_t off = rounded; off < 256; off += 4) EXPECT_EQ(b().read32(area + off), Board::kPoison) << off;
}

// Zero covers an empty range, 6 and 81 need rounding, and the others are whole words with
// different remainders, such as 36 = 32 + 4 and 120 = 3 * 32 + 24.
INSTANTIATE_TEST_SUITE_P(Lengths, BssClear, ::testing::Values(0u, 4u, 6u, 36u, 40u, 44u, 81u, 120u, 200u),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

class SecondaryCore : public ImageTest {};

TEST_F(SecondaryCore, WaitsWithoutWritingMemory) {
  // Make the core-number read return core 1.
  uc_hook hook;
  // The reset handler starts at 0x60, so 0x64 is its second instruction. A code hook runs before
  // the instruction it is set on, so r4 is replaced after the core number was read and before it
  // is used.
  const uint32_t after_mrc = Board::kLoadAddr + 0x64;
  auto* patch = +[](uc_engine* uc, uint64_t, uint32_t, void*) {
    uint32_t r4 = 1;
    uc_reg_write(uc, UC_ARM_REG_R4, &r4);
  };
  ASSERT_EQ(uc_hook_add(b().uc(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(patch), nullptr,
                        after_mrc, after_mrc),
            UC_ERR_OK);
  // A copy of the whole RAM, so that a write to any address in it shows up in the comparison at
  // the end.
  const std::vector<uint8_t> before(b().ram(), b().ram() + Board::kRamSize);
  const board::RunResult r = b().run(Board::kLoadAddr, b().sym("main"), 200000);
  // A waiting core never reaches main, so spending the budget is the expected outcome. The two
  // checks after it place the PC inside the waiting code.
  EXPECT_EQ(r.stop, board::StopKind::kBudget) << r.describe();
  EXPECT_GE(r.pc, b().sym("Core1Waiting"));
  EXPECT_LT(r.pc, b().sym("ContinueCore0Init"));
  EXPECT_EQ(std::memcmp(before.data(), b().ram(), Board::kRamSize), 0) << "a waiting core wrote memory";
}

// Carried images: 2 KiB aligned, copied unchanged, whole pages of payload in
// their region, and zeros after every region.
class CarriedImages : public ImageTest {};

TEST_F(CarriedImages, LaidOutInFwdata) {
  const char* names[] = {"bst", "bld", "pba", "sys", "dsp", "rom", "lnx", "dtb", "rfs"};
  const uint32_t fw_end = b().sym("__END_FIRMWARE_IMAGE__");
  for (const char* name : names) {
    std::string upper(name);
    for (auto& c : upper) c = static_cast<char>(std::toupper(c));
    const uint32_t begin = b().sym("__BEGIN_" + upper + "_IMAGE__");
    const uint32_t end = b().sym("__END_" + upper + "_IMAGE__");
    // Every image has a pair of linker symbols and a pair of variables holding the same addresses;
    // both are compared, so code using the variables sees the real layout.
    EXPECT_EQ(b().read32(b().sym(std::string("begin_") + name + "_image")), begin) << name;
    EXPECT_EQ(b().read32(b().sym(std::string("end_") + name + "_image")), end) << name;
    // A begin address of 0 marks an image that is not carried. Its end must then be 0 too, and no
    // file of that name may exist among the images.
    if (begin == 0) {
      EXPECT_EQ(end, 0u) << name;
      EXPECT_FALSE(std::ifstream(std::string(FWPROG_IMAGES) + "/" + name + ".fw")) << name << " not carried";
      continue;
    }
    EXPECT_EQ(begin % 2048, 0u) << name;
    const std::vector<uint8_t> file = readFile(std::string(FWPROG_IMAGES) + "/" + name + ".fw");
    ASSERT_FALSE(file.empty()) << name;
    EXPECT_EQ(b().bytes(begin, file.size()), file) << name << " is carried unchanged";
    const uint32_t len = b().read32(begin + offsetof(SIVO_IMG_HEADER, ImgLen));
    constexpr uint32_t kHeader = SIVO_IMG_HEADER_SIZE;
    // The header is left out of the page count. A payload of 5000 bytes, for example, needs a
    // region of at least 6144.
    EXPECT_EQ((end - begin - kHeader) % 2048, 0u) << name << ": payload region is whole pages";
    EXPECT_GE(end - begin, kHeader + len) << name;
    // The zeros run from the end of the payload to one header size beyond the end symbol, so bytes
    // past the region are checked as well as the fill inside it.
    for (uint32_t a = begin + kHeader + len; a < end + kHeader; ++a)
      ASSERT_EQ(b().ram()[a], 0) << name << " fill at 0x" << std::hex << a;
    EXPECT_LE(end + kHeader, fw_end) << name;
  }
}

}  // namespace

namespace {

// The host may read the record as soon as the closing line appears, so the
// record is in place before the line's first character and nothing follows
// the line but the jump to address 0.
class HandOver : public ImageTest {};

TEST_F(HandOver, RecordInPlaceBeforeTheClosingLineThenJumpToZero) {
  const std::string closing = "\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n";
  std::string seen;
  std::optional<uint32_t> magic_during_line;
  // The sink sees each character as the image prints it, which allows board memory to be read in
  // the middle of the run.
  b().uart().setSink([&](char c) {
    seen.push_back(c);
    // The record's magic is sampled once, at the R of the closing line. A record copied after the
    // line would not yet be in memory at that moment.
    if (!magic_during_line && seen.size() >= 4 && seen.compare(seen.size() - 4, 4, "\t- R") == 0)
      magic_during_line = b().read32(Board::kResultAddr);
  });

  const board::RunResult r = b().runImage();
  ASSERT_TRUE(r.finished()) << r.describe();
  EXPECT_EQ(r.pc, 0u);
  ASSERT_TRUE(magic_during_line.has_value()) << "closing line never printed";
  EXPECT_EQ(*magic_during_line, SIVO_FWPROG_RESULT_MAGIC) << "record copied after the closing line";
  ASSERT_GE(seen.size(), closing.size());
  EXPECT_EQ(seen.substr(seen.size() - closing.size()), closing) << "output after the closing line";
}

}  // namespace

namespace {

// The board counts instructions per translated block, which keeps the
// budget cheap; the count must still be the instructions executed, in ARM
// and in Thumb code (the C library's routines are Thumb), and a hang must
// end at the budget.
struct CountCase {
  const char* name;
  const char* fn;
  uint32_t bytes;
  bool thumb;  // the routine runs in Thumb state
};

class InstructionCount : public FirmwareTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(InstructionCount, EqualsAnInstructionByInstructionCount) {
  const CountCase& c = GetParam();
  // Bit 0 of a function symbol's address marks Thumb code. If the library's build changed, the row
  // would no longer test the state it names.
  ASSERT_EQ((b().sym(c.fn) & 1) != 0, c.thumb) << c.fn << ": not the state this row is about";
  const uint32_t src = b().alloc(c.bytes, 8), dst = b().alloc(c.bytes, 8);
  b().writeBytes(src, fwtest::randomBytes(c.bytes, 11).data(), c.bytes);
  uint64_t stepped = 0;
  uc_hook hook;
  auto count = +[](uc_engine*, uint64_t, uint32_t, void* n) { ++*static_cast<uint64_t*>(n); };
  // A begin address above the end address makes the hook cover all code, so it fires once for
  // every instruction.
  ASSERT_EQ(uc_hook_add(b().uc(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(count), &stepped, 1, 0),
            UC_ERR_OK);
  const std::string fn = c.fn;
  const Board::Call r = fn == "SivoUtility_Crc32" ? b().call(fn, {src, c.bytes})
                        : fn == "memset"          ? b().call(fn, {dst, 0x5a, c.bytes})
                                                  : b().call(fn, {dst, src, c.bytes});
  // The hook points at a local counter, so it is removed before an assertion can leave the test.
  uc_hook_del(b().uc(), hook);
  ASSERT_TRUE(r.ok()) << r.run.describe();
  // Guards against comparing two counts that are equal only because almost nothing ran: for 4093
  // bytes, more than 255 steps are required.
  EXPECT_GT(stepped, c.bytes / 16);
  EXPECT_EQ(r.run.instructions, stepped);
}

// Odd lengths take the routines through their byte-wise tails.
INSTANTIATE_TEST_SUITE_P(Routines, InstructionCount,
                         ::testing::Values(CountCase{"ArmCrc", "SivoUtility_Crc32", 4093, false},
                                           CountCase{"ArmCopy", "memcpy", 2051, false},
                                           CountCase{"ThumbFill", "memset", 2051, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class Budget : public FirmwareTest {};

TEST_F(Budget, EndsAHangRightAfterItIsSpent) {
  const uint64_t budget = 100000;
  // The routine loops for good, so the budget is the only thing that can end this call.
  const Board::Call c = b().call("SivoUtility_FatalStop", {}, budget);
  EXPECT_EQ(c.run.stop, board::StopKind::kBudget) << c.run.describe();
  EXPECT_EQ(c.run.where.rfind("SivoUtility_FatalStop", 0), 0u) << c.run.describe();
  // The count advances by whole blocks, so the run stops a little past the budget: here between
  // 100001 and 100004 instructions.
  EXPECT_GT(c.run.instructions, budget);
  EXPECT_LE(c.run.instructions, budget + 4) << "ran on past the block that spent the budget";
}

}  // namespace
