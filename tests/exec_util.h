// Runs a host program from a test and collects its standard output and exit
// status (128 + signal when it was killed, so a crash never passes as an exit).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace fwtest {

struct Exec {
  int status;
  std::string out;
};

inline Exec runCommand(const std::string& cmd) {
  Exec e{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return e;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) e.out.append(buf, n);
  const int raw = pclose(p);
  e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return e;
}

}  // namespace fwtest
