// The media layout that bring-up computes from the blocks' states: the
// checker compares the meta record's media entries with it.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "campaign_internal.h"

namespace campaign::internal {

namespace {

// Zones of at most 1000 blocks, 24 spare blocks per 1000 in each, at least min_rsv.
std::pair<int, int> mediaReserve(int blocks, int min_rsv) {
  int zones = 1;
  while (zones * 1000 < blocks) ++zones;
  const int r = (blocks / zones * 24 + 999) / 1000;
  return {zones, std::max(r, min_rsv)};
}

}  // namespace

// The media layout bring-up computes from the blocks' states (0 good, 1
// initial, 2 late): the table keeps the top blocks down to its second good
// one; below them partitions 14, 13, 12 and 11 in turn, each its blocks plus
// reserve, grown over the initial-bad blocks it covers; then partition 10 in
// the gap down to the firmware partitions, ending below a multiple of its
// zone count.
MediaLayout mediaLayout(const std::vector<int>& state) {
  MediaLayout l;
  int kept = 2;
  for (int i = 0; i < kept; ++i)
    if (state[G::kBlocks - 1 - i] != 0) ++kept;
  int end = static_cast<int>(G::kBlocks) - kept;
  if (end <= static_cast<int>(kFirmwareEnd)) return l;
  for (int m : {4, 3, 2, 1}) {
    if (kMediaBlocks[m] > 0) {
      const auto [zones, rsv] = mediaReserve(kMediaBlocks[m], kMediaMinRsv[m]);
      int num = rsv * zones + kMediaBlocks[m];
      for (int i = 0; i < num && end - 1 - i >= 0; ++i)
        if (state[end - 1 - i] == 1) ++num;
      l.num[m] = num;
      end -= num;
    }
    l.start[m] = end;
    if (end < static_cast<int>(kFirmwareEnd)) return l;
  }
  const int top = static_cast<int>(l.start[1]);
  const int gap = top - static_cast<int>(kFirmwareEnd);
  if (gap > 0) {
    const auto [zones, rsv] = mediaReserve(gap, kMediaMinRsv[0]);
    const int count = gap - top % zones;
    if (rsv * zones < count) {
      l.start[0] = kFirmwareEnd;
      l.num[0] = count;
    }
  }
  return l;
}

std::string describeMedia(const MediaLayout& l) {
  std::string d;
  for (int m = 0; m < 5; ++m) d += (m ? ", " : "") + std::to_string(l.start[m]) + "+" + std::to_string(l.num[m]);
  return d;
}

}  // namespace campaign::internal
