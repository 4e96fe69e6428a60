// PLL programming on the real image: requests checked against the registers
// the clock block latched and the frequency the block decodes from them, the
// register sequence of one change, power-down, the tolerance, the clamped
// setters and the refused requests.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

#include "test_pll_fixture.h"

namespace {

using namespace plltest;
using board::Board;

// In the table below the HDMI and LCD PLLs expect the video word and the other PLLs expect kCtrl2.
constexpr uint32_t kCtrl2 = 0x3f770000, kCtrl2Video = 0x3f710000;
// The two words differ only in bit 12, which is set for the PLLs that run in fractional mode.
constexpr uint32_t kCtrl3Int = 0x00068300, kCtrl3Frac = 0x00069300;
// Negative because 0 is a real divider value: it means divide by one.
constexpr int kNoPost = -1;

// One request with its expected outcome. A result of 0 makes the register and frequency fields
// count; with any other result the test checks only that nothing changed.
struct SetCase {
  const char* name;
  int pll;
  uint32_t request;
  std::optional<uint32_t> start_ctrl;  // the PLL's control word before initialisation
  uint32_t ref;                        // the reference given to initialisation
  int32_t result;
  // When programmed:
  uint32_t int_prog, sout;
  // Signed, in units of 2^-32 of a multiplier step, and added to int_prog + 1. For 742.5 MHz the
  // multiplier is 30.9375, stored as 31 (int_prog 30) and -0.0625, which is -268435456.
  int32_t fraction;
  int post_div;  // post-scaler IntDivValue, or kNoPost
  uint32_t ctrl2, ctrl3;
  bool fractional;
  double hz;
  float vco;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failures instead
// of a byte dump.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

// The start word and the reference come last with defaults, so a row names them only when it
// departs from the board's normal start.
SetCase programmed(const char* name, int pll, uint32_t request, uint32_t int_prog, uint32_t sout, int32_t fraction,
                   int post_div, uint32_t ctrl2, uint32_t ctrl3, bool fractional, double hz, float vco,
                   std::optional<uint32_t> start_ctrl = std::nullopt, uint32_t ref = kRef) {
  return {name, pll, request, start_ctrl, ref, 0, int_prog, sout, fraction, post_div, ctrl2, ctrl3, fractional,
          hz, vco};
}

// The zeros after the -1 are fillers; the test returns before it would compare them.
SetCase refused(const char* name, int pll, uint32_t request, uint32_t ref = kRef) {
  return {name, pll, request, std::nullopt, ref, -1, 0, 0, 0, kNoPost, 0, 0, false, 0, 0};
}

const SetCase kSetCases[] = {
    // main's three clocks.
    programmed("core_432", SIVO_PLL_CORE, 432000000, 17, 0, 0, kNoPost, kCtrl2, kCtrl3Int, false, 432e6, 432e6f),
    programmed("idsp_264", SIVO_PLL_IDSP, 264000000, 32, 2, 0, 0, kCtrl2, kCtrl3Int, false, 264e6, 792e6f),
    programmed("cortex_504", SIVO_PLL_CORTEX, 504000000, 20, 0, 0, kNoPost, kCtrl2, kCtrl3Int, false, 504e6, 504e6f),
    programmed("core_432_from_power_down", SIVO_PLL_CORE, 432000000, 17, 0, 0, kNoPost, kCtrl2, kCtrl3Int, false,
               432e6, 432e6f, ctrlWord(11, 0, 0, kPd)),
    // Integer mode: the IDSP and core PLLs step up when the fraction is positive, the others keep the rounding.
    programmed("idsp_250_steps_up", SIVO_PLL_IDSP, 250000000, 31, 2, 0x40000000, 0, kCtrl2, kCtrl3Int, false, 256e6,
               768e6f),
    programmed("core_400_steps_up", SIVO_PLL_CORE, 400000000, 33, 1, 1431655765, kNoPost, kCtrl2, kCtrl3Int, false,
               408e6, 816e6f),
    programmed("cortex_500_keeps_the_rounding", SIVO_PLL_CORTEX, 500000000, 20, 0, -715827882, kNoPost, kCtrl2,
               kCtrl3Int, false, 504e6, 504e6f),
    programmed("sd_100", SIVO_PLL_SD, 100000000, 32, 7, 1431655765, kNoPost, kCtrl2, kCtrl3Int, false, 99e6, 792e6f),
    // Fractional mode, from powered down.
    programmed("hdmi_742_5", SIVO_PLL_HDMI, 742500000, 30, 0, -268435456, kNoPost, kCtrl2Video, kCtrl3Frac, true,
               742.5e6, 742499968.0f),
    programmed("audio_12_288", SIVO_PLL_AUDIO, 12288000, 27, 4, 687192977, 10, kCtrl2, kCtrl3Frac, true, 12288000,
               675840000.0f),
    programmed("sensor_148_5", SIVO_PLL_SENSOR, 148500000, 30, 4, -268435456, 0, kCtrl2, kCtrl3Frac, true, 148.5e6,
               742499968.0f),
    // Multiplier 32.5 exactly: rounded up to 33, the fraction is the most negative word.
    programmed("lcd_65_half_step", SIVO_PLL_VOUT_LCD, 65000000, 32, 5, INT32_MIN, 1, kCtrl2Video, kCtrl3Frac, true,
               65e6, 780e6f),
    // An exact multiple keeps the fractional mode, with a zero fraction.
    programmed("enet_120_exact_multiple", SIVO_PLL_ENET, 120000000, 29, 2, 0, 1, kCtrl2, kCtrl3Frac, true, 120e6,
               720e6f),
    // The HDMI coefficients run targets at or above the VCO ceiling undivided.
    programmed("hdmi_1200_undivided", SIVO_PLL_HDMI, 1200000000, 49, 0, 0, kNoPost, kCtrl2Video, kCtrl3Frac, true,
               1.2e9, 1.2e9f),
    programmed("hdmi_2500_beyond_the_signed_range", SIVO_PLL_HDMI, 2500000000u, 103, 0, 715827882, kNoPost,
               kCtrl2Video, kCtrl3Frac, true, 2.5e9, 2.5e9f),
    // Refused, with nothing written.
    refused("core_100_needs_a_post_scaler", SIVO_PLL_CORE, 100000000),
    refused("cortex_60_needs_a_post_scaler", SIVO_PLL_CORTEX, 60000000),
    refused("zero_reference", SIVO_PLL_CORE, 432000000, 0),
    refused("zero_reference_hdmi", SIVO_PLL_HDMI, 742500000, 0),
    refused("rounding_addition_would_wrap", SIVO_PLL_CORE, 0xffffffff),
    refused("rounding_addition_would_wrap_at_the_edge", SIVO_PLL_ENET, 4169967297u),
    refused("hdmi_multiplier_beyond_128", SIVO_PLL_HDMI, 0xffffffff),
    refused("idsp_below_the_post_scaler_range", SIVO_PLL_IDSP, 2000000),
    refused("sd_below_the_output_divider_range", SIVO_PLL_SD, 40000000),
    refused("cortex_above_the_vco_ceiling", SIVO_PLL_CORTEX, 900000000),
    refused("idsp_step_would_wrap_the_multiplier", SIVO_PLL_IDSP, 799500000, 6240000),
};

class PllSetFreq : public PllTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PllSetFreq, LatchedRegistersAndDecodedFrequency) {
  const SetCase& c = GetParam();
  const auto& r = regs(c.pll);
  // Must come before pllInit() so that the firmware initialises with the PLL already in this
  // state.
  if (c.start_ctrl) rct().setPll(c.pll, *c.start_ctrl);
  pllInit(c.ref);
  // Taken after initialisation, so a refused request is compared with the state it actually met.
  const double hz_before = rct().pllOutputHz(c.pll);
  const uint32_t ctrl_before = reg(r.ctrl);
  // Switched on only now, so that rctWrites() covers the request and not the initialisation.
  b().setMmioLogging(true);

