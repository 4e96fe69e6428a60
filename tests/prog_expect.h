// The console a run should print, composed from the carried images' headers
// the way an operator would read it off the programmer's documentation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SivoImgHeader.h"
#include "prog_fixture.h"

namespace progtest {

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

inline std::string announceLine(int id) {
  return format(id == 0 ? "\r\n %s code found in firmware!\n" : "\r %s code found in firmware!\n",
                partitionName(id));
}

inline std::string headerLines(const SIVO_IMG_HEADER& h) {
  return format("\r\tCrc32  :\t0x%x\n", h.Crc32) +
         format("\r\tVersion:\t%d.%d.%d\n", h.VerNum >> 24, (h.VerNum >> 16) & 0xff, h.VerNum & 0xffff) +
         format("\r\tVerDate:\t%d/%d/%d\n", h.VerDate >> 16, (h.VerDate >> 8) & 0xff, h.VerDate & 0xff) +
         format("\r\tImgLen :\t%d\n", h.ImgLen) + format("\r\tMemAddr:\t0x%x\n", h.MemAddr) +
         format("\r\tFlag   :\t0x%x\n", h.Flag & 0xf) + format("\r\tMagic  :\t0x%x\n", h.Magic);
}

inline std::string programLine(int id) { return format("\r\nProgram %s to NAND flash ...", partitionName(id)); }

inline const std::string kCrcOk = "\r\nverifying image crc ... Done\n";

// The check's line for a file whose payload no longer matches its header.
inline std::string crcMismatch(const std::vector<uint8_t>& file) {
  const SIVO_IMG_HEADER h = headerOf(file);
  return "\r\nverifying image crc ..." +
         format("0x%08x != 0x%08x failed!", fwimg::crc32(file.data() + 256, h.ImgLen), h.Crc32);
}

// The writer's progress on good blocks: after every full block while bytes
// remain, then 100 where the last byte lands.
inline std::string progressLines(uint32_t size) {
  std::string s;
  const uint32_t per_block = G::kMain * G::kPagesPerBlock;
  for (uint32_t done = per_block; done < size; done += per_block)
    s += format("\rprogress: %u", done / (size / 100));
  return s + "\rprogress: 100";
}

inline const std::string kSanitizing = "\r\nPTB on flash is outdated, sanitizing ...";
inline const std::string kHibernationErase = "\r\nerase Linux Hibernation Image ...Done";
inline const std::string kProgramOk = "\r\nprogram ok\n\n";
inline const std::string kFailed = "\r\nfailed\n";
inline const std::string kScanBlank = "\r\nScanning device to create bad blocks table.\r\nNo bad block found.";
inline const std::string kReportHeading = "\r\n------ Report ------\r\n";
inline const std::string kSuccess = "\r\n\t- Program Terminated: SUCCESS -\r\n";
inline const std::string kFail = "\r\n\t- Program Terminated: FAIL -\r\n";
inline const std::string kClosing = "\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n";

inline std::string reportLine(int id, bool ok) {
  return format("\r%-26s:\t%s", partitionName(id), ok ? "success\n" : "FAILED!\n");
}

// One carried image as the run should treat it.
struct ExpectedImage {
  int id;
  std::vector<uint8_t> file;  // header and payload
  // Empty: admitted and written on good blocks. Otherwise everything printed
  // between the announcement and "failed".
  std::string rejection;
  // For a kernel: what the device-tree step prints, and the tree's size
  // when it is written (its progress precedes the kernel's).
  std::string dtb_lines;
  std::optional<uint32_t> dtb_written;
  // The absolute result code the record and the report show.
  int code = 0;
  // Admitted, but no usable block took it: neither the image nor its table
  // entry is on the flash.
  bool lost = false;
  bool written() const { return rejection.empty() && !lost; }
};

// Lines of one image; fresh_table says the table on flash is not valid yet
// and is rebuilt by the first image written.
inline std::string imageTranscript(const ExpectedImage& img, bool* fresh_table) {
  const SIVO_IMG_HEADER h = headerOf(img.file);
  std::string s = announceLine(img.id) + headerLines(h) + programLine(img.id);
  if (!img.rejection.empty()) return s + img.rejection + kFailed;
  s += kCrcOk + img.dtb_lines;
  if (img.dtb_written) s += progressLines(*img.dtb_written);
  s += progressLines(h.ImgLen);
  if (*fresh_table) {
    s += kSanitizing;
    *fresh_table = false;
  }
  if (img.id == 4 || img.id == 7) s += kHibernationErase;
  return s + (img.code == 0 ? kProgramOk : kFailed);
}

// Everything after the banner for a run on good blocks.
inline std::string runTranscript(const std::vector<ExpectedImage>& images, bool blank_chip) {
  std::string s = blank_chip ? kScanBlank : "";
  bool fresh_table = blank_chip;
  for (const ExpectedImage& img : images) s += imageTranscript(img, &fresh_table);
  s += kReportHeading;
  bool all_ok = true;
  for (const ExpectedImage& img : images) {
    s += reportLine(img.id, img.code == 0);
    all_ok = all_ok && img.code == 0;
  }
  return s + (all_ok ? kSuccess : kFail) + kClosing;
}

}  // namespace progtest
