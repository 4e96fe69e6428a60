/*
 * Keeps at most one pending operation as a callback and a countdown, and delivers its completion
 * words in one go. start() arms both, poll() spends the countdown on done-flag reads, and flush()
 * ends the operation. The violation checks report only while one is pending and a board is
 * attached.
 */
#include "flash_completion.h"

#include <string>
#include <utility>

#include "board.h"

namespace board {

void FlashCompletion::start(Op op, std::function<void()> post, bool at_once) {
  op_ = op;
  post_ = std::move(post);
  left_ = at_once ? 0 : polls_;
  if (left_ == 0) flush();
}

void FlashCompletion::poll(bool transfer_flag) {
  if (op_ == Op::kNone || (transfer_flag && op_ != Op::kTransfer)) return;
  if (left_ > 0) {
    --left_;
    return;
  }
  flush();
}

void FlashCompletion::flush() {
  if (op_ == Op::kNone) return;
  // The state is cleared before the callback runs, so a start() made inside it is not wiped
  // afterwards.
  op_ = Op::kNone;
  auto post = std::move(post_);
  post_ = nullptr;
  if (post) post();
}

void FlashCompletion::drop() {
  op_ = Op::kNone;
  post_ = nullptr;
  left_ = 0;
}

const char* FlashCompletion::pendingName() const {
  return op_ == Op::kTransfer ? "page transfer" : "NAND command";
}

void FlashCompletion::resultRead(const char* word) {
  if (op_ == Op::kNone || !board_) return;
  board_->violation(std::string(word) + " read before the done flag of the " + pendingName() +
                    " was seen");
}

void FlashCompletion::statusCleared(const char* word) {
  if (op_ == Op::kNone || !board_) return;
  board_->violation(std::string(word) + " written while the " + pendingName() +
                    " was still pending");
}

}  // namespace board