  // A fatal check, because the expected result decides which half of the test applies.
  ASSERT_EQ(setFreq(c.pll, c.request), c.result);

  // A refusal has to be decided before the first register write: even a write that put the old
  // value back would fail here.
  if (c.result != 0) {
    EXPECT_TRUE(rctWrites().empty()) << rctWrites().size() << " registers written";
    EXPECT_EQ(reg(r.ctrl), ctrl_before);
    EXPECT_EQ(rct().pllOutputHz(c.pll), hz_before);
    return;
  }

  const uint32_t ctrl = reg(r.ctrl);
  EXPECT_EQ(intProg(ctrl), c.int_prog);
  EXPECT_EQ(sout(ctrl), c.sout);
  EXPECT_EQ(sdiv(ctrl), 0u);
  // One comparison covers four bits: the lock bit is left set, while power-down, reset and the
  // write enable have all been released.
  EXPECT_EQ(ctrl & (kLock | kPd | kReset | kWe), kLock);
  EXPECT_EQ((ctrl & kFrac) != 0, c.fractional);
  // The fraction register is checked in integer mode too, where it is written but has no effect:
  // sd_100 stores a third of a step and still runs at 33 * 24 / 8 = 99 MHz.
  EXPECT_EQ(static_cast<int32_t>(reg(r.fraction)), c.fraction);
  if (c.post_div != kNoPost) {
    EXPECT_EQ(reg(r.postscaler), scalerWord(c.post_div));
  }
  if (r.prescaler != Rct::kNone) {
    EXPECT_EQ(reg(r.prescaler), 0u) << "the pre-scaler stays as it was";
  }
  EXPECT_EQ(reg(r.ctrl2), c.ctrl2);
  EXPECT_EQ(reg(r.ctrl3), c.ctrl3);

