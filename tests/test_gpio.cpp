// GPIO group set-up, the interrupt controller and the GPIO group interrupt
// dispatch, run on the real image: register sequences from the board's MMIO
// log, pin state from the GPIO, multiplexer, RTC and clock-block models.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "fw_fixture.h"
#include "fw_layout.h"
#include "gpio.h"
#include "iomux.h"
#include "rtc_pwc.h"
#include "vic.h"

namespace {

using board::Board;
using board::Gpio;
using board::IoMux;
using board::RtcPwc;
using board::Vic;
using fwtest::FirmwareTest;
using namespace fwlayout;

// The drive-strength words of a pin group: DS0, then DS1.
constexpr uint32_t ds0(unsigned g) { return kRct + kRctDriveStrength + 8 * g; }
// Each group takes eight bytes, so the second word of group 1 sits 8 + 4 = 12 bytes past the first
// group's DS0.
constexpr uint32_t ds1(unsigned g) { return ds0(g) + 4; }

using fwtest::hex32;

// Expected and logged accesses both go through these two formatters, so a failed vector comparison
// prints readable registers. A read carries no value, which leaves only its address and position
// to be checked.
std::string W(uint32_t addr, uint32_t value) { return "W " + hex32(addr) + " " + hex32(value); }
std::string R(uint32_t addr) { return "R " + hex32(addr); }

// The board's pin table as the board documents it, group by group: low, middle
// and high planes, direction, mask, level, pull enable, pull direction, DS0, DS1.
struct GroupWords {
  // The ten words keep the order in which the driver's control entry stores them;
  // InterruptControllerAfterInit compares them by index.
  uint32_t planes[3], direction, mask, level, pull_en, pull_dir, ds0, ds1;
};
// Bit n of a word stands for pin 32 * group + n. A bit in the low plane selects function 1, one in
// the middle plane function 2. Group 0's middle plane 0x00078000 has bits 15-18 set, which
// PinStateAfterInit lists as function 2; group 1's DS1 word 0x1c has bits 2-4 set, which are pins
// 34-36.
constexpr GroupWords kBoard[4] = {
    {{0x7800001f, 0x00078000, 0}, 0x07b84500, 0xffffffff, 0x00084400, 0x00002000, 0, 0xffffffff, 0},
    {{0x00033fff, 0xff800000, 0}, 0x003cc000, 0xffffffff, 0, 0, 0, 0xffffffff, 0x0000001c},
    {{0xf8000000, 0x017fffff, 0}, 0x06800000, 0xffffffff, 0, 0, 0, 0xffffffff, 0},
    {{0x0001ffff, 0, 0}, 0x00020000, 0xffffffff, 0, 0, 0, 0xffffffff, 0},
};
// Indexed by group, and not ascending: group 2 uses id 30 and group 3 uses id 29. The set-up
// registers by group, so id 30 comes before id 29 in the expected sequence.
constexpr uint32_t kGroupIntId[4] = {10, 11, 30, 29};

// Both ends of a range are included, so a single pin is written {8, 8}.
std::set<unsigned> pins(std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
  std::set<unsigned> s;
  for (const auto& [first, last] : ranges)
    for (unsigned p = first; p <= last; ++p) s.insert(p);
  return s;
}

class GpioTest : public FirmwareTest {
 protected:
  uint32_t reg(uint32_t addr) { return b().readRegister(addr); }
  void setReg(uint32_t addr, uint32_t v) { b().writeRegister(addr, v); }
  // The groups share one device type, so a group is picked by its base address. The cast is
  // unchecked: the address must belong to a Gpio device.
  Gpio& gpio(unsigned g) { return *static_cast<Gpio*>(b().deviceAt(kGpioBase[g])); }
  IoMux& iomux() { return *b().device<IoMux>(); }
  RtcPwc& rtc() { return *b().device<RtcPwc>(); }
  Vic& vic(unsigned block) { return *static_cast<Vic*>(b().deviceAt(kVicBase[block])); }

