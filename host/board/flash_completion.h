// When an operation of the flash path is done, as software sees it.
//
// The flash I/O, the NAND controller and the flash DMA work as one engine: a
// NAND command or a page transfer starts on one register write, and the model
// works it out at once, but software learns of its end only by polling a done
// flag. The first K reads of a done flag after the start read "not done"; the
// next one posts every completion word of the operation together and reads
// done. So a driver that reads a result without waiting gets what a real
// controller would give it early: the old word, and the model names the slip.
//
// Done flags: NAND Interrupt bit 0 for every operation; for a page transfer
// also the flash I/O DmaStatus, the flash DMA IrqStatus and its channel
// statuses. Reading a result word (NAND Status and ID, EccRpt, and for a
// command the DMA status words) or clearing a status word while the operation
// is pending is a violation; so is starting the next operation before this
// one was seen done.
//
// K is set per board (setPolls); with K = 0 an operation completes on its
// start, as a test that inspects registers without polling needs.
#pragma once

#include <functional>

namespace board {

class Board;

class FlashCompletion {
 public:
  enum class Op { kNone, kCommand, kTransfer };
  static constexpr unsigned kDefaultPolls = 2;

  // Where violations go.
  void attach(Board* board) { board_ = board; }
  void setPolls(unsigned k) { polls_ = k; }
  unsigned polls() const { return polls_; }

  // An operation started; post writes its completion words when software
  // first reads one of its done flags as set, or at once if asked.
  void start(Op op, std::function<void()> post, bool at_once = false);
  // A read of a done flag: transfer_flag for the flags only a page transfer
  // raises. Counts towards the pending operation's completion.
  void poll(bool transfer_flag);
  // The pending operation, kNone once it was seen done.
  Op pending() const { return op_; }
  // Posts a pending operation at once (the next one starts regardless).
  void flush();
  // Soft reset: the pending operation is lost with the registers it would set.
  void drop();

  // Software read a result word, or wrote a status word, of the pending
  // operation: a violation while it is pending.
  void resultRead(const char* word);
  void statusCleared(const char* word);

 private:
  const char* pendingName() const;

  Board* board_ = nullptr;
  unsigned polls_ = kDefaultPolls;
  unsigned left_ = 0;
  Op op_ = Op::kNone;
  std::function<void()> post_;
};

}  // namespace board
