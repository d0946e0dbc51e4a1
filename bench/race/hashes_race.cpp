// String hashes against the loop a caller writes for each: shift-and-xor,
// multiply-by-31 and multiply-by-33 (which stops at a zero element; the text
// has none), on the same text.
#include "hash/hash_oracles.h"
#include "race.h"

namespace {

// exportOf is a callable because RACE_EXPORT takes the export's name as written in the source,
// which a function argument can't carry. It runs once per module, outside the timed lambda.
template <class U, class Make>
void addCase(race::Setup& s, const U* p, std::string name, Make exportOf, uint32_t (*loop)(const U*, int32_t)) {
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  race::Case& c = s.ours("hashes/" + name, n * int64_t(sizeof(U)), [=](const race::Module& m) {
    auto f = exportOf(m);
    return [=] {
      uint32_t h = 0;
      f(p, len, &h);
      // The hash itself is the answer, so the check before timing compares the module's full
      // 32-bit value with that of the loop.
      return h;
    };
  });
  race::peer(c, "loop", [=] { return loop(p, len); });
}

// The same seed gives the same characters in both widths, so each 16-bit element is the 8-bit one
// zero-extended.
template <class U>
const U* text(race::Setup& s) {
  U* p = s.arena.get<U>(s.elements);
  race::fillText(p, s.elements, 5);
  return p;
}

}  // namespace

// The two texts are built once per size and offset and shared by the three cases of their width,
// so a contender must not write to them.
RACE_FAMILY(hashes) {
  const uint8_t* p8 = text<uint8_t>(s);
  const uint16_t* p16 = text<uint16_t>(s);
  addCase<uint8_t>(s, p8, "Hash_8u32u", [](const race::Module& m) { return RACE_EXPORT(m, nuqsHash_8u32u); },
                   nuqtest::oracle::hashShiftXor<uint8_t>);
  addCase<uint16_t>(s, p16, "Hash_16u32u", [](const race::Module& m) { return RACE_EXPORT(m, nuqsHash_16u32u); },
                    nuqtest::oracle::hashShiftXor<uint16_t>);
  addCase<uint8_t>(s, p8, "HashSJ2_8u32u", [](const race::Module& m) { return RACE_EXPORT(m, nuqsHashSJ2_8u32u); },
                   nuqtest::oracle::hashTimes31<uint8_t>);
  addCase<uint16_t>(s, p16, "HashSJ2_16u32u",
                    [](const race::Module& m) { return RACE_EXPORT(m, nuqsHashSJ2_16u32u); }, nuqtest::oracle::hashTimes31<uint16_t>);
  addCase<uint8_t>(s, p8, "HashMSCS_8u32u", [](const race::Module& m) { return RACE_EXPORT(m, nuqsHashMSCS_8u32u); },
                   nuqtest::oracle::hashTimes33Xor<uint8_t>);
  addCase<uint16_t>(s, p16, "HashMSCS_16u32u",
                    [](const race::Module& m) { return RACE_EXPORT(m, nuqsHashMSCS_16u32u); }, nuqtest::oracle::hashTimes33Xor<uint16_t>);
}
