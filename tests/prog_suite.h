// The fixture of the programmer's end-to-end suites: one board per test with
// the image loaded, the carried set as the coming run will see it, and the
// checks that every whole run ends with: the console, the result record and
// the flash, decoded from the cells.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fw_fixture.h"
#include "prog_expect.h"
#include "prog_fixture.h"
#include "prog_flash.h"

namespace progtest {

class ProgRun : public fwtest::ImageTest {
 protected:
  // One run of the image that reaches its end.
  ::testing::AssertionResult runToEnd() {
    const board::RunResult r = pb.run();
    if (r.finished()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.describe() << "\n" << pb.console();
  }

  // The console after the banner is, byte for byte, what the set's run prints.
  void expectTranscript(const std::vector<ExpectedImage>& set, bool blank_chip, const std::string& why = "") {
    const std::string want = runTranscript(set, blank_chip);
    EXPECT_EQ(pb.afterBanner(), want) << why << (why.empty() ? "" : "\n") << firstDifference(want, pb.afterBanner());
  }

  // What a run on a blank chip leaves: its transcript, its result record and
  // the flash.
  void expectBlankChipRun(const std::vector<ExpectedImage>& set, const std::string& why = "") {
    expectTranscript(set, /*blank_chip=*/true, why);
    expectRecord(set);
    expectFlash(set);
  }

  // The lines stand in the console in this order (other text may come between).
  ::testing::AssertionResult consoleInOrder(const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
      const size_t found = pb.console().find(line, at);
      if (found == std::string::npos)
        return ::testing::AssertionFailure() << "missing, or out of order: " << escaped(line) << "\nafter byte "
                                             << at << " of\n" << escaped(pb.console());
      at = found + line.size();
    }
    return ::testing::AssertionSuccess();
  }

  // The carried images in partition order, read as the coming run sees them.
  std::vector<ExpectedImage> carriedSet() {
    std::vector<ExpectedImage> set;
    for (int id = 0; id < 10; ++id)
      for (const Slot& s : kSlots)
        if (s.id == id && !pb.carried(s.name).empty()) set.push_back(expected(s.name, id));
    return set;
  }

  ExpectedImage expected(const std::string& slot, int id) {
    ExpectedImage img{id, pb.carried(slot), "", "", std::nullopt};
    if (id == 7) {
      const std::vector<uint8_t> dtb = pb.carried("dtb");
      auto be = [&](size_t off) {
        return uint32_t{dtb[off]} << 24 | uint32_t{dtb[off + 1]} << 16 | uint32_t{dtb[off + 2]} << 8 | dtb[off + 3];
      };
      if (dtb.size() >= 280 && be(256) == 0xd00dfeed && be(276) > 16) {
        img.dtb_lines = "\r\nDTB found in firmware!\r\nProgram DTB to the last block of Linux partition!\r\n";
        img.dtb_written = headerOf(dtb).ImgLen;
      } else {
        img.dtb_lines = "\r\nDTB is not found in firmware!\r\nLinux can't be booted!\r\n";
      }
    }
    return img;
  }

  std::string slotOf(int id) {
    for (const Slot& s : kSlots)
      if (s.id == id) return s.name;
    return "";
  }

  void expectRecord(const std::vector<ExpectedImage>& set) {
    const SIVO_FWPROG_RESULT_s& r = pb.result();
    EXPECT_EQ(r.Magic, 0xb0329ac3u);
    EXPECT_EQ(r.BadBlockInfo, 0u);
    for (int id = 0; id < 15; ++id) {
      uint32_t want = 0;
      for (const auto& img : set)
        if (img.id == id) want = (pb.region(slotOf(id)) & 0xffffff) | uint32_t(img.code & 0xff) << 24;
      EXPECT_EQ(r.Flag[id], want) << "Flag " << id;
    }
  }

  // Both bad block table copies in the top two blocks, recording the given
  // bad blocks (block: state) and every other block as good.
  void expectBbt(const std::map<uint32_t, int>& bad) {
    std::vector<int> want(G::kBlocks, 0);
    for (const auto& [block, state] : bad) want[block] = state;
    const nandtest::TableCopy main_copy = readBbtCopy(pb.chip(), 4095), mirror = readBbtCopy(pb.chip(), 4094);
    EXPECT_TRUE(carriesPattern(main_copy, nandtest::kMainPattern));
    EXPECT_TRUE(carriesPattern(mirror, nandtest::kMirrorPattern));
    std::string diff;
    for (uint32_t b = 0; b < G::kBlocks; ++b)
      if (main_copy.state(b) != want[b] || mirror.state(b) != want[b])
        diff += " block " + std::to_string(b) + ": main " + std::to_string(main_copy.state(b)) + " mirror " +
                std::to_string(mirror.state(b)) + " want " + std::to_string(want[b]) + ";";
    EXPECT_TRUE(diff.empty()) << "bad block table copies:" << diff;
  }

  // Every carried image in its partition, the rest of the firmware area
  // erased, the table and meta record describing them, both table copies.

  void expectFlash(const std::vector<ExpectedImage>& set, const std::map<uint32_t, int>& bad = {}) {
    const NandChip& chip = pb.chip();
    expectBbt(bad);
    for (int id : {0, 2, 3, 4, 5, 6, 7, 8}) {
      const ExpectedImage* img = nullptr;
      for (const auto& i : set)
        if (i.id == id) img = &i;
      Range r = kBlankLayout[id];
      if (!img || !img->written()) {
        expectRangeErased(chip, partitionName(id), r);
        continue;
      }
      if (id == 7 && img->dtb_written) {
        r.count -= 1;
        const std::vector<uint8_t> dtb = pb.carried("dtb");
        expectImageInRange(chip, "device tree", dtb, Range{r.start + r.count, 1});
      }
      expectImageInRange(chip, partitionName(id), img->file, r);
    }
    expectRangeErased(chip, "hibernation", kBlankLayout[9]);
    bool any_written = false;
    for (const auto& i : set) any_written = any_written || i.written();
    if (!any_written) {
      expectRangeErased(chip, "partition table", kBlankLayout[1]);
      return;
    }

    const std::optional<uint32_t> tb = tableBlock(chip);
    ASSERT_TRUE(tb.has_value()) << "no usable partition-table block";
    const SIVO_NAND_PART_TABLE_s t = fwtest::decodePartTable(chip, *tb);
    for (int id = 0; id < 10; ++id) {
      SIVO_NAND_PART_s want = emptyEntry();
      for (const auto& img : set)
        if (img.id == id && img.written()) want = entryFor(headerOf(img.file));
      EXPECT_TRUE(t.Part[id] == want) << "entry " << id << ": " << describe(t.Part[id]);
    }
    EXPECT_EQ(t.Param.Magic, SIVO_NAND_PTB_MAGIC);

    const SIVO_NAND_PART_META_s m = fwtest::decodeMeta(chip, *tb);
    EXPECT_EQ(m.Magic, SIVO_NAND_META_MAGIC);
    EXPECT_EQ(m.Crc32, fwtest::metaCrc(m));
    for (int id = 0; id < 10; ++id) {
      EXPECT_EQ(m.PartInfo[id].StartBlk, kBlankLayout[id].start) << id;
      EXPECT_EQ(m.PartInfo[id].NumBlks, kBlankLayout[id].count) << id;
      EXPECT_EQ(fwtest::metaName(m, id), partitionName(id));
    }
  }

  ProgBoard pb{board_};
};

}  // namespace progtest
