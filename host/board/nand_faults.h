// NAND faults given as text, the way boardsim takes them on its command
// line, and their arming on the chip before a run:
//   --factory-bad B[,B...]   blocks carrying factory bad-block markers
//   --fail-program B:P       program of page P of block B fails
//   --fail-erase B           erase of block B fails
//   --alter-program B:P:O    program of page P of block B stores main byte O with
//                            one bit inverted and parity to match: it reads back
//                            clean, as other data
//   --flip B:P:S:N           N bit flips in sector S of page P of block B on every read
//   --dma-error B:P          every transfer that moves page P of block B ends in a DMA error
//   --write-protect          the write-protect line held: programs and erases are refused
// Numbers are decimal or 0x-prefixed hexadecimal. Every fault lasts the
// whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board {

class Board;
class NandChip;

class NandFaultList {
 public:
  struct PageFault {
    uint32_t block, page;
  };
  struct Flip {
    uint32_t block, page, sector, nbits;
  };
  struct Alter {
    uint32_t block, page, offset;
  };

  // True for the option names above.
  static bool isOption(const std::string& option);
  // False for the options that take no value.
  static bool takesValue(const std::string& option);
  // Parses one option's value and adds its faults. A missing or malformed
  // value fails with a message that names the option.
  bool add(const std::string& option, const char* value, std::string* err);
  // Arms the chip's faults (factory markers are written into the cells).
  void apply(NandChip& chip) const;
  // Arms every fault on the board's flash path.
  void apply(Board& board) const;

  const std::vector<uint32_t>& factoryBad() const { return factory_bad_; }
  const std::vector<PageFault>& failProgram() const { return fail_program_; }
  const std::vector<uint32_t>& failErase() const { return fail_erase_; }
  const std::vector<Alter>& alterProgram() const { return alter_program_; }
  const std::vector<Flip>& flips() const { return flips_; }
  const std::vector<PageFault>& dmaErrors() const { return dma_errors_; }
  bool writeProtect() const { return write_protect_; }

 private:
  std::vector<uint32_t> factory_bad_;
  std::vector<PageFault> fail_program_;
  std::vector<uint32_t> fail_erase_;
  std::vector<Alter> alter_program_;
  std::vector<Flip> flips_;
  std::vector<PageFault> dma_errors_;
  bool write_protect_ = false;
};

}  // namespace board