  // What the block latched is what the registers say, and it runs at the request's result.
  EXPECT_EQ(rct().running(c.pll).ctrl & ~kWe, ctrl);
  EXPECT_EQ(static_cast<int32_t>(rct().running(c.pll).fraction), c.fraction);
  // Half a hertz of slack is needed because the stored fraction is not always the ideal one. The
  // audio word is about 1790 units below 0.16 * 2^32, which is 10 Hz at the VCO and 0.18 Hz after
  // the division by 55.
  EXPECT_NEAR(rct().pllOutputHz(c.pll), c.hz, 0.5);

  // The firmware's read-back of the new setting.
  EXPECT_EQ(static_cast<double>(call("PLL_GetPllFreq", {static_cast<uint32_t>(c.pll)})), std::round(c.hz));
  // Compared exactly, so the table holds the nearest float: around 742.5 MHz floats are 64 Hz
  // apart, hence 742499968.
  EXPECT_EQ(vco(c.pll), c.vco);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, PllSetFreq, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards against the zero fraction of 120 MHz switching the PLL to integer mode. The following 125
// MHz request would then lose its quarter step and run at 31 * 24 / 6 = 124 MHz.
TEST_F(PllTest, FractionalModeSurvivesAnExactMultiple) {
  pllInit();
  ASSERT_EQ(setFreq(SIVO_PLL_ENET, 120000000), 0);
  // The setter leaves the output entry of the record alone, so the getter is called to bring it up
  // to date before the entry is read.
  call("PLL_GetEnetClkFreq");
  EXPECT_EQ(out(SIVO_PLL_ENET), 120000000u);
  // 125 MHz needs the fraction: 24 MHz * 31.25 / 6.
  ASSERT_EQ(setFreq(SIVO_PLL_ENET, 125000000), 0);
  EXPECT_NE(reg(regs(SIVO_PLL_ENET).ctrl) & kFrac, 0u);
  EXPECT_EQ(reg(regs(SIVO_PLL_ENET).fraction), 0x40000000u);
  EXPECT_EQ(reg(regs(SIVO_PLL_ENET).ctrl3), kCtrl3Frac);
  // An exact comparison works here because a quarter step has an exact binary representation.
  EXPECT_EQ(rct().pllOutputHz(SIVO_PLL_ENET), 125e6);
  EXPECT_EQ(call("PLL_GetEnetClkFreq"), 125000000u);
}

// Powering down is a single write that adds kPd to the current control word. No write-enable pulse
// follows, so the block latches nothing, yet its output must drop to zero.
TEST_F(PllTest, ZeroPowersDownWithoutAPulse) {
  pllInit();
  const auto& r = regs(SIVO_PLL_IDSP);
  const uint32_t before = reg(r.ctrl);
  b().setMmioLogging(true);
  EXPECT_EQ(setFreq(SIVO_PLL_IDSP, 0), 0);
  const auto writes = rctWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].addr, Rct::kBase + r.ctrl);
  EXPECT_EQ(writes[0].value, before | kPd);
  EXPECT_TRUE(rct().latchLog().empty());
  // No getter runs in between: on power-down the setter itself clears both record entries, unlike
  // on a frequency change.
  EXPECT_EQ(out(SIVO_PLL_IDSP), 0u);
  EXPECT_EQ(vco(SIVO_PLL_IDSP), 0.0f);
  EXPECT_EQ(rct().pllOutputHz(SIVO_PLL_IDSP), 0.0);
}

