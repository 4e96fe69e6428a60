// Images the programmer must refuse before anything reaches the flash: the
// header checks, the size limits and a payload claimed past its carried
// region. Each refused image shows its message and code, the run ends with
// the FAIL verdict, and every other carried image is programmed all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "prog_suite.h"

namespace {

using namespace progtest;

// A carried image that main hands over: the slot, the file (a valid image,
// then spoilt), and optionally a region shorter than the file would get.
struct Refused {
  const char* name;
  const char* slot;
  std::function<std::vector<uint8_t>()> file;
  // What follows the announcement "Program ... ..." for this file.
  std::function<std::string(const std::vector<uint8_t>&)> message;
  int code;
  const char* why;
  uint32_t region = 0;  // 0: the region the build would give the file
};
void PrintTo(const Refused& p, std::ostream* os) { *os << p.name; }

// Where two byte strings first differ, for a failure message.
std::string firstByteDiff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "identical";
  if (i == got.size() || i == want.size())
    return std::to_string(got.size()) + " bytes found, " + std::to_string(want.size()) + " wanted";
  return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + ", want " + std::to_string(want[i]);
}

std::vector<uint8_t> withHeader(std::vector<uint8_t> file, const std::function<void(SIVO_IMG_HEADER&)>& edit) {
  SIVO_IMG_HEADER h = headerOf(file);
  edit(h);
  putHeader(&file, h);
  return file;
}

auto fixed(const std::string& s) {
  return [s](const std::vector<uint8_t>&) { return s; };
}

const Refused kRefused[] = {
    {"WrongMagic", "bld", [] { return withHeader(makeImage(5000, 1), [](auto& h) { h.Magic = 0xa324eb91; }); },
     fixed("\r\nwrong magic!"), 1, "the magic is the first check"},
    {"WrongMagicBeforeZeroVersionAndDate", "pba",
     [] {
       return withHeader(makeImage(5000, 2), [](auto& h) { h.Magic = 0, h.VerNum = 0, h.VerDate = 0; });
     },
     fixed("\r\nwrong magic!"), 1, "checks stop at the first failing field"},
    {"VersionZero", "dsp", [] { return withHeader(makeImage(5000, 3), [](auto& h) { h.VerNum = 0; }); },
     fixed("\r\ninvalid version!"), 4, "version 0 is invalid"},
    {"DateZero", "rom", [] { return withHeader(makeImage(5000, 4), [](auto& h) { h.VerDate = 0; }); },
     fixed("\r\ninvalid date!"), 5, "date 0 is invalid"},
    {"CrcMismatch", "sys",
     [] {
       std::vector<uint8_t> f = makeImage(150000, 5);
       f[256 + 140000] ^= 0x10;
       return f;
     },
     crcMismatch, 3, "one flipped payload bit"},
    {"BootstrapOver2KiB", "bst", [] { return makeImage(2049, 6); },
     fixed(kCrcOk + "BST length is bigger than 2KB"), 2, "the boot ROM loads one page"},
    {"OverPartitionSize", "bld", [] { return makeImage(0x40001, 7); },
     fixed(kCrcOk + "Bootloader length is bigger than partition size"), 2, "one byte over 256 KiB"},
    {"ImgLenOneBytePastRegion", "bld",
     [] { return withHeader(makeImage(4096 - 256, 8), [](auto& h) { h.ImgLen = 4096 - 256 + 1; }); },
     fixed("\r\ninvalid image length!"), 2, "the CRC would read the byte after the region", 4096},
    {"ImgLenBeyondRam", "pba",
     [] { return withHeader(makeImage(3000, 9), [](auto& h) { h.ImgLen = 0xffffff00u; }); },
     fixed("\r\ninvalid image length!"), 2, "256 + ImgLen wraps in 32 bits"},
};

class ProgRefused : public ProgRun, public ::testing::WithParamInterface<Refused> {};

TEST_P(ProgRefused, MessageCodeAndNothingWrittenForIt) {
  const Refused& p = GetParam();
  const std::vector<uint8_t> file = p.file();
  if (p.region) {
    pb.carryInRegion(p.slot, file, p.region);
  } else {
    pb.carry(p.slot, file);
  }
  std::vector<ExpectedImage> set = carriedSet();
  for (auto& img : set)
    if (img.file == file) {
      img.rejection = p.message(file);
      img.code = p.code;
    }

  ASSERT_TRUE(runToEnd());
  expectBlankChipRun(set, p.why);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Limits are inclusive: an image exactly at its limit is programmed. The
// writer programs whole pages from the payload's start, so the bytes from the
// payload's end to the end of its last page (a whole page for an empty
// payload) are the region's zero fill, never what the next image carries.
struct AtLimit {
  const char* name;
  const char* slot;
  size_t payload;
  const char* next = nullptr;  // carried right after it, when set
  const char* why = "";
};
void PrintTo(const AtLimit& p, std::ostream* os) { *os << p.name; }

class ProgAtLimit : public ProgRun, public ::testing::WithParamInterface<AtLimit> {};

TEST_P(ProgAtLimit, Programmed) {
  const AtLimit& p = GetParam();
  pb.dropAll();
  const std::vector<uint8_t> file = makeImage(p.payload, 11);
  pb.carry(p.slot, file);
  if (p.next) pb.carry(p.next, makeImage(5000, 12));
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_TRUE(runToEnd());
  expectBlankChipRun(set, p.why);

  int id = -1;
  for (const Slot& s : kSlots)
    if (p.slot == std::string(s.name)) id = s.id;
  ASSERT_GE(id, 0);
  const uint32_t pages = std::max<uint32_t>(1, static_cast<uint32_t>((p.payload + G::kMain - 1) / G::kMain));
  std::vector<uint8_t> want = payloadOf(file);
  want.resize(pages * G::kMain, 0);
  const Placement got = readImage(pb.chip(), kBlankLayout[id].start, kBlankLayout[id].count, pages * G::kMain);
  EXPECT_TRUE(got.bytes == want) << p.why << ": the payload's pages differ from payload and zero fill ("
                                 << firstByteDiff(got.bytes, want) << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgAtLimit,
    ::testing::Values(AtLimit{"Bootstrap2048", "bst", 2048},
                      AtLimit{"BootloaderFillsItsPartition", "bld", 0x40000},
                      AtLimit{"EmptyPayload", "pba", 0},
                      AtLimit{"EmptyPayloadBeforeTheSystemSoftware", "pba", 0, "sys",
                              "an empty payload's page is zero fill, not the next image's header"},
                      AtLimit{"ShortPayloadBeforeTheSystemSoftware", "pba", 100, "sys",
                              "the rest of a short payload's page is zero fill"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
