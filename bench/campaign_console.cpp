// The console: what the utility printed, cut into the sections of its
// images, and the lines that say why something failed.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "campaign_internal.h"

namespace campaign::internal {

std::vector<Section> sections(const std::string& console) {
  static const std::string kFound = " code found in firmware!\n";
  const size_t report = console.find("------ Report ------");
  std::vector<Section> out;
  size_t at = 0;
  while ((at = console.find(kFound, at)) != std::string::npos && at < report) {
    // The line opens with "\r " ("\r\n " for the bootstrap).
    const size_t line = console.find_last_of("\r\n", at) + 1;
    Section s;
    s.name = console.substr(line + 1, at - line - 1);
    const size_t next = std::min(console.find(kFound, at + kFound.size()), report);
    s.text = console.substr(at, next == std::string::npos ? std::string::npos : next - at);
    out.push_back(s);
    at += kFound.size();
  }
  return out;
}

const std::vector<const char*>& reasonsFor(uint32_t code) {
  static const std::map<uint32_t, std::vector<const char*>> kReasons = {
      {1, {"wrong magic!", "program failed. <block", "read failed. <block", "check failed. <block",
           "erase failed. <block", "bad block found. <block", "mark bad block failed. <block"}},
      {2, {"length is bigger", "Please reserve 1 block", "invalid image length!"}},
      {3, {" failed!", "Set ptb failed"}},
      {4, {"invalid version!", "set meta failed"}},
      {5, {"invalid date!"}},
  };
  static const std::vector<const char*> kNone;
  const auto it = kReasons.find(code);
  return it == kReasons.end() ? kNone : it->second;
}

bool hibernationDone(const std::string& section) {
  const size_t erase = section.find(kHibernationErase);
  return erase != std::string::npos && section.find("Done", erase) != std::string::npos;
}

// Lines by which the bad block table says that a copy could not be written.
bool tableWriteFailed(const std::string& console) {
  for (const char* line : {"No space left to write bad block table.", "Erase failed. <block",
                           "Program failed. <block", "Read failed. <block", "Check failed. <block",
                           "Check spare failed. <block", "Update BBT failed!"})
    if (contains(console, line)) return true;
  return false;
}

}  // namespace campaign::internal