struct ToleranceCase {
  int32_t delta;  // from the current output, in Hz
  bool programmed;
};
// A minus sign is not allowed in a test name, so the sign is spelled out: -2 becomes Minus2Hz and
// 0 becomes Plus0Hz.
std::string toleranceName(const ToleranceCase& c) {
  return (c.delta < 0 ? "Minus" : "Plus") + std::to_string(c.delta < 0 ? -c.delta : c.delta) + "Hz";
}
void PrintTo(const ToleranceCase& c, std::ostream* os) { *os << toleranceName(c); }

class PllTolerance : public PllTest, public ::testing::WithParamInterface<ToleranceCase> {};

TEST_P(PllTolerance, NearTheCurrentOutput) {
  pllInit();
  // The deltas are meaningful only against this starting output, so a different one ends the test.
  ASSERT_EQ(out(SIVO_PLL_CORTEX), 408000000u);
  b().setMmioLogging(true);
  // A negative delta is converted to unsigned and wraps in the addition, so -2 requests 407999998
  // Hz. The call reports success whether or not it programs anything.
  EXPECT_EQ(setFreq(SIVO_PLL_CORTEX, 408000000u + GetParam().delta), 0);
  // Only the writes can tell the cases apart: 2 Hz away the rounded multiplier is still 17, so the
  // output stays at 408 MHz.
  EXPECT_EQ(!rctWrites().empty(), GetParam().programmed);
  EXPECT_EQ(out(SIVO_PLL_CORTEX), 408000000u) << "the setter does not refresh the entry";
}

INSTANTIATE_TEST_SUITE_P(Deltas, PllTolerance,
                         ::testing::Values(ToleranceCase{0, false}, ToleranceCase{1, false}, ToleranceCase{-1, false},
                                           ToleranceCase{2, true}, ToleranceCase{-2, true}),
                         [](const auto& info) { return toleranceName(info.param); });

// ---- the clamped setters ----

