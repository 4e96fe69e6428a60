// mkfwimg: writes a carried firmware image (header + payload), or checks one.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fwimg.h"

namespace {

// Caps both payload sources at 268435456 bytes, which also keeps the length within the header's
// 32-bit ImgLen.
constexpr size_t kMaxPayload = 256u << 20;

void usage(FILE* out) {
  std::fprintf(out,
      "usage: mkfwimg (--payload FILE | --random N [--seed S]) [--version X.Y.Z]\n"
      "               [--date YYYY/MM/DD] [--mem-addr ADDR] [--flag FLAG] -o OUTPUT\n"
      "       mkfwimg --verify FILE\n"
      "Writes the 256-byte image header (CRC-32 and magic computed) followed by the payload.\n"
      "--verify reports what is wrong with an image file and exits with status 1 if anything is.\n");
}

// Every error is one line on standard error and a non-zero status.
int fail(const std::string& message) {
  std::fprintf(stderr, "mkfwimg: %s (see --help)\n", message.c_str());
  // Status 2 keeps usage and file errors apart from the 1 that verifyFile returns for a bad image.
  return 2;
}

bool readFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Takes the whole file into memory; an empty file gives an empty vector and still counts as
  // read.
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int verifyFile(const std::string& path) {
  std::vector<uint8_t> file;
  if (!readFile(path, &file)) return fail("cannot read " + path);
  const auto problems = fwimg::verify(file);
  for (const auto& p : problems) std::printf("%s: %s\n", path.c_str(), p.c_str());
  if (problems.empty()) std::printf("%s: ok\n", path.c_str());
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string payload_file, output, verify;
  uint64_t random_size = 0, seed = 1;
  bool have_random = false;
  fwimg::HeaderFields fields;
  // Defaults go in before the options are read, so --version and --date simply overwrite them;
  // both are non-zero, since verify reports a zero version or date.
  fwimg::parseVersion("1.0.0", &fields.version);
  fwimg::parseDate("2026/12/17", &fields.date);

  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "-h" || opt == "--help") { usage(stdout); return 0; }
    // Help is handled above because every other option takes a value; the next argument is
    // consumed whatever it looks like, even with a leading dash.
    if (i + 1 >= argc) { return fail("option " + opt + " needs a value"); }
    const std::string value = argv[++i];
    bool ok = true;
    if (opt == "--payload") payload_file = value;
    else if (opt == "--random") { ok = fwimg::parseU64(value, &random_size) && random_size <= kMaxPayload; have_random = true; }
    else if (opt == "--seed") ok = fwimg::parseU64(value, &seed);
    else if (opt == "--version") ok = fwimg::parseVersion(value, &fields.version);
    else if (opt == "--date") ok = fwimg::parseDate(value, &fields.date);
    else if (opt == "--mem-addr") ok = fwimg::parseU32(value, &fields.mem_addr);
    else if (opt == "--flag") ok = fwimg::parseU32(value, &fields.flag);
    else if (opt == "-o" || opt == "--output") output = value;
    else if (opt == "--verify") verify = value;
    else { return fail("unknown option " + opt); }
    if (!ok) return fail("bad value '" + value + "' for " + opt);
  }

  // Checking wins over building: with --verify, the output and payload options are parsed but not
  // used.
  if (!verify.empty()) return verifyFile(verify);
  if (output.empty()) return fail("no output file (-o)");
  // Equal sides mean both sources or neither: with both given it is false == false, with none true
  // == true. The flag is needed because --random 0 is a valid request for an empty payload.
  if (payload_file.empty() == !have_random) return fail("give exactly one of --payload and --random");

  std::vector<uint8_t> payload;
  if (have_random) {
    payload = fwimg::randomPayload(random_size, seed);
  } else if (!readFile(payload_file, &payload)) {
    return fail("cannot read " + payload_file);
  } else if (payload.size() > kMaxPayload) {
    return fail(payload_file + " is larger than 256 MiB");
  }

  const std::vector<uint8_t> image = fwimg::build(payload, fields);
  // Opened only after the payload is read and the image built: trunc empties an existing file, so
  // an earlier failure leaves it as it was.
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size())))
    return fail("cannot write " + output);
  return 0;
}
