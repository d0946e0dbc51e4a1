// Seeds for a long fuzz campaign: inputs of several KiB to 64 KiB that the
// fuzz target decodes into calls of every export with long strings of
// varied content.
//
// The fuzz target reads its input as a stream of choices, and a used-up
// input gives zeros: a short input that picks a long length gets a string
// whose content repeats one value. These seeds are written by running the
// call builder on random choices and recording the bytes from which the
// target's decoder makes exactly those choices again, up to a size limit,
// with the choice of length drawn towards the long ones (around the copy
// thresholds and about 100 KB). Each seed is replayed through the decoder
// here and must give the very call it was recorded from.
//
//   fuzz_seeds <directory> [seeds per export]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/calls.h"

namespace {

// Makes random choices and records the input bytes that BytesChooser turns
// into the same choices, until `limit` bytes are recorded; from there on
// every choice is 0, as for the fuzz target's used-up input.
class RecordingChooser final : public nuqproof::Chooser {
 public:
  RecordingChooser(uint64_t seed, std::size_t limit, uint32_t longPercent)
      : random_(seed), limit_(limit), longPercent_(longPercent) {}

  uint32_t bits() override { return take(4, static_cast<uint32_t>(random_.next() >> 32)); }

  uint32_t below(uint32_t n) override {
    if (n <= 1) return 0;  // the decoder reads nothing for it either
    const int bytes = n <= 0x100 ? 1 : n <= 0x10000 ? 2 : 4;
    uint32_t v = static_cast<uint32_t>(random_.next() >> 32);
    if (bytes < 4) v &= (1u << (8 * bytes)) - 1;
    // The length choice (its only draw below 1000): the long lengths, from
    // 950 up, in longPercent of the cases.
    if (n == 1000 && random_.next() % 100 < longPercent_) v = 950 + static_cast<uint32_t>(random_.next() % 50);
    return take(bytes, v) % n;
  }

  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  // Records v as `count` bytes, most significant first, the order in which
  // the decoder reads them; once the limit is reached, the decoder's zeros.
  uint32_t take(int count, uint32_t v) {
    if (out_.size() + static_cast<std::size_t>(count) > limit_) {
      out_.resize(limit_, 0);
      return 0;
    }
    for (int k = count - 1; k >= 0; --k) out_.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return v;
  }

  nuqproof::RandomChooser random_;
  std::size_t limit_;
  uint32_t longPercent_;
  std::vector<uint8_t> out_;
};

bool sameCall(const nuqproof::Call& a, const nuqproof::Call& b) {
  return a.arena == b.arena && a.describe() == b.describe() && a.ptrArrays == b.ptrArrays;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <directory> [seeds per export]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int perExport = argc == 3 ? std::atoi(argv[2]) : 8;
  // The size limits the seeds take in turn: from a few KiB, where long
  // strings get a varied start, to 64 KiB, which covers 8-bit strings of
  // about 30 KiB completely (the decoder spends a byte on each byte of a
  // region's initial fill and one on each element of its content).
  const std::size_t limits[] = {3 << 10, 8 << 10, 24 << 10, 64 << 10};
  const auto& entries = nuqproof::entries();
  std::size_t total = 0, written = 0;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    for (int k = 0; k < perExport; ++k) {
      const std::size_t limit = limits[static_cast<std::size_t>(k) % (sizeof limits / sizeof limits[0])];
      RecordingChooser rec(nuqproof::mix(0x5EED5ull + index, static_cast<uint64_t>(k)), limit, k % 4 == 0 ? 0 : 70);
      const nuqproof::Call made = nuqproof::build(rec, entries[index]);
      std::vector<uint8_t> seed{static_cast<uint8_t>(index)};
      seed.insert(seed.end(), rec.bytes().begin(), rec.bytes().end());
      // The target's own decoding of the seed must give the same call.
      nuqproof::BytesChooser replay(seed.data() + 1, seed.size() - 1);
      if (!sameCall(made, nuqproof::build(replay, entries[seed[0] % entries.size()]))) {
        std::fprintf(stderr, "seed %zu of %s decodes to another call\n", static_cast<std::size_t>(k),
                     entries[index].name);
        return 1;
      }
      const std::string path = dir + "/seed-" + entries[index].name + "-" + std::to_string(k);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      total += seed.size();
      ++written;
    }
  }
  std::printf("%zu seeds, %zu KiB, in %s\n", written, total >> 10, dir.c_str());
  return 0;
}
