// The console: UART set-up and the formatter, run in the emulator on the real
// image and compared with the bytes the UART model captured.
#include <gtest/gtest.h>

#include <variant>

#include "fw_fixture.h"
#include "fw_layout.h"

namespace {

using board::Board;
using fwtest::FirmwareTest;
using namespace fwlayout;

// Runs the firmware's formatter and its UART register routines in the emulator and checks the
// exact bytes and register values they leave. A row of the formatter table goes through print(),
// which puts a shared board back to its snapshot, places the strings in board memory, calls the
// routine and returns the captured output. That board is booted once for the whole table and
// deleted after it. The register tests use their fixture's board instead: they call one routine
// and read the registers back.
struct Null {};
using Arg = std::variant<uint32_t, std::string, Null>;

struct PrintCase {
  const char* name;
  // A flag outside the order the formatter accepts ends the directive there, and what is left
  // prints as text: "%#08x" swallows the 0 and prints "8x".
  std::string format;
  // Taken in order by the directives that need a value. An unknown directive takes none, so
  // "[%f][%d]" with 1 and 2 prints 1 for the %d.
  std::vector<Arg> args;
  // A std::string rather than a C string, because one row expects a zero byte in the middle of its
  // output.
  std::string expected;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

// Gives the register image of a signed argument; the conversion is modulo 2^32, so -42 becomes
// 0xffffffd6.
uint32_t I(int32_t v) { return static_cast<uint32_t>(v); }

// One board for the whole table: each row restores the state at main's entry.
class Formatter : public ::testing::TestWithParam<PrintCase> {
 protected:
  static void SetUpTestSuite() {
    // The suite takes ownership through a plain static pointer, which TearDownTestSuite must
    // delete.
    board_ = fwtest::loadFirmware().release();
    const board::RunResult boot = board_->bootToMain();
    ASSERT_TRUE(boot.finished()) << boot.describe();
    board_->snapshot();
  }
  static void TearDownTestSuite() {
    delete board_;
    board_ = nullptr;
  }

  std::string print(const PrintCase& c) {
    Board& b = *board_;
    b.restore();
    b.resetScratch();
    // Output from before this row has to go, since the whole console text is compared with the
    // expected bytes.
    b.uart().clearOutput();
    // The format's address is the first argument. With the six values of ManyStackArguments that
    // makes seven words, more than the four argument registers of the ARM calling convention hold.
    std::vector<uint32_t> regs{b.putString(c.format)};
    for (const Arg& a : c.args) {
      // A string is passed as the address of its copy on the board, and Null as address 0, which
      // "%s" prints as "(nil)".
      if (auto* v = std::get_if<uint32_t>(&a)) regs.push_back(*v);
      else if (auto* s = std::get_if<std::string>(&a)) regs.push_back(b.putString(*s));
      else regs.push_back(0);
    }
    const Board::Call call = b.call("SivoNonOS_UartPrintf", regs);
    EXPECT_TRUE(call.ok()) << call.run.describe();
    // The formatter returns 0 for every row, not the number of characters as the standard printf
    // does.
    EXPECT_EQ(call.r0, 0u);
    fwtest::expectNoViolations(b);
    return b.console();
  }