struct ClampCase {
  const char* name;
  // Firmware symbol of the setter, looked up by name when called.
  const char* fn;
  uint32_t arg;
  int pll;
  // This is the PLL's frequency, not the setter's argument: the core setter doubles its request,
  // so 216 MHz appears as 432 MHz and the 396 MHz limit as 792 MHz.
  double hz;  // as the block runs it afterwards
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class PllClampedSetter : public PllTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(PllClampedSetter, ProgramsAndReadsBack) {
  const ClampCase& c = GetParam();
  pllInit();
  // No case expects 1 Hz, so an entry that was not refreshed fails the last check.
  setOut(c.pll, 1);  // the getter must run whatever the setter did
  // These setters return 0 even when the request underneath is refused, so the outcome has to be
  // judged from the frequency.
  EXPECT_EQ(call(c.fn, {c.arg}), 0u);
  EXPECT_EQ(rct().pllOutputHz(c.pll), c.hz);
  EXPECT_EQ(static_cast<double>(out(c.pll)), c.hz);
}

// In core_refused_keeps_running the 50 MHz request doubles to 100 MHz, which the core PLL refuses,
// so it stays at its initial 288 MHz.
INSTANTIATE_TEST_SUITE_P(
    Setters, PllClampedSetter,
    ::testing::Values(ClampCase{"idsp_clamped_to_504", "SivoRTSL_PllSetIdspClk", 600000000, SIVO_PLL_IDSP, 504e6},
                      ClampCase{"core_clamped_to_396", "SivoRTSL_PllSetCoreClk", 500000000, SIVO_PLL_CORE, 792e6},
                      ClampCase{"core_doubled", "SivoRTSL_PllSetCoreClk", 216000000, SIVO_PLL_CORE, 432e6},
                      // 800 MHz in integer mode runs at the rounded multiplier, 33 * 24 MHz.
                      ClampCase{"cortex_clamped_to_800", "SivoRTSL_PllSetCortexClk", 900000000, SIVO_PLL_CORTEX,
                                792e6},
                      ClampCase{"core_refused_keeps_running", "SivoRTSL_PllSetCoreClk", 50000000, SIVO_PLL_CORE,
                                288e6},
                      ClampCase{"idsp_zero_powers_down", "SivoRTSL_PllSetIdspClk", 0, SIVO_PLL_IDSP, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the register sequence of one change ----

struct Step {
  // Tells a settling delay from a register write; both kinds share one list so that their relative
  // order can be compared.
  bool delay;
  uint32_t offset;  // register offset, or the delay count
  uint32_t value;
  bool operator==(const Step& o) const { return delay == o.delay && offset == o.offset && value == o.value; }
};

// Lets GoogleTest print a mismatching sequence as readable steps. The longest text is well under
// the 48 bytes.
std::ostream& operator<<(std::ostream& os, const Step& s) {
  char text[48];
  if (s.delay) std::snprintf(text, sizeof text, "delay %u", s.offset);
  else std::snprintf(text, sizeof text, "[0x%03x] <- 0x%08x", s.offset, s.value);
  return os << text;
}

Step W(uint32_t offset, uint32_t value) { return {false, offset, value}; }
Step D(uint32_t count) { return {true, count, 0}; }

// Records the register writes to the clock block and the settling delays, in order.
class SequenceRecorder {
 public:
  // The log is emptied before the hook is installed because onDelay() stores positions in it, and
  // steps() counts those from zero.
  explicit SequenceRecorder(Board& b) : b_(b) {
    b_.clearMmioLog();
    b_.setMmioLogging(true);
    const uint32_t at = b_.sym("SivoCSL_PllDelay");
    // Begin and end are the same address, the delay routine's entry, so the hook fires once per
    // call and not on every loop pass. It is given this object's address, so the recorder must
    // stay where it was built.
    uc_hook_add(b_.uc(), &hook_, UC_HOOK_CODE, reinterpret_cast<void*>(&SequenceRecorder::onDelay), this, at, at);
  }
  // The hook holds a pointer to this object and must be gone before the object is. Logging stays
  // on.
  ~SequenceRecorder() { uc_hook_del(b_.uc(), hook_); }

  // Merges two records: a delay noted at position i goes ahead of log entry i, and delays at the
  // same position keep their call order.
  std::vector<Step> steps() const {
    std::vector<Step> s;
    size_t next_delay = 0;
    const auto& log = b_.mmioLog();
    // Runs one past the last entry so that delays after the final access, such as the closing
    // D(40000), are not lost.
    for (size_t i = 0; i <= log.size(); ++i) {
      while (next_delay < delays_.size() && delays_[next_delay].first == i) s.push_back(D(delays_[next_delay++].second));
      // Filtering happens here and not earlier because the delay positions count every logged
      // access, reads and other devices included.
      if (i < log.size() && log[i].write && log[i].addr >= Rct::kBase && log[i].addr < Rct::kBase + Rct::kSize)
        s.push_back(W(log[i].addr - Rct::kBase, log[i].value));
    }
    return s;
  }

 private:
  static void onDelay(uc_engine*, uint64_t, uint32_t, void* user) {
    auto* self = static_cast<SequenceRecorder*>(user);
    // The code hook runs before the routine's first instruction, so R0 still holds the count the
    // caller passed.
    self->delays_.emplace_back(self->b_.mmioLog().size(), self->b_.reg(UC_ARM_REG_R0));
  }
  Board& b_;
  uc_hook hook_{};
  std::vector<std::pair<size_t, uint32_t>> delays_;
};

// Spells out the whole sequence in literal words, so the order is also checked without the help of
// updateOrder() or of values read back from the registers.
TEST_F(PllTest, IdspChangeFollowsTheUpdateOrder) {
  pllInit();
  const auto& r = regs(SIVO_PLL_IDSP);
  SequenceRecorder rec(b());
  call("SivoRTSL_PllSetIdspClk", {264000000});

  // Running PLL, post-scaler only; new control word: IntProg 32, Sout 2, ForcePllLock.
  const uint32_t c = 0x20120000;
  // The steps nest: ctrl3 starts with bits 20 and 3 added to its final 0x00068300, bit 20 goes
  // after the new control word is latched, and bit 3 only after the reset pulse.
  std::vector<Step> want = {
      W(r.ctrl3, 0x00168308),  // clamp the VCO, bypass the J-divider
      W(r.ctrl2, 0x3f770010),
      W(r.fraction, 0),
      W(r.postscaler, 0x0), D(4095), W(r.postscaler, 0x1), D(4095), W(r.postscaler, 0x0),
      W(r.ctrl, c), W(r.ctrl, c | kWe), W(r.ctrl, c),
      W(r.ctrl3, 0x00068308),
      W(r.ctrl2, 0x3f770000),
      W(r.ctrl, c), W(r.ctrl, c | kReset), W(r.ctrl, c),
      W(r.ctrl3, 0x00068300),
  };
  // The write-enable pulse is repeated eight times after the reset, in addition to the one that
  // first loaded the word.
  for (int i = 0; i < 8; ++i) want.insert(want.end(), {W(r.ctrl, c), W(r.ctrl, c | kWe), W(r.ctrl, c)});
  want.insert(want.end(), {W(r.ctrl2, 0x3f770000), W(r.ctrl3, 0x00068300), D(40000)});
  EXPECT_EQ(rec.steps(), want);
}

// The update order written out from its steps, given the final words.
std::vector<Step> updateOrder(int pll, bool was_off, uint32_t ctrl, uint32_t ctrl2, uint32_t ctrl3, uint32_t fraction,
                              uint32_t pre, uint32_t post) {
  const auto& r = Rct::regs(pll);
  const bool off_delays = was_off;
  // The words passed in are final values, so the temporary bits are added here: bits 3 and 20 of
  // ctrl3 and bit 4 of ctrl2.
  std::vector<Step> s = {W(r.ctrl3, ctrl3 | 0x8 | 0x100000), W(r.ctrl2, ctrl2 | 0x10)};
  // A PLL that was off is first powered up by writing its control word without kPd, then reset,
  // with a settling delay after each of the first two writes.
  if (was_off) s.insert(s.end(), {W(r.ctrl, ctrl), D(4095), W(r.ctrl, ctrl | kReset), D(4095), W(r.ctrl, ctrl)});
  s.push_back(W(r.fraction, fraction));
  // The pre-scaler goes first, and a PLL lacking either scaler skips it. Each word is written with
  // bit 0 low, high and low again, so the words passed in must have that bit clear.
  for (auto [offset, word] : {std::pair{r.prescaler, pre}, std::pair{r.postscaler, post}})
    if (offset != Rct::kNone)
      s.insert(s.end(), {W(offset, word), D(4095), W(offset, word | 1), D(4095), W(offset, word)});
  s.push_back(W(r.ctrl, ctrl));
  // The delays around the loading pulse also apply only to a PLL that was off; a running one gets
  // the three writes back to back.
  if (off_delays) s.push_back(D(4095));
  s.push_back(W(r.ctrl, ctrl | kWe));
  if (off_delays) s.push_back(D(4095));
  s.push_back(W(r.ctrl, ctrl));
  s.insert(s.end(), {W(r.ctrl3, ctrl3 | 0x8), W(r.ctrl2, ctrl2)});
  // The Cortex PLL is left out of this reset only; coming from power-down it still gets the
  // earlier one.
  if (pll != SIVO_PLL_CORTEX) s.insert(s.end(), {W(r.ctrl, ctrl), W(r.ctrl, ctrl | kReset), W(r.ctrl, ctrl)});
  s.push_back(W(r.ctrl3, ctrl3));
  for (int i = 0; i < 8; ++i) s.insert(s.end(), {W(r.ctrl, ctrl), W(r.ctrl, ctrl | kWe), W(r.ctrl, ctrl)});
  s.insert(s.end(), {W(r.ctrl2, ctrl2), W(r.ctrl3, ctrl3)});
  // For the HDMI PLL the sequence ends without the long closing delay.
  if (pll != SIVO_PLL_HDMI) s.push_back(D(40000));
  return s;
}

struct OrderCase {
  const char* name;
  int pll;
  uint32_t request;
  std::optional<uint32_t> start_ctrl;
  // An expectation about the state after initialisation, not a setting: the HDMI and audio cases
  // are off without any start word.
  bool was_off;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class PllUpdateOrder : public PllTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PllUpdateOrder, StepsForThisPll) {
  const OrderCase& c = GetParam();
  if (c.start_ctrl) rct().setPll(c.pll, *c.start_ctrl);
  pllInit();
  const auto& r = regs(c.pll);
  // Checked before the change, since a wrong starting state would make the expected order the
  // wrong one.
  ASSERT_EQ((reg(r.ctrl) & kPd) != 0, c.was_off);
  // Read before the request because the change must write back the pre-scaler value it found.
  const uint32_t pre = r.prescaler == Rct::kNone ? 0 : reg(r.prescaler);
  SequenceRecorder rec(b());
  ASSERT_EQ(setFreq(c.pll, c.request), 0);
  // The final words come from the registers themselves, so this test proves the order and the
  // temporary bits; PllSetFreq checks the values for the same requests.
  EXPECT_EQ(rec.steps(), updateOrder(c.pll, c.was_off, reg(r.ctrl), reg(r.ctrl2), reg(r.ctrl3), reg(r.fraction), pre,
                                     r.postscaler == Rct::kNone ? 0 : reg(r.postscaler)));
}

INSTANTIATE_TEST_SUITE_P(
    Plls, PllUpdateOrder,
    ::testing::Values(OrderCase{"core_running", SIVO_PLL_CORE, 432000000, std::nullopt, false},
                      OrderCase{"core_powered_down", SIVO_PLL_CORE, 432000000, ctrlWord(11, 0, 0, kPd), true},
                      OrderCase{"cortex_is_never_reset", SIVO_PLL_CORTEX, 504000000, std::nullopt, false},
                      OrderCase{"cortex_powered_down", SIVO_PLL_CORTEX, 504000000, ctrlWord(16, 0, 0, kPd), true},
                      OrderCase{"hdmi_no_lock_delay", SIVO_PLL_HDMI, 742500000, std::nullopt, true},
                      OrderCase{"audio_both_scalers", SIVO_PLL_AUDIO, 12288000, std::nullopt, true},
                      OrderCase{"enet_running_post_scaler", SIVO_PLL_ENET, 120000000, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A settling delay of k makes k + 1 passes, each reading the counter once.
TEST_F(PllTest, SettlingDelayPasses) {
  // Zero is included to show that the shortest delay still makes one pass.
  for (uint32_t k : {0u, 1u, 4095u, 40000u}) {
    struct Counter {
      uint64_t reads = 0;
    } counter;
    uc_hook hook;
    // Counts reads across the whole of RAM, with an inclusive end address, so any other RAM read
    // made during the call would be counted too. The unary plus turns the lambda into a plain
    // function pointer, which the cast requires.
    uc_hook_add(b().uc(), &hook, UC_HOOK_MEM_READ,
                reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type, uint64_t, int, int64_t, void* user) {
                  ++static_cast<Counter*>(user)->reads;
                }),
                &counter, Board::kRamBase, Board::kRamBase + Board::kRamSize - 1);
    call("SivoCSL_PllDelay", {k});
    // Removed on each round because the counter it points to ends with the loop body.
    uc_hook_del(b().uc(), hook);
    EXPECT_EQ(counter.reads, uint64_t{k} + 1) << "delay " << k;
  }
}

}  // namespace