  uint32_t ctrl(unsigned g) { return b().sym("SivoRTSL_GpioCtrl") + kGpioCtrlBytes * g; }
  // One 32-bit handler address per interrupt id, with 0 for a free slot.
  uint32_t isrSlot(unsigned id) { return b().read32(b().sym("SivoVIC_IsrTable") + 4 * id); }

  // Every register access as "R addr" or "W addr value".
  std::vector<std::string> accesses() {
    // Log order is kept, so comparing the result with an expected vector checks the order of
    // accesses and also catches extra ones.
    std::vector<std::string> v;
    for (const auto& a : b().mmioLog()) v.push_back(a.write ? W(a.addr, a.value) : R(a.addr));
    return v;
  }

  // A function of ARM code in scratch RAM that just returns; calls to it are
  // recorded with their first argument.
  uint32_t recordingHandler() {
    // Each call allocates a new one-instruction function. Its address is nonzero, as a
    // registration needs.
    const uint32_t at = b().alloc(4, 4);
    b().write32(at, 0xe12fff1e);  // bx lr
    uc_hook h;
    // Begin and end are the same address, so the hook fires for that one instruction. The fixture
    // travels as the user pointer and must outlive any run of the engine.
    uc_hook_add(b().uc(), &h, UC_HOOK_CODE, reinterpret_cast<void*>(&GpioTest::onHandler), this, at, at);
    return at;
  }
  // Static because Unicorn takes a plain C callback. It runs before the instruction at the address
  // executes, so R0 still holds the caller's first argument.
  static void onHandler(uc_engine*, uint64_t, uint32_t, void* user) {
    auto* self = static_cast<GpioTest*>(user);
    self->handler_calls_.push_back(self->b().reg(UC_ARM_REG_R0));
  }
  // Starts empty in each test, since GoogleTest builds a new fixture per test; calls accumulate
  // within one.
  std::vector<uint32_t> handler_calls_;
};

// ---- the set-up's register sequence ----

// The accesses of one registration and enable at the controller; prio holds
// the priority words as the set-up has left them so far.
std::vector<std::string> vicRegistration(uint32_t id, bool registers, std::map<uint32_t, uint32_t>& prio) {
  // An id splits into a controller block and a number within it: id 40 is number 8 of block 1.
  const uint32_t base = kVicBase[id / 32], n = id % 32;
  std::vector<std::string> v;
  if (registers) {
    const uint32_t word = base + Vic::kPriority + 4 * (n / 6);
    const uint32_t pulse = base + Vic::kRePrioritizeEn;
    // A priority word holds six 5-bit fields, and the set-up uses the id itself as the priority.
    // Id 10 goes to word 1 at bit 20 and id 11 to the same word at bit 25, so the second write
    // must carry both. OR is enough here because the fields start at zero.
    prio[word] |= id << (5 * (n % 6));
    // The re-prioritize pulse is two read-modify-write steps, 1 then 0. The trigger registers take
    // the interrupt's number, not a bit mask.
    v = {R(word), W(word, prio[word]), R(pulse), W(pulse, 1), R(pulse), W(pulse, 0),
         W(base + Vic::kSenseInt, n), W(base + Vic::kEvtInt, n)};
  }
  // Outside the condition above: a slot that is already taken skips the registration writes, yet
  // the interrupt is enabled again.
  v.push_back(R(base + Vic::kIntEnInt));
  v.push_back(W(base + Vic::kIntEnInt, n));
  return v;
}

std::vector<std::string> expectedInit(bool first_call) {
  std::vector<std::string> v;
  // Shared by all four groups, because groups 0 and 1 land in the same priority word.
  std::map<uint32_t, uint32_t> prio;
  auto add = [&](std::initializer_list<std::string> more) { v.insert(v.end(), more); };
  for (unsigned g = 0; g < 4; ++g) {
    const GroupWords& c = kBoard[g];
    add({R(gpioReg(g, Gpio::kEnable)), W(gpioReg(g, Gpio::kEnable), 1)});
    // All three planes are written before the pulse, since the multiplexer adopts them on the
    // rising edge of the commit bit. Writing 0 afterwards lets the next group's commit produce an
    // edge again.
    add({W(iomuxPlane(g, 0), c.planes[0]), W(iomuxPlane(g, 1), c.planes[1]), W(iomuxPlane(g, 2), c.planes[2]),
         R(kIomuxCommit), W(kIomuxCommit, 1), R(kIomuxCommit), W(kIomuxCommit, 0)});
    add({W(gpioReg(g, Gpio::kPinDirection), c.direction), W(gpioReg(g, Gpio::kPinMask), c.mask),
         W(gpioReg(g, Gpio::kPinLevel), c.level)});
    add({W(kRtcPullEnable + 4 * g, c.pull_en), W(kRtcPullDirection + 4 * g, c.pull_dir)});
    add({W(ds0(g), c.ds0), W(ds1(g), c.ds1)});
    // Pending status is cleared before the group's interrupt is enabled at the controller.
    add({W(gpioReg(g, Gpio::kIntClear), 0xffffffff)});
    const std::vector<std::string> vic = vicRegistration(kGroupIntId[g], first_call, prio);
    v.insert(v.end(), vic.begin(), vic.end());
  }
  // Comes once, after all four groups are done, and touches group 1 only.
  add({W(gpioReg(1, Gpio::kReserved), 0x2000), R(gpioReg(1, Gpio::kEnable)), W(gpioReg(1, Gpio::kEnable), 1)});
  return v;
}

TEST_F(GpioTest, InitRegisterSequenceForTheBoardTable) {
  b().setMmioLogging(true);
  call("SivoRTSL_GpioInit", {b().sym("GpioPinGrpConfig")});
  EXPECT_EQ(accesses(), expectedInit(true));
}

TEST_F(GpioTest, SecondInitRewritesEverythingButTheRegistrations) {
  call("SivoRTSL_GpioInit", {b().sym("GpioPinGrpConfig")});
  const uint32_t prio_word1 = vic(0).priorityWord(1);
  const unsigned pulses = vic(0).reprioritizePulses();
  // Switched on after the first call, so the log holds the second set-up alone.
  b().setMmioLogging(true);
  call("SivoRTSL_GpioInit", {b().sym("GpioPinGrpConfig")});
  EXPECT_EQ(accesses(), expectedInit(false)) << "slots taken: no priority or trigger writes; enables again";
  EXPECT_EQ(vic(0).priorityWord(1), prio_word1);
  EXPECT_EQ(vic(0).reprioritizePulses(), pulses);
}

// ---- the pins as the board table leaves them ----

TEST_F(GpioTest, PinStateAfterInit) {
  call("SivoRTSL_GpioInit", {b().sym("GpioPinGrpConfig")});

  // What the board documents, pin by pin.
  const std::set<unsigned> function1 = pins({{0, 4}, {27, 30}, {32, 45}, {48, 49}, {91, 112}});
  const std::set<unsigned> function2 = pins({{15, 18}, {55, 86}, {88, 88}});
  const std::set<unsigned> outputs =
      pins({{8, 8}, {10, 10}, {14, 14}, {19, 21}, {23, 26}, {46, 47}, {50, 53}, {87, 87}, {89, 90}, {113, 113}});
  const std::set<unsigned> high = pins({{10, 10}, {14, 14}, {19, 19}});
  const std::set<unsigned> pulled = pins({{13, 13}});
  const std::set<unsigned> strong = pins({{34, 36}});

  // 114 pins are three full groups plus bits 0-17 of group 3; pin 113 is bit 17 there.
  for (unsigned pin = 0; pin < 114; ++pin) {
    const unsigned g = pin / 32, bit = pin % 32;
    const unsigned function = function1.count(pin) ? 1 : function2.count(pin) ? 2 : 0;
    EXPECT_EQ(iomux().function(pin), function) << "pin " << pin;
    // A set's count is 0 or 1, so it compares directly with the extracted bit.
    EXPECT_EQ((gpio(g).direction() >> bit) & 1u, outputs.count(pin)) << "direction of pin " << pin;
    EXPECT_EQ((gpio(g).level() >> bit) & 1u, high.count(pin)) << "level of pin " << pin;
    EXPECT_EQ((gpio(g).mask() >> bit) & 1u, 1u) << "mask of pin " << pin;
    EXPECT_EQ((rtc().pullEnable(g) >> bit) & 1u, pulled.count(pin)) << "pull of pin " << pin;
    EXPECT_EQ((rtc().pullDirection(g) >> bit) & 1u, 0u) << "pull direction of pin " << pin;
    EXPECT_EQ((reg(ds0(g)) >> bit) & 1u, 1u) << "DS0 of pin " << pin;
    EXPECT_EQ((reg(ds1(g)) >> bit) & 1u, strong.count(pin)) << "DS1 of pin " << pin;
  }
  for (unsigned g = 0; g < 4; ++g) {
    EXPECT_EQ(gpio(g).enable() & 1u, 1u) << "group " << g;
    EXPECT_EQ(gpio(g).rawStatus(), 0u);
  }
  EXPECT_EQ(gpio(1).reserved(), 0x2000u);
  EXPECT_EQ(iomux().commits(), 4u) << "one commit per group";
}

TEST_F(GpioTest, InterruptControllerAfterInit) {
  // Leftovers that the set-up must clear.
  b().write32(b().sym("SivoRTSL_GpioIsrCallBack"), 0x12345678);
  // Puts a nonzero handler on pin 7 of each group, with a value that differs by group.
  for (unsigned g = 0; g < 4; ++g) b().write32(ctrl(g) + kGpioCtrlPinIsr + 4 * 7, 0x1000 + g);

  call("SivoRTSL_GpioInit", {b().sym("GpioPinGrpConfig")});

  const std::map<uint32_t, const char*> handlers = {
      {10, "GPIO_Group0Isr"}, {11, "GPIO_Group1Isr"}, {29, "GPIO_Group3Isr"}, {30, "GPIO_Group2Isr"}};
  // Covers all 96 ids of the three blocks, so a stray registration or enable on an id the set-up
  // does not use fails too.
  for (uint32_t id = 0; id < 96; ++id) {
    const auto it = handlers.find(id);
    EXPECT_EQ(isrSlot(id), it == handlers.end() ? 0u : b().sym(it->second)) << "slot " << id;
    const Vic& v = vic(id / 32);
    const unsigned n = id % 32;
    const bool hooked = it != handlers.end();
    EXPECT_EQ(v.enabled(n), hooked) << "enable of " << id;
    EXPECT_EQ(v.levelSense(n), hooked) << "level sense of " << id;
    EXPECT_EQ(v.highOrRising(n), hooked) << "high level of " << id;
    EXPECT_EQ(v.priority(n), hooked ? id : 0u) << "priority of " << id;
  }
  // Priorities land where the controller's six-per-word layout puts them.
  EXPECT_EQ(vic(0).priorityWord(1), (10u << 20) | (11u << 25));
  // Id 29 is field 5 of word 4 (29 = 4 * 6 + 5), hence shift 25; id 30 opens word 5 at shift 0.
  EXPECT_EQ(vic(0).priorityWord(4), 29u << 25);
  EXPECT_EQ(vic(0).priorityWord(5), 30u);

  EXPECT_EQ(b().read32(b().sym("SivoRTSL_GpioIsrCallBack")), 0u);
  for (unsigned g = 0; g < 4; ++g) {
    for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(b().read32(ctrl(g) + kGpioCtrlPinIsr + 4 * i), 0u);
    // The set-up words are the table's; the interrupt id and group handler stay.
    const uint32_t words[10] = {kBoard[g].planes[0], kBoard[g].planes[1], kBoard[g].planes[2], kBoard[g].direction,
                                kBoard[g].mask,      kBoard[g].level,     kBoard[g].pull_en,   kBoard[g].pull_dir,
                                kBoard[g].ds0,       kBoard[g].ds1};
    for (unsigned w = 0; w < 10; ++w) EXPECT_EQ(b().read32(ctrl(g) + 4 * w), words[w]) << "group " << g << " word " << w;
    // Only the low half of the word is compared as the id.
    EXPECT_EQ(b().read32(ctrl(g) + kGpioCtrlIntId) & 0xffffu, kGroupIntId[g]);
  }
}

TEST_F(GpioTest, NullTableProgramsTheDriverDefaults) {
  const uint32_t defaults[4][3] = {{0, 0, 0x07ff0000}, {0x003fc07c, 0x60bfc000, 0}, {0x06000000, 0, 0}, {0, 0, 0}};
  // A null table selects the driver's own values, and the group handlers are still registered, as
  // the last check shows for group 2.
  call("SivoRTSL_GpioInit", {0});
  for (unsigned g = 0; g < 4; ++g) {
    for (unsigned p = 0; p < 3; ++p) {
      EXPECT_EQ(iomux().committedPlane(g, p), defaults[g][p]) << "group " << g << " plane " << p;
      EXPECT_EQ(b().read32(ctrl(g) + 4 * p), defaults[g][p]);
    }
    EXPECT_EQ(gpio(g).mask(), 0xffffffffu);
    EXPECT_EQ(gpio(g).direction(), 0u);
    EXPECT_EQ(gpio(g).level(), 0u);
    EXPECT_EQ(reg(ds0(g)), 0u);
  }
  EXPECT_EQ(isrSlot(30), b().sym("GPIO_Group2Isr"));
}

// The multiplexer only changes pins on the commit pulse.
TEST_F(GpioTest, PlanesTakeEffectOnlyOnTheCommitPulse) {
  // Bit 7 of group 1 is pin 32 + 7 = 39.
  setReg(iomuxPlane(1, 0), 0x80);  // group 1, pin 39 to function 1, not committed
  EXPECT_EQ(iomux().function(39), 0u);
  setReg(kIomuxCommit, 1);
  EXPECT_EQ(iomux().function(39), 1u);
  setReg(iomuxPlane(1, 0), 0);
  setReg(kIomuxCommit, 1);  // no rising edge: Enable was never cleared
  EXPECT_EQ(iomux().function(39), 1u);
}

// main: the cache operation first, then (after the clocks) the pin set-up with
// the board's table, then the console, whose claims keep the set-up's functions.
struct EntryWatch {
  // Handed to a C callback as its user data, so results go out through pointers to the test's
  // locals, which stay alive during the run.
  Board* board;
  std::string name;
  std::vector<std::string>* order;
  size_t* mmio_at_first;
  uint32_t* gpio_init_arg;
};

TEST_F(GpioTest, MainRunsCacheThenPinsThenConsole) {
  const char* watched[] = {"SivoRTSL_CacheInvalidateEntireDataCache", "SivoRTSL_GpioInit", "SivoNonOS_UartInit"};
  std::vector<std::string> order;
  // Starts at a value no log size would have, so the check for 0 below cannot pass if no watched
  // function is entered.
  size_t mmio_at_first = ~size_t{0};
  uint32_t gpio_init_arg = 0;
  std::vector<EntryWatch> watches;
  // The hooks keep pointers to elements of this vector. Without the reservation a later push_back
  // could reallocate and leave them dangling.
  watches.reserve(std::size(watched));
  for (const char* fn : watched) {
    watches.push_back({&b(), fn, &order, &mmio_at_first, &gpio_init_arg});
    const uint32_t at = b().sym(fn);
    uc_hook h;
    // The leading plus turns the captureless lambda into a plain function pointer, which the cast
    // needs.
    uc_hook_add(b().uc(), &h, UC_HOOK_CODE,
                reinterpret_cast<void*>(+[](uc_engine*, uint64_t, uint32_t, void* user) {
                  auto* w = static_cast<EntryWatch*>(user);
                  // An empty order means this is the first watched function entered, whichever it
                  // is, so the log size is taken once.
                  if (w->order->empty()) *w->mmio_at_first = w->board->mmioLog().size();
                  if (w->name == "SivoRTSL_GpioInit") *w->gpio_init_arg = w->board->reg(UC_ARM_REG_R0);
                  w->order->push_back(w->name);
                }),
                &watches.back(), at, at);
  }
  b().setMmioLogging(true);
  const board::RunResult r = b().run(b().sym("main"), 0);
  ASSERT_TRUE(r.finished()) << r.describe();
  EXPECT_EQ(order, std::vector<std::string>(std::begin(watched), std::end(watched)));
  EXPECT_EQ(mmio_at_first, 0u) << "the cache operation comes before any register access";
  EXPECT_EQ(gpio_init_arg, b().sym("GpioPinGrpConfig"));
  EXPECT_EQ(iomux().function(39), 1u);
  EXPECT_EQ(iomux().function(40), 1u);
  // Bits 7 and 8 of group 1 are pins 39 and 40. The set-up leaves the mask all ones, so zeros here
  // come from the console's claim.
  EXPECT_EQ(gpio(1).mask() & (3u << 7), 0u) << "the console's pins are unmasked";
}

// ---- interrupt controller operations ----

struct HookCase {
  const char* name;
  uint32_t id, priority, kind;
  std::vector<uint32_t> config_writes;     // registers written id % 32 after the priority pulse
  int sense, both, event;                  // after the hook: 1 set, 0 cleared, -1 unchanged
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class VicHook : public GpioTest, public ::testing::WithParamInterface<std::tuple<HookCase, bool>> {};

TEST_P(VicHook, RegistersPriorityTriggerAndSlot) {
  const auto& [c, preset] = GetParam();
  Vic& v = vic(c.id / 32);
  const uint32_t base = kVicBase[c.id / 32], n = c.id % 32;
  // Example: id 11 is field 5 of word 1, shift 25. With priority 7 the filled word 0x3fffffff
  // becomes 0x01ffffff | 0x0e000000 = 0x0fffffff.
  const uint32_t word = n / 6, shift = 5 * (n % 6);
  // Every other priority field set, and the trigger bits set or cleared beforehand.
  setReg(base + Vic::kPriority + 4 * word, 0x3fffffff);
  // Each case runs from both starting states; one alone could not tell an unchanged bit from one
  // that was written to the value it already had.
  for (uint32_t r : preset ? std::vector<uint32_t>{Vic::kSenseInt, Vic::kBothEdgeInt, Vic::kEvtInt}
                           : std::vector<uint32_t>{Vic::kSenseClrInt, Vic::kBothEdgeClrInt, Vic::kEvtClrInt})
    setReg(base + r, n);

  const uint32_t handler = recordingHandler();
  b().setMmioLogging(true);
  EXPECT_EQ(call("SivoRTSL_VicIsrHook", {c.id, c.priority, c.kind, handler}), 0u);

  std::vector<std::string> writes;
  for (const auto& a : b().mmioLog())
    if (a.write) writes.push_back(W(a.addr, a.value));
  const uint32_t mask = 0x1fu << shift;
  std::vector<std::string> expected = {W(base + Vic::kPriority + 4 * word, (0x3fffffffu & ~mask) | (c.priority << shift)),
                                       W(base + Vic::kRePrioritizeEn, 1), W(base + Vic::kRePrioritizeEn, 0)};
  for (uint32_t r : c.config_writes) expected.push_back(W(base + r, n));
  EXPECT_EQ(writes, expected);

  // A rule of -1 expects the preset state to survive; otherwise 1 means set and 0 cleared.
  auto want = [&](int rule) { return rule < 0 ? preset : rule == 1; };
  EXPECT_EQ(v.levelSense(n), want(c.sense));
  EXPECT_EQ(v.bothEdges(n), want(c.both));
  EXPECT_EQ(v.highOrRising(n), want(c.event));
  EXPECT_EQ(v.priority(n), c.priority);
  EXPECT_FALSE(v.enabled(n)) << "registration does not enable";
  EXPECT_EQ(isrSlot(c.id), handler);
}

// Kinds 0 and 1 are high and low level and leave the both-edge bit alone; 2 and 3 are rising and
// falling edge; 4 is both edges and leaves the event bit alone. Kind 5 still sets priority and
// slot. Ids 63, 64 and 95 cover block boundaries.
INSTANTIATE_TEST_SUITE_P(Table, VicHook, ::testing::Combine(::testing::Values(
    HookCase{"HighLevelId10", 10, 10, 0, {Vic::kSenseInt, Vic::kEvtInt}, 1, -1, 1},
    HookCase{"LowLevelId11", 11, 7, 1, {Vic::kSenseInt, Vic::kEvtClrInt}, 1, -1, 0},
    HookCase{"RisingId29", 29, 29, 2, {Vic::kSenseClrInt, Vic::kBothEdgeClrInt, Vic::kEvtInt}, 0, 0, 1},
    HookCase{"FallingId30", 30, 30, 3, {Vic::kSenseClrInt, Vic::kBothEdgeClrInt, Vic::kEvtClrInt}, 0, 0, 0},
    HookCase{"BothEdgesId63", 63, 1, 4, {Vic::kSenseClrInt, Vic::kBothEdgeInt}, 0, 1, -1},
    HookCase{"BlockTwoFirst", 64, 31, 0, {Vic::kSenseInt, Vic::kEvtInt}, 1, -1, 1},
    HookCase{"LastId95", 95, 0, 2, {Vic::kSenseClrInt, Vic::kBothEdgeClrInt, Vic::kEvtInt}, 0, 0, 1},
    HookCase{"UnknownKindWritesNoTrigger", 12, 3, 5, {}, -1, -1, -1}),
    ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Preset" : "_Cleared");
    });

TEST_F(GpioTest, RefusedRegistrationsWriteNothing) {
  const uint32_t handler = recordingHandler();
  b().write32(b().sym("SivoVIC_IsrTable") + 4 * 12, 0x4444);
  b().setMmioLogging(true);
  // Two ids past the last valid one, 95, then a null handler, then a slot already in use.
  const struct { uint32_t id, handler; } cases[] = {{96, handler}, {255, handler}, {10, 0}, {12, handler}};
  for (const auto& c : cases)
    EXPECT_EQ(call("SivoRTSL_VicIsrHook", {c.id, 5, 0, c.handler}), 0xffffffffu) << "id " << c.id;
  // The message is evaluated only when the check fails, and then the log has a first entry to
  // show.
  EXPECT_TRUE(b().mmioLog().empty()) << accesses().front();
  EXPECT_EQ(isrSlot(10), 0u);
  EXPECT_EQ(isrSlot(12), 0x4444u) << "a taken slot is kept";
}

TEST_F(GpioTest, PriorityIsConfinedToItsField) {
  // 37 does not fit in five bits. Unmasked, its bit 5 would land on bit 25, the lowest bit of id
  // 11's field; masked, 5 remains.
  call("SivoCSL_VicIntSetPriority", {10, 32 + 5});
  EXPECT_EQ(vic(0).priorityWord(1), 5u << 20) << "id 11's field, bits 25-29, untouched";
}

TEST_F(GpioTest, EnableByNumber) {
  const struct { uint32_t id, block, n; } cases[] = {{0, 0, 0}, {31, 0, 31}, {40, 1, 8}, {95, 2, 31}};
  for (const auto& c : cases) {
    b().clearMmioLog();
    b().setMmioLogging(true);
    EXPECT_EQ(call("SivoRTSL_VicIntEnable", {c.id}), 0u);
    EXPECT_EQ(accesses(), (std::vector<std::string>{R(kVicBase[c.block] + Vic::kIntEnInt),
                                                  W(kVicBase[c.block] + Vic::kIntEnInt, c.n)}));
    EXPECT_TRUE(vic(c.block).enabled(c.n)) << "id " << c.id;
  }
  b().clearMmioLog();
  EXPECT_EQ(call("SivoRTSL_VicIntEnable", {96}), 0xffffffffu);
  EXPECT_TRUE(b().mmioLog().empty());
}

// ---- GPIO group interrupt dispatch ----

struct DispatchCase {
  const char* name;
  const char* fn;              // GPIO_IntHandler or a group handler
  uint32_t group;
  uint32_t pending;            // raw status bits
  std::vector<unsigned> with_handler;
  // An identifier is 32 * group + bit, so bit 31 of group 3 is handed over as 127.
  std::vector<uint32_t> calls;  // pin identifiers handed to handlers
  uint32_t left_pending;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public GpioTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, ServesTheLowestPendingPinOnly) {
  const DispatchCase& c = GetParam();
  const uint32_t handler = recordingHandler();
  for (unsigned bit : c.with_handler) b().write32(ctrl(c.group) + kGpioCtrlPinIsr + 4 * bit, handler);
  gpio(c.group).write(Gpio::kIntEnable, 0xffffffff);
  gpio(c.group).raise(c.pending);
  b().setMmioLogging(true);
  // The group handlers get 99, which is no group, to show that they use their own number.
  // Comparing with a std::string compares the text rather than two pointers.
  call(c.fn, {c.fn == std::string("GPIO_IntHandler") ? c.group : 99u});
  EXPECT_EQ(handler_calls_, c.calls);
  EXPECT_EQ(gpio(c.group).rawStatus(), c.left_pending);
  // Reads are free; a write to any register but the group's IntClear fails.
  for (const auto& a : b().mmioLog()) {
    if (a.write) {
      EXPECT_EQ(a.addr, kGpioBase[c.group] + Gpio::kIntClear) << "only IntClear is written";
    }
  }
}

// With bits 3 and 7 pending, one dispatch serves and clears bit 3 and leaves 0x80 for a later one.
// NothingPending installs a handler on bit 0 to show that a zero status is not mistaken for pin 0.
// A pending pin with no handler is cleared all the same.
INSTANTIATE_TEST_SUITE_P(Table, Dispatch, ::testing::Values(
    DispatchCase{"TwoPendingServesBit3", "GPIO_IntHandler", 0, (1u << 3) | (1u << 7), {3, 7}, {3}, 1u << 7},
    DispatchCase{"NoHandlerStillClears", "GPIO_IntHandler", 1, 1u << 5, {}, {}, 0},
    DispatchCase{"NothingPending", "GPIO_IntHandler", 2, 0, {0}, {}, 0},
    DispatchCase{"HighestBit", "GPIO_IntHandler", 3, 1u << 31, {31}, {96 + 31}, 0},
    DispatchCase{"Group2HandlerIgnoresItsId", "GPIO_Group2Isr", 2, 1u << 4, {4}, {64 + 4}, 0},
    DispatchCase{"Group3HandlerIgnoresItsId", "GPIO_Group3Isr", 3, 1u << 1, {1}, {96 + 1}, 0},
    DispatchCase{"Group0Handler", "GPIO_Group0Isr", 0, 1u, {0}, {0}, 0},
    DispatchCase{"Group1Handler", "GPIO_Group1Isr", 1, 1u << 9, {9}, {32 + 9}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