  static Board* board_;
};

Board* Formatter::board_ = nullptr;

TEST_P(Formatter, PrintsExactBytes) {
  const PrintCase& c = GetParam();
  EXPECT_EQ(print(c), c.expected) << "format '" << c.format << "'";
}

// Padding is counted on the finished text, sign and prefix included: -42 under "%05d" is three
// characters, so two zeros go in front and give "00-42". For strings the width counts the full
// length even when the precision cuts it: "%10.0s" with "abc" prints 10 - 3 = 7 spaces and no
// letters. "%s" also drops the top bit of each byte, so 0xc1 comes out as 0x41, the letter A,
// while "%c" leaves it alone.
const PrintCase kPrintCases[] = {
    {"Empty", "", {}, ""},
    {"PlainTextAndControls", "\x1b[4l\r\n\tA\x80\xff", {}, "\x1b[4l\r\n\tA\x80\xff"},
    {"DecimalZero", "%d", {0u}, "0"},
    {"DecimalNegative", "%d", {I(-42)}, "-42"},
    {"DecimalWidthNegative", "%5d", {I(-42)}, "  -42"},
    {"DecimalLeft", "%-5d|", {42u}, "42   |"},
    {"DecimalWiderThanField", "%3d", {12345u}, "12345"},
    {"DecimalMostNegative", "%d", {0x80000000u}, "-2147483648"},
    {"ZeroFillBeforeSign", "%05d", {I(-42)}, "00-42"},
    {"DotIsZeroFlag", "%.3d", {7u}, "007"},
    {"DotWithoutWidth", "%.d", {7u}, "7"},
    {"DotZeroFillHex", "%.5x", {42u}, "0002a"},
    {"HexZeroFill", "%08x", {0x1234u}, "00001234"},
    {"HexAllOnes", "%x", {0xffffffffu}, "ffffffff"},
    {"HexCapitalFolded", "%X", {0xabcu}, "abc"},
    {"HexAlt", "%#x", {0x1fu}, "0x1f"},
    {"HexAltZero", "%#x", {0u}, "0x0"},
    {"HexAltPrecisionIgnored", "%8.2#x", {0xffu}, "    0xff"},
    {"HexAltLeft", "%-8#x|", {0xffu}, "0xff    |"},
    {"HexZeroFillBeforePrefix", "%08#x", {0x1fu}, "00000x1f"},
    {"Pointer", "%p", {0x1234u}, "0x1234"},
    {"OctalAlt", "%#o", {8u}, "010"},
    {"OctalAltZero", "%#o", {0u}, "00"},
    {"OctalLongest", "%#o", {0xffffffffu}, "037777777777"},
    {"Unsigned", "%u", {123u}, "123"},
    {"UnsignedWidth", "%5u", {123u}, "  123"},
    {"UnsignedAllOnes", "%u", {0xffffffffu}, "4294967295"},
    {"LongIgnored", "%ld", {I(-5)}, "-5"},
    {"StringNull", "%s", {Null{}}, "(nil)"},
    {"StringReportColumn", "\r%-26s:\t", {std::string("System Software")}, "\rSystem Software           :\t"},
    {"StringZeroFill", "%05s", {std::string("ab")}, "000ab"},
    {"StringDotZeroFill", "%.5s", {std::string("ab")}, "000ab"},
    {"StringPrecisionCutsWidthCountsAll", "%5.3s", {std::string("abcdef")}, "abc"},
    {"StringPrecisionZero", "%10.0s", {std::string("abc")}, "       "},
    {"StringDotWithoutDigits", "%5.s", {std::string("abc")}, "  abc"},
    {"StringStarPrecision", "%0.*s|", {2u, std::string("abc")}, "ab|"},
    {"DotStarIsZeroFlagAndStarWidth", "%.*d", {4u, 7u}, "0007"},
    {"StringSevenBit", "%s", {std::string("\xc1\x80" "A")}, std::string("A\0A", 3)},
    {"CharUnchanged", "%c", {0xc1u}, "\xc1"},
    {"CharWithoutWidth", "%5c", {'B' + 0u}, "B"},
    {"PercentWithoutWidth", "%5%", {}, "%"},
    {"UnknownSwallowed", "[%f][%d]", {1u, 2u}, "[][1]"},
    {"StarNegativeWidth", "%*d", {I(-6), 7u}, "7"},
    {"StarWidthZeroFill", "%0*d", {5u, 42u}, "00042"},
    {"OutOfOrderAltFirst", "%#08x", {0x1fu}, "8x"},
    {"OutOfOrderMinusAfterZero", "%0-5d", {42u}, "5d"},
    {"LengthH", "%hd", {3u}, "d"},
    {"LengthLL", "%lld", {3u}, "d"},
    {"LoneTrailingPercent", "ab%", {}, "ab"},
    {"DirectiveRunsIntoEnd", "ab%-08.3#l", {}, "ab"},
    {"ExtraArgumentsIgnored", "x%dy", {1u, 2u, 3u, 4u, 5u, 6u}, "x1y"},
    {"ManyStackArguments", "%d %d %d %d %d %d", {1u, 2u, 3u, 4u, 5u, 6u}, "1 2 3 4 5 6"},
    {"SnprintfBufferAsFormat", "\r\nProgram System Software to NAND flash ...", {64u},
     "\r\nProgram System Software to NAND flash ..."},
    {"HeaderLine", "0x%08x != 0x%08x failed!", {0xdeadu, 0xcbf43926u}, "0x0000dead != 0xcbf43926 failed!"},
};

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Formatter, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmwareTest, UartInitProgramsTheLine) {
  call("SivoNonOS_UartInit");
  const board::Uart& u = b().uart();
  EXPECT_EQ(u.lineCtrl() & 0xffu, 0x03u) << "8 data bits, 1 stop bit, no parity, DLAB closed";
  // Bit 1 is RTS and bit 5 is auto flow control, together 0x22; the other modem bits are not
  // judged here.
  EXPECT_EQ(u.modemCtrl() & 0x22u, 0u) << "no RTS, no auto flow control";
  EXPECT_EQ(u.divisor(), 1u);
  EXPECT_EQ(b().readRegister(kRct + kRctUartDivider), 13u) << "UART clock divider";
  // Bank 1 starts at pin 32, so pins 39 and 40 are its bits 7 and 8.
  EXPECT_EQ(b().readRegister(gpioReg(1, Gpio::kPinMask)) & ((1u << 7) | (1u << 8)), 0u)
      << "pins 39 and 40 unmasked";
  EXPECT_TRUE(u.output().empty()) << "set-up prints nothing";
}

// Set-up changes only the fields it owns: break, stick parity, the even-parity
// bit (with parity off), DTR, OUT1/OUT2 and the interrupt enables stay as found.
TEST_F(FirmwareTest, UartInitKeepsTheBitsItDoesNotOwn) {
  board::Device* uart = b().deviceAt(kUart);
  uart->write(kUartIntEnable, 0x0f);  // DLAB closed
  uart->write(kUartLineCtrl, 0x7c);   // 2 stop bits, parity on and even, stick parity, break
  uart->write(kUartModemCtrl, 0x2f);  // DTR, RTS, OUT1, OUT2, auto flow control
  call("SivoNonOS_UartInit");
  // From 0x7c the set-up sets the two length bits (0x7f), then clears the stop bit 0x04 and the
  // parity enable 0x08, which leaves 0x73.
  EXPECT_EQ(uart->read(kUartLineCtrl), 0x73u);
  // Only RTS (0x02) and auto flow control (0x20) are cleared from 0x2f.
  EXPECT_EQ(uart->read(kUartModemCtrl), 0x0du);
  // This address is shared with the high byte of the divisor latch, so the read reaches the
  // interrupt enables only if the set-up has closed the latch again.
  EXPECT_EQ(uart->read(kUartIntEnable), 0x0fu);
  EXPECT_EQ(b().uart().divisor(), 1u);
}

struct CslCase {
  const char* name;
  const char* function;
  uint32_t value;
  uint32_t offset;    // UART register checked
  uint32_t initial;
  uint32_t expected;
};

void PrintTo(const CslCase& c, std::ostream* os) { *os << c.name; }

class UartRegisterLayer : public FirmwareTest, public ::testing::WithParamInterface<CslCase> {};

TEST_P(UartRegisterLayer, ReadModifyWrite) {
  const CslCase& c = GetParam();
  board::Device* uart = b().deviceAt(kUart);
  // The starting value is written straight to the device model, so the routine under test is the
  // only firmware code that touches the register in between.
  uart->write(c.offset, c.initial);
  call(c.function, {kUart, c.value});
  EXPECT_EQ(uart->read(c.offset), c.expected);
}

// Parity enable is bit 3 and even parity bit 4. "None" clears just bit 3, so 0x1b becomes 0x13,
// while "odd" also clears bit 4, so 0x13 becomes 0x0b. Software flow control keeps RTS but drops
// the automatic mode: 0x21 loses 0x20, gains 0x02 and ends as 0x03.
INSTANTIATE_TEST_SUITE_P(Table, UartRegisterLayer, ::testing::Values(
    CslCase{"ParityNoneKeepsEven", "SivoCSL_UartSetParity", 0, kUartLineCtrl, 0x1b, 0x13},
    CslCase{"ParityEven", "SivoCSL_UartSetParity", 1, kUartLineCtrl, 0x03, 0x1b},
    CslCase{"ParityOdd", "SivoCSL_UartSetParity", 2, kUartLineCtrl, 0x13, 0x0b},
    CslCase{"ParityUnknownActsAsNone", "SivoCSL_UartSetParity", 7, kUartLineCtrl, 0x0b, 0x03},
    CslCase{"FlowCtrlNone", "SivoCSL_UartSetFlowCtrl", 0, kUartModemCtrl, 0x23, 0x01},
    CslCase{"FlowCtrlHardware", "SivoCSL_UartSetFlowCtrl", 1, kUartModemCtrl, 0x01, 0x23},
    CslCase{"FlowCtrlSoftwareRtsOnly", "SivoCSL_UartSetFlowCtrl", 2, kUartModemCtrl, 0x21, 0x03},
    CslCase{"FlowCtrlUnknownActsAsNone", "SivoCSL_UartSetFlowCtrl", 9, kUartModemCtrl, 0x22, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

// The two bytes of 0x1234 differ, so a swapped or missing half would show. Bit 7 of the line
// control must end clear, or later accesses to the data register would reach the latch instead.
TEST_F(FirmwareTest, DividerLoadsBothLatchBytesAndClosesTheLatch) {
  call("SivoCSL_UartSetDivider", {kUart, 0x1234});
  EXPECT_EQ(b().uart().divisor(), 0x1234u);
  EXPECT_EQ(b().uart().lineCtrl() & 0x80u, 0u);
}

}  // namespace
