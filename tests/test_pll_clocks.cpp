// PLLs and clock domains: the clock block model's own decoding of the PLL
// registers, the firmware's read-back of each PLL into SivoClkDomainCtrl,
// the getters and reference handling, the RTC/PWC delay values, and the
// clocks main leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fio.h"
#include "test_pll_fixture.h"

namespace {

using namespace plltest;
using board::Board;

// ---- the model on its own ----

struct DecodeCase {
  const char* name;
  int pll;
  // The multiplier is the integer field plus one, so 17 gives 24 MHz * 18 = 432 MHz. In fractional
  // mode the fraction adds a signed 32-bit value over 2^32: 0xc0000000 is -0.25, and 24 MHz * (31
  // - 0.25) = 738 MHz. A scaler field also divides by itself plus one.
  uint32_t ctrl, fraction, pre, post;
  // The VCO rate is taken before the output dividers. With fields 32 and 2 and a post-scaler field
  // of 1, the VCO runs at 24 * 33 = 792 MHz and the output at 792 / 3 / 2 = 132 MHz.
  double hz, vco;
};

// googletest finds this overload by argument-dependent lookup and prints the case name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// The two rows at 0 Hz and the bypass row use the same 432 MHz setting as the first row, so only
// the added flag can account for their result. The scalers_ignored row would divide by 16 twice if
// the model applied scalers to a PLL that has none.
const DecodeCase kDecodeCases[] = {
    {"core_integer", Rct::kCore, ctrlWord(17, 0), 0, 0, 0, 432e6, 432e6},
    {"idsp_sout_and_post", Rct::kIdsp, ctrlWord(32, 2), 0, 0, scalerWord(1), 132e6, 792e6},
    {"sdiv_multiplies_the_reference", Rct::kCortex, ctrlWord(9, 1, 1), 0, 0, 0, 240e6, 480e6},
    {"negative_fraction", Rct::kAudio, ctrlWord(30, 0, 0, kFrac), 0xc0000000, 0, 0, 738e6, 738e6},
    {"fraction_ignored_in_integer_mode", Rct::kAudio, ctrlWord(30, 0), 0x40000000, 0, 0, 744e6, 744e6},
    {"prescaler_divides_the_reference", Rct::kHdmi, ctrlWord(30, 0), 0, scalerWord(1), 0, 372e6, 372e6},
    {"scalers_ignored_where_absent", Rct::kCore, ctrlWord(17, 0), 0, scalerWord(15), scalerWord(15), 432e6, 432e6},
    {"powered_down", Rct::kCore, ctrlWord(17, 0, 0, kPd), 0, 0, 0, 0, 0},
    {"held_in_reset", Rct::kCore, ctrlWord(17, 0, 0, kReset), 0, 0, 0, 0, 0},
    {"bypass_passes_the_crystal", Rct::kCore, ctrlWord(17, 0, 0, kBypass), 0, 0, 0, 24e6, 24e6},
};

class ClockModelDecode : public ::testing::TestWithParam<DecodeCase> {};

// Each case gets its own model object, so no setting carries over from one row to the next.
TEST_P(ClockModelDecode, OutputAndVco) {
  const DecodeCase& c = GetParam();
  Rct rct;
  rct.setPll(c.pll, c.ctrl, c.fraction, c.pre, c.post);
  EXPECT_DOUBLE_EQ(rct.pllOutputHz(c.pll), c.hz);
  EXPECT_DOUBLE_EQ(rct.pllVcoHz(c.pll), c.vco);
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores. The same goes for the other tables here.
INSTANTIATE_TEST_SUITE_P(Settings, ClockModelDecode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockModel, FractionalSettingDecodesExactly) {
  Rct rct;
  // 24 MHz * (28 + 687192977 / 2^32) / 55, the audio 12.288 MHz setting.
  rct.setPll(Rct::kAudio, ctrlWord(27, 4, 0, kFrac), 687192977u, 0, scalerWord(10));
  // The divisor 55 is 5 * 11, from the output divider field 4 and the post-scaler field 10. The
  // fraction is about 0.16, so the result is 24 MHz * 28.16 / 55 = 12.288 MHz, worked out in long
  // double to keep rounding below the tolerance.
  const long double want = 24e6L * (28.0L + 687192977.0L / 4294967296.0L) / 55.0L;
  EXPECT_NEAR(rct.pllOutputHz(Rct::kAudio), static_cast<double>(want), 1e-6);
  // The setting misses the nominal rate slightly because the fraction is a whole number of 2^-32
  // steps, hence the wider tolerance here.
  EXPECT_NEAR(rct.pllOutputHz(Rct::kAudio), 12288000.0, 0.5);
}

TEST(ClockModel, SettingTakesEffectOnTheWriteEnablePulse) {
  Rct rct;
  const auto& r = Rct::regs(Rct::kIdsp);
  // The rate the model starts with serves as the baseline. It must not be zero, or the check after
  // the first write could pass on a PLL that is simply off.
  const double before = rct.pllOutputHz(Rct::kIdsp);
  ASSERT_GT(before, 0.0);

  rct.write(r.ctrl, ctrlWord(32, 2));
  rct.write(r.postscaler, scalerWord(1));
  EXPECT_EQ(rct.pllOutputHz(Rct::kIdsp), before) << "a write without the pulse changes nothing";
  EXPECT_EQ(rct.read(r.ctrl), ctrlWord(32, 2)) << "but reads back";

  rct.write(r.ctrl, ctrlWord(32, 2) | kWe);
  EXPECT_DOUBLE_EQ(rct.pllOutputHz(Rct::kIdsp), 264e6) << "multiplier latched, post-scaler not yet";
  // A second latch would show as 24 * 34 / 3 = 272 MHz. The write-enable bit has to go low before
  // another rising edge can count.
  rct.write(r.ctrl, ctrlWord(33, 2) | kWe);
  EXPECT_DOUBLE_EQ(rct.pllOutputHz(Rct::kIdsp), 264e6) << "enable held high is no new pulse";

  // The post-scaler has its own write-enable bit and its own pulse. Its field of 1 then halves 264
  // MHz to 132 MHz.
  rct.write(r.postscaler, scalerWord(1) | kWe);
  EXPECT_DOUBLE_EQ(rct.pllOutputHz(Rct::kIdsp), 132e6);

  // Of the five writes only two were rising edges: the first control write with the enable set,
  // and the post-scaler's. The log holds the written value with the enable bit still in it.
  ASSERT_EQ(rct.latchLog().size(), 2u);
  EXPECT_EQ(rct.latchLog()[0].kind, Rct::Latch::kCtrl);
  EXPECT_EQ(rct.latchLog()[0].value, ctrlWord(32, 2) | kWe);
  EXPECT_EQ(rct.latchLog()[1].kind, Rct::Latch::kPostscaler);
  EXPECT_EQ(rct.latchLog()[1].pll, Rct::kIdsp);
}

TEST(ClockModel, FractionIsTakenAtThePulse) {
  Rct rct;
  const auto& r = Rct::regs(Rct::kEnet);
  rct.write(r.fraction, 0x40000000);
  rct.write(r.ctrl, ctrlWord(30, 0, 0, kFrac));
  rct.write(r.ctrl, ctrlWord(30, 0, 0, kFrac | kWe));
  rct.write(r.fraction, 0);  // after the pulse: not applied
  // The factor is 30 + 1 + 0.25, the fraction 0x40000000 being a quarter of 2^32. Had the later
  // zero been applied, the factor would be 31.
  EXPECT_DOUBLE_EQ(rct.pllOutputHz(Rct::kEnet), 24e6 * 31.25);
  EXPECT_EQ(rct.latchLog().back().fraction, 0x40000000u);
}

TEST(ClockModel, PowerDownResetAndBypassActAtOnce) {
  Rct rct;
  const auto& r = Rct::regs(Rct::kCore);
  // The control word found at the start is the base for each write below, so just one flag differs
  // at a time and the last write restores the first state.
  const uint32_t running = rct.read(r.ctrl);
  const double hz = rct.pllOutputHz(Rct::kCore);
  rct.write(r.ctrl, running | kPd);
  EXPECT_EQ(rct.pllOutputHz(Rct::kCore), 0.0);
  rct.write(r.ctrl, running | kReset);
  EXPECT_EQ(rct.pllOutputHz(Rct::kCore), 0.0);
  rct.write(r.ctrl, running | kBypass);
  EXPECT_EQ(rct.pllOutputHz(Rct::kCore), 24e6);
  rct.write(r.ctrl, running);
  EXPECT_EQ(rct.pllOutputHz(Rct::kCore), hz);
  // Power-down, reset and bypass work without a write-enable pulse, so none of these writes may
  // appear as a latch.
  EXPECT_TRUE(rct.latchLog().empty());
}

class ClockModelOnBoard : public fwtest::BoardTest {};

TEST_F(ClockModelOnBoard, OtherWordsReadBackAndSoftResetReachesTheBoard) {
  // The qualified call is needed because the new local b hides the member function of the same
  // name within its own initialiser.
  Board& b = this->b();
  board::Device* d = b.deviceAt(Rct::kBase);
  // The cast yields null unless the device mapped at this base address is the clock block model
  // itself.
  ASSERT_NE(dynamic_cast<Rct*>(d), nullptr);
  for (uint32_t offset : {0x38u, 0x314u, 0x330u, 0x0a4u, 0x1d4u, 0x600u}) {
    // Each word gets a value that contains its own offset, so two offsets sharing storage would
    // show up as a wrong read.
    d->write(offset, 0x5a000000u | offset);
    EXPECT_EQ(d->read(offset), 0x5a000000u | offset) << std::hex << offset;
  }
  EXPECT_FALSE(b.flashIo().heldInReset());
  d->write(Rct::kSoftReset1, 0x9);
  EXPECT_TRUE(b.flashIo().heldInReset()) << "the flash blocks' reset line";
  d->write(Rct::kSoftReset1, 0x0);
  EXPECT_FALSE(b.flashIo().heldInReset());
  EXPECT_EQ(d->read(Rct::kSoftReset1), 0u);
}

// ---- the firmware's read-back of one PLL ----

struct ReadBackCase {
  const char* name;
  int pll;
  uint32_t ctrl, fraction, pre, post;
  uint32_t hz;
  float vco;  // NaN: the entry keeps its previous value
};

// Without this overload a failing case would be shown as a byte dump.
void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

// NaN compares unequal even to itself, so the test has to ask std::isnan for it and cannot compare
// against this constant.
constexpr float kKept = NAN;
// This is written into the VCO entry before each read-back. It matches no expected rate, so an
// untouched entry can be told from a rewritten one.
constexpr float kMarker = 1234.5f;

// The VCO entry is a float, so 742.5 MHz cannot be held exactly: floats of that size are 64 apart
// and the nearest even one is 742499968. In the audio row the pre-scaler halves the reference: 12
// MHz * 28.16 = 337.92 MHz, then / 5 / 11 = 6.144 MHz.
const ReadBackCase kReadBackCases[] = {
    {"core_integer", SIVO_PLL_CORE, ctrlWord(17, 0), 0, 0, 0, 432000000, 432000000.0f},
    {"idsp_divided_after_the_vco", SIVO_PLL_IDSP, ctrlWord(32, 2), 0, 0, scalerWord(0), 264000000, 792000000.0f},
    {"powered_down_reads_zero", SIVO_PLL_CORE, ctrlWord(17, 0, 0, kPd), 0, 0, 0, 0, kKept},
    {"reset_reads_zero", SIVO_PLL_IDSP, ctrlWord(32, 2, 0, kReset), 0, 0, 0, 0, kKept},
    {"bypass_reads_the_reference", SIVO_PLL_CORTEX, ctrlWord(20, 0, 0, kBypass), 0, 0, 0, 24000000, kKept},
    {"fractional_mode_zero_fraction", SIVO_PLL_ENET, ctrlWord(19, 3, 0, kFrac), 0, 0, scalerWord(1), 60000000,
     480000000.0f},
    {"integer_mode_ignores_fraction", SIVO_PLL_CORTEX, ctrlWord(20, 0), 0x40000000, 0, 0, 504000000, 504000000.0f},
    {"negative_fraction_lowers", SIVO_PLL_AUDIO, ctrlWord(30, 0, 0, kFrac), 0xc0000000, 0, 0, 738000000,
     738000000.0f},
    {"hdmi_742_5", SIVO_PLL_HDMI, ctrlWord(30, 0, 0, kFrac), 0xf0000000, 0, 0, 742500000, 742499968.0f},
    {"audio_both_scalers", SIVO_PLL_AUDIO, ctrlWord(27, 4, 0, kFrac), 687192977, scalerWord(1), scalerWord(10),
     6144000, 337919995.0f},
    {"sdiv", SIVO_PLL_SD, ctrlWord(9, 1, 1), 0, 0, 0, 240000000, 480000000.0f},
    // Where the PLL has no scaler, whatever RAM holds at address 0 must not divide it.
    {"no_scalers_divide_by_one", SIVO_PLL_DDRIO, ctrlWord(21, 0), 0, 0, 0, 528000000, 528000000.0f},
};

class PllReadBack : public PllTest, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(PllReadBack, FromTheRegisters) {
  const ReadBackCase& c = GetParam();
  rct().setPll(c.pll, c.ctrl, c.fraction, c.pre, c.post);
  // The marker must go in before the call. When the PLL is powered down, in reset or bypassed, the
  // firmware returns a rate but leaves this entry alone.
  setVco(c.pll, kMarker);
  EXPECT_EQ(call("PLL_GetPllFreq", {static_cast<uint32_t>(c.pll)}), c.hz);
  EXPECT_EQ(vco(c.pll), std::isnan(c.vco) ? kMarker : c.vco);
  // The firmware returns whole hertz while the model computes in double, so the model's value is
  // rounded first. The two can agree only while the firmware's reference equals the model's 24 MHz
  // crystal.
  EXPECT_EQ(static_cast<double>(c.hz), std::round(rct().pllOutputHz(c.pll)))
      << "the firmware and the block's own decoding agree";
}

INSTANTIATE_TEST_SUITE_P(Settings, PllReadBack, ::testing::ValuesIn(kReadBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The snapshot: six words in table order; scalers without their write-enable
// bit, a missing scaler or fraction as 0 whatever the record held before.
TEST_F(PllTest, SnapshotOfOnePllsRegisters) {
  struct Want {
    int pll;
    uint32_t words[6];
  };
  // Both scaler values have bit 0 set, which is the write-enable bit. The snapshot must clear just
  // that bit, so 0xa5a5a5f1 comes back as 0xa5a5a5f0, while the control word keeps its own bit 0.
  rct().setPll(SIVO_PLL_AUDIO, 0x1b040009, 0x28f5c28f, 0xa5a5a5f1, 0x5a5a5aa1);
  rct().poke(regs(SIVO_PLL_AUDIO).ctrl2, 0x3f770010);
  rct().poke(regs(SIVO_PLL_AUDIO).ctrl3, 0x00168308);
  rct().setPll(SIVO_PLL_CORE, 0x11100000);
  for (const Want& w : {Want{SIVO_PLL_AUDIO, {0x1b040009, 0x3f770010, 0x00168308, 0x28f5c28f, 0xa5a5a5f0, 0x5a5a5aa0}},
                        Want{SIVO_PLL_CORE, {0x11100000, 0x3f770000, 0x00068300, 0, 0, 0}}}) {
    const uint32_t rec = b().alloc(24);
    // Filling the record with ones makes a word that the firmware skips visible, above all the
    // three that must become 0 for the core PLL.
    for (uint32_t i = 0; i < 6; ++i) b().write32(rec + 4 * i, 0xffffffff);
    EXPECT_EQ(call("SivoCSL_PllGetRegsVal", {static_cast<uint32_t>(w.pll), rec}), 0u);
    for (uint32_t i = 0; i < 6; ++i)
      EXPECT_EQ(b().read32(rec + 4 * i), w.words[i]) << Rct::regs(w.pll).name << " word " << i;
  }
}

// ---- initialisation, references and getters ----

TEST_F(PllTest, InitSetsTheModesAndReadsEveryPllAsFound) {
  // Logging has to be on before the initialisation runs, since the write list checked below is
  // taken from that log.
  b().setMmioLogging(true);
  pllInit();

  // The mode bits, by read-modify-write without a pulse, in this order.
  const int order[] = {SIVO_PLL_CORTEX, SIVO_PLL_CORE, SIVO_PLL_DDRIO, SIVO_PLL_IDSP, SIVO_PLL_SD,
                       SIVO_PLL_AUDIO, SIVO_PLL_ENET, SIVO_PLL_SENSOR, SIVO_PLL_HDMI, SIVO_PLL_VOUT_LCD};
  const auto writes = rctWrites();
  ASSERT_EQ(writes.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    const int p = order[i];
    EXPECT_EQ(writes[i].addr, Rct::kBase + regs(p).ctrl) << "write " << i;
    // The first five PLLs in the order go to integer mode and the last five to fractional mode.
    // All other control bits must equal the reset value, which shows that the firmware read the
    // register before writing it.
    EXPECT_EQ(writes[i].value, (Rct::resetValues(p).ctrl & ~kFrac) | (i >= 5 ? kFrac : 0)) << "write " << i;
  }
  // No pulse means no new setting was latched, so initialisation leaves each PLL running at the
  // rate it had.
  EXPECT_TRUE(rct().latchLog().empty());

  EXPECT_EQ(clkRef(), kRef);
  for (int p = 0; p < SIVO_NUM_PLL; ++p) {
    SCOPED_TRACE(Rct::regs(p).name);
    EXPECT_EQ(ref(p), kRef);
    EXPECT_EQ(static_cast<double>(out(p)), std::round(rct().pllOutputHz(p)));
    EXPECT_EQ(vco(p), static_cast<float>(rct().pllVcoHz(p))) << "0.0 at load for the powered-down ones";
  }
  EXPECT_EQ(out(SIVO_PLL_CORE), 288000000u);
  // The delay value is the Cortex clock divided by 1000, so 408000 corresponds to 408 MHz.
  EXPECT_EQ(b().read32(b().sym("RtcDelayMS")), 408000u);
  EXPECT_EQ(b().read32(b().sym("PwcDelayMS")), 408000u);
}

TEST_F(PllTest, ExternalReferencesAndTheAudioClockFromTheConfiguration) {
  SIVO_PLL_EXT_CLK_CONFIG_s cfg{};
  cfg.AudioFreq = 12288000;
  cfg.VaSrcClkFreq[SIVO_PLL_VA_EXT_LVDS_SCLK] = 27000000;
  // The host's struct is copied byte for byte into the board's memory, so its layout must match
  // the firmware's. The comparison below relies on the same layout through offsetof.
  const uint32_t cfg_addr = b().putBytes(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&cfg),
                                                              reinterpret_cast<uint8_t*>(&cfg) + sizeof cfg));
  rct().poke(kRctHdmiRefClkCtrl, 1);
  rct().poke(kRctVoutTvRefClkCtrl1, 2);  // source 2
  rct().poke(kRctAudioExtClkCtrl, 1);
  rct().setPll(SIVO_PLL_HDMI, ctrlWord(30, 0));
  rct().setPll(SIVO_PLL_AUDIO, ctrlWord(30, 0));

  pllInit(kRef, cfg_addr);
  EXPECT_EQ(b().bytes(b().sym("SivoClkDomainCtrl") + offsetof(SIVO_CLK_DOMAIN_CTRL_s, ExtClkConfig), sizeof cfg),
            b().bytes(cfg_addr, sizeof cfg));
  // The output comes from the configured external frequency, not from the PLL, whose setting gives
  // 24 * 31 = 744 MHz and shows only in the VCO entry.
  EXPECT_EQ(out(SIVO_PLL_AUDIO), 12288000u);
  EXPECT_EQ(vco(SIVO_PLL_AUDIO), 744000000.0f) << "the audio PLL is read all the same";
  // After the full refresh the HDMI entry is the HDMI PLL from the board's reference.
  EXPECT_EQ(ref(SIVO_PLL_HDMI), kRef);
  EXPECT_EQ(out(SIVO_PLL_HDMI), 744000000u);

  // The TV getter alone takes the selected external source and keeps a tenth.
  EXPECT_EQ(call("PLL_GetVoutTvClkFreq"), 83700000u);
  EXPECT_EQ(ref(SIVO_PLL_HDMI), 27000000u);
  EXPECT_EQ(out(SIVO_PLL_HDMI), 83700000u);
}

TEST_F(PllTest, AudioFromOutsideWithoutConfigurationReadsZero) {
  rct().poke(kRctAudioExtClkCtrl, 1);
  rct().setPll(SIVO_PLL_AUDIO, ctrlWord(30, 0));
  pllInit();
  // The external audio frequency is taken as 0 when no configuration was given, although the PLL
  // itself is running.
  EXPECT_EQ(out(SIVO_PLL_AUDIO), 0u);
  EXPECT_EQ(vco(SIVO_PLL_AUDIO), 744000000.0f);
}

TEST_F(PllTest, LcdOnTheCommonVideoClockCopiesTheTvClock) {
  pllInit();
  rct().poke(kRctVoutLcdUseTvClk, 1);
  rct().setPll(SIVO_PLL_HDMI, ctrlWord(30, 0, 0, kFrac), 0xf0000000);
  // The LCD PLL gets a setting of its own, 24 * 11 = 264 MHz, so that reading it by mistake could
  // not give the TV rate.
  rct().setPll(SIVO_PLL_VOUT_LCD, ctrlWord(10, 0));
  setRef(SIVO_PLL_VOUT_LCD, 1);
  EXPECT_EQ(call("PLL_GetVoutTvClkFreq"), 74250000u);
  // Logging starts only now, so the log covers the LCD getter alone and must hold no access to the
  // LCD PLL's control register.
  b().setMmioLogging(true);
  EXPECT_EQ(call("PLL_GetVoutLcdClkFreq"), 74250000u);
  EXPECT_EQ(out(SIVO_PLL_VOUT_LCD), 74250000u);
  EXPECT_EQ(ref(SIVO_PLL_VOUT_LCD), 1u) << "the LCD reference is left alone";
  for (const auto& a : b().mmioLog()) EXPECT_NE(a.addr, Rct::kBase + regs(SIVO_PLL_VOUT_LCD).ctrl);

  // A full refresh ends with the HDMI PLL itself in the HDMI entry.
  EXPECT_EQ(call("SivoRTSL_PllSetClkRef", {kRef}), 0u);
  EXPECT_EQ(out(SIVO_PLL_HDMI), 742500000u);
  // The LCD entry still holds the divided TV clock while the HDMI entry holds the full PLL rate,
  // so the refresh must take the LCD's copy before it rewrites the HDMI entry.
  EXPECT_EQ(out(SIVO_PLL_VOUT_LCD), 74250000u);
}

TEST_F(PllTest, SameReferenceKeepsPlainReferencesAndRefreshesEveryClock) {
  pllInit();
  // These wrong values show what a call with an unchanged reference rewrites: the SD reference
  // stays, the HDMI reference is restored and the Ethernet output is computed afresh.
  setRef(SIVO_PLL_SD, 12345);
  setRef(SIVO_PLL_HDMI, 12345);
  setOut(SIVO_PLL_ENET, 1);
  EXPECT_EQ(call("SivoRTSL_PllSetClkRef", {kRef}), 0u);
  EXPECT_EQ(clkRef(), kRef);
  EXPECT_EQ(ref(SIVO_PLL_SD), 12345u);
  EXPECT_EQ(out(SIVO_PLL_SD), 50923u) << "12345 * 33 / 8: the SD PLL read from its kept reference";
  EXPECT_EQ(ref(SIVO_PLL_HDMI), kRef) << "the HDMI getter rewrites its reference";
  EXPECT_EQ(out(SIVO_PLL_ENET), 100000000u);
}

TEST_F(PllTest, NewReferenceReachesEveryPll) {
  pllInit();
  EXPECT_EQ(call("SivoRTSL_PllSetClkRef", {12000000}), 0u);
  EXPECT_EQ(clkRef(), 12000000u);
  for (int p = 0; p < SIVO_NUM_PLL; ++p) {
    EXPECT_EQ(ref(p), 12000000u) << Rct::regs(p).name;
    // The model still assumes its 24 MHz crystal. The firmware was told 12 MHz, so each of its
    // rates must be half the model's, rounded to whole hertz.
    EXPECT_EQ(static_cast<double>(out(p)), std::round(rct().pllOutputHz(p) / 2)) << Rct::regs(p).name;
  }
  EXPECT_EQ(b().read32(b().sym("RtcDelayMS")), 204000u);
}

// ---- RTC and PWC delay values ----

struct DelayCase {
  // The expected value is the clock divided by 1000 and rounded down, so 999 Hz gives 0 and 1999
  // Hz gives 1. The largest 32-bit clock gives 4294967 without overflowing.
  uint32_t hz, per_ms;
};
std::string delayName(const DelayCase& c) { return "Hz" + std::to_string(c.hz); }
void PrintTo(const DelayCase& c, std::ostream* os) { *os << delayName(c); }

class DelayValues : public PllTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayValues, ClockCyclesPerMillisecond) {
  const uint32_t rtc = b().sym("RtcDelayMS"), pwc = b().sym("PwcDelayMS");
  // Two different patterns are stored first, so a setter that wrote the other layer's variable
  // would be noticed.
  b().write32(rtc, 0xaaaaaaaa);
  b().write32(pwc, 0x55555555);
  call("SivoCSL_RtcSetDelayTime", {GetParam().hz});
  EXPECT_EQ(b().read32(rtc), GetParam().per_ms);
  EXPECT_EQ(b().read32(pwc), 0x55555555u) << "each layer has its own value";
  call("SivoCSL_PwcSetDelayTime", {GetParam().hz});
  EXPECT_EQ(b().read32(pwc), GetParam().per_ms);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DelayValues,
                         ::testing::Values(DelayCase{504000000, 504000}, DelayCase{999, 0}, DelayCase{1000, 1},
                                           DelayCase{1999, 1}, DelayCase{0xffffffff, 4294967}),
                         [](const auto& info) { return delayName(info.param); });

TEST_F(PllTest, CortexGetterSetsBothDelayValues) {
  rct().setPll(SIVO_PLL_CORTEX, ctrlWord(20, 0));
  EXPECT_EQ(call("PLL_GetCortexClkFreq"), 504000000u);
  EXPECT_EQ(b().read32(b().sym("RtcDelayMS")), 504000u);
  EXPECT_EQ(b().read32(b().sym("PwcDelayMS")), 504000u);
  // With the PLL powered down the getter must replace the earlier 504000 by 0 in both variables,
  // not leave the old values standing.
  rct().setPll(SIVO_PLL_CORTEX, ctrlWord(20, 0, 0, kPd));
  EXPECT_EQ(call("PLL_GetCortexClkFreq"), 0u);
  EXPECT_EQ(b().read32(b().sym("RtcDelayMS")), 0u);
  EXPECT_EQ(b().read32(b().sym("PwcDelayMS")), 0u);
}

// ---- the clocks main sets ----

// Runs main from its first instruction to the instruction after its last clock call.
void runMainClockSteps(Board& b) {
  const board::RunResult to_call = b.run(b.reg(UC_ARM_REG_PC), b.sym("SivoRTSL_PllSetCortexClk"));
  ASSERT_TRUE(to_call.finished()) << to_call.describe();
  // At the entry of the called function the link register holds the return address, which is where
  // the second run stops. It must be read before the function body runs, since nested calls
  // overwrite it.
  const uint32_t after = b.reg(UC_ARM_REG_LR);
  // rfind with position 0 is a prefix test, so text that follows the function name, such as an
  // offset, does not matter.
  ASSERT_EQ(b.symbolize(after).rfind("main", 0), 0u) << "called from main";
  const board::RunResult to_after = b.run(b.reg(UC_ARM_REG_PC), after);
  ASSERT_TRUE(to_after.finished()) << to_after.describe();
}

TEST_F(PllTest, MainSetsTheCoreIdspAndCortexClocks) {
  runMainClockSteps(b());
  // A failed ASSERT inside the helper returns only from the helper, so the test has to stop here
  // itself.
  if (HasFatalFailure()) return;

  struct Want {
    int pll;
    double hz, vco;
    uint32_t int_prog, sout;
  };
  for (const Want& w : {Want{SIVO_PLL_CORE, 432e6, 432e6, 17, 0}, Want{SIVO_PLL_IDSP, 264e6, 792e6, 32, 2},
                        Want{SIVO_PLL_CORTEX, 504e6, 504e6, 20, 0}}) {
    SCOPED_TRACE(Rct::regs(w.pll).name);
    EXPECT_EQ(rct().pllOutputHz(w.pll), w.hz) << "the block runs the PLL at";
    EXPECT_EQ(rct().pllVcoHz(w.pll), w.vco);
    EXPECT_EQ(out(w.pll), static_cast<uint32_t>(w.hz));
    EXPECT_EQ(vco(w.pll), static_cast<float>(w.vco));
    const uint32_t ctrl = reg(regs(w.pll).ctrl);
    EXPECT_EQ(intProg(ctrl), w.int_prog);
    EXPECT_EQ(sout(ctrl), w.sout);
    EXPECT_EQ(sdiv(ctrl), 0u);
    // Of these five bits only the lock bit may be set: the PLL is locked, in integer mode,
    // powered, out of reset, and its write enable has been taken low again.
    EXPECT_EQ(ctrl & (kLock | kFrac | kPd | kReset | kWe), kLock);
    EXPECT_EQ(reg(regs(w.pll).fraction), 0u);
    EXPECT_EQ(reg(regs(w.pll).ctrl2), 0x3f770000u);
    EXPECT_EQ(reg(regs(w.pll).ctrl3), 0x00068300u);
  }
  // A field of 0 divides by one, so the IDSP output is the VCO rate over the output divider alone:
  // 792 / 3 = 264 MHz.
  EXPECT_EQ(reg(regs(SIVO_PLL_IDSP).postscaler), 0u);
  // Every other clock as the block runs it, as read at initialisation.
  for (int p = 0; p < SIVO_NUM_PLL; ++p)
    EXPECT_EQ(static_cast<double>(out(p)), std::round(rct().pllOutputHz(p))) << Rct::regs(p).name;
  EXPECT_EQ(b().read32(b().sym("RtcDelayMS")), 504000u);
  EXPECT_EQ(b().read32(b().sym("PwcDelayMS")), 504000u);

  // Only those three were programmed, in main's order.
  std::vector<int> programmed;
  // Repeated control latches of the same PLL in a row count once and scaler latches are left out.
  // A later return to an earlier PLL would still add an entry and fail the comparison.
  for (const auto& l : rct().latchLog())
    if (l.kind == Rct::Latch::kCtrl && (programmed.empty() || programmed.back() != l.pll)) programmed.push_back(l.pll);
  EXPECT_EQ(programmed, (std::vector<int>{SIVO_PLL_CORE, SIVO_PLL_IDSP, SIVO_PLL_CORTEX}));
}

TEST_F(PllTest, WholeRunEndsWithTheClocksMainSet) {
  // The run goes on past the clock calls to the end of the program, so the checks below catch
  // later code that changes these PLLs or the stored core rate.
  const board::RunResult r = b().run(b().reg(UC_ARM_REG_PC), 0);
  ASSERT_TRUE(r.finished()) << r.describe();
  EXPECT_EQ(rct().pllOutputHz(SIVO_PLL_CORE), 432e6);
  EXPECT_EQ(rct().pllOutputHz(SIVO_PLL_IDSP), 264e6);
  EXPECT_EQ(rct().pllOutputHz(SIVO_PLL_CORTEX), 504e6);
  EXPECT_EQ(out(SIVO_PLL_CORE), 432000000u) << "what the NAND timing reads";
}

}  // namespace
