// Single-element search against memchr/memrchr (8-bit), std::find and the
// string views' find/rfind (both widths).
//
// Cases: "worst", the only occurrence at the far end of the scan (the last
// element forwards, the first backwards); "typical", English text with the
// only occurrence in the middle. Bytes count what the scan passes over.
#include <algorithm>
#include <cstring>
#include <string.h>
#include <string_view>

#include "harness.h"

namespace nuqbench {
namespace {

// Registers benchmarks that time a search for one element, forwards and backwards, in 8-bit and
// 16-bit text. For each run a contender first makes its callable, then plants a single match in
// fresh text, and then times the callable while checking the position it returns. Library exports
// and their peers are adapted to one signature that returns an index, so the same timing and
// checking code serves them all. Peers share the export name of the function they are compared
// with.
constexpr const char* kFamily = "find_char";

// End is relative to the scan, not to the string: plant turns it into index n - 1 forwards and 0
// backwards.
enum class Where { End, Middle };

template <class U>
struct Planted {
  Buffer<U> text;
  // Counted in elements, whereas covered is in bytes.
  int32_t pos;
  int64_t covered;  // bytes from where the scan starts to the match
};

template <class U>
Planted<U> plant(int64_t bytes, bool forward, Where where) {
  // There must be at least one element: with n = 0, n - 1 would wrap and the write below would
  // fall outside the buffer.
  const std::size_t n = elems<U>(bytes);
  Planted<U> in{Buffer<U>(englishText<U>(n)), 0, 0};
  std::size_t pos = where == Where::Middle ? n / 2 : forward ? n - 1 : 0;
  // The match is unique only as long as the English text itself holds no kAbsent.
  in.text[pos] = static_cast<U>(kAbsent);
  in.pos = static_cast<int32_t>(pos);
  // The matching element counts as scanned. With n = 1000 and 16-bit elements, a middle match at
  // 500 gives 501 * 2 = 1002 bytes forwards and 500 * 2 = 1000 backwards.
  in.covered = static_cast<int64_t>((forward ? pos + 1 : n - pos) * sizeof(U));
  return in;
}

// make(state) gives a callable int32_t(const U*, int32_t n, U value).
template <class U, class Make>
void contender(const char* exportName, bool forward, const char* name, Make make) {
  const std::pair<const char*, Where> cases[] = {{"worst", Where::End}, {"typical", Where::Middle}};
  for (auto [caseName, where] : cases) {
    // Captures by value, so the lambda holds no reference to cases, which is local to this
    // function.
    add(kFamily, exportName, caseName, name, [=](benchmark::State& state, int64_t bytes) {
      auto find = make(state);
      // make may have put the state in error, so this comes before any text is built or find is
      // called.
      if (state.error_occurred()) return;
      Planted<U> in = plant<U>(bytes, forward, where);
      const U value = static_cast<U>(kAbsent);
      // Passing in.covered rather than bytes keeps the typical case from being credited with the
      // half it never reads.
      measure(state, in.covered, [&] { return find(in.text.data(), in.text.len(), value); },
              equals(in.pos));
    });
  }
}

// The export as a callable: its position, or INT32_MIN on a failed status.
template <class U, class Resolve>
auto library(Resolve resolveExport) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* s, int32_t n, U v) {
      // No search result is -2, so an export that reports success without storing a position fails
      // the check.
      int32_t pos = -2;
      return f(s, n, v, &pos) == nuqStatusOk ? pos : INT32_MIN;
    };
  };
}

template <class U>
int32_t fromView(std::size_t r) {
  // Gives the views the same not-found value, -1, as the other peers.
  return r == std::basic_string_view<U>::npos ? -1 : static_cast<int32_t>(r);
}

NUQ_BENCH_FAMILY(find_char) {
  // 8-bit forwards.
  contender<uint8_t>("FindC_8u", true, "nuqch",
                     library<uint8_t>([] { return NUQ_EXPORT(nuqsFindC_8u); }));
  contender<uint8_t>("FindC_8u", true, "memchr", always([](const uint8_t* s, int32_t n, uint8_t v) {
                       const void* p = std::memchr(s, v, static_cast<std::size_t>(n));
                       return p ? static_cast<int32_t>(static_cast<const uint8_t*>(p) - s) : -1;
                     }));
  contender<uint8_t>("FindC_8u", true, "std_find", always([](const uint8_t* s, int32_t n, uint8_t v) {
                       return indexOf(s, n, std::find(s, s + n, v));
                     }));
  contender<uint8_t>("FindC_8u", true, "string_view_find",
                     always([](const uint8_t* s, int32_t n, uint8_t v) {
                       // The text and the value are both converted to char, so values above 0x7F
                       // still compare equal.
                       return fromView<char>(std::string_view(chars(s), n).find(char(v)));
                     }));

  // 8-bit backwards.
  contender<uint8_t>("FindRevC_8u", false, "nuqch",
                     library<uint8_t>([] { return NUQ_EXPORT(nuqsFindRevC_8u); }));
  contender<uint8_t>("FindRevC_8u", false, "memrchr",
                     always([](const uint8_t* s, int32_t n, uint8_t v) {
                       // memrchr is a GNU extension rather than standard C++, hence no std:: here.
                       const void* p = memrchr(s, v, static_cast<std::size_t>(n));
                       return p ? static_cast<int32_t>(static_cast<const uint8_t*>(p) - s) : -1;
                     }));
  contender<uint8_t>("FindRevC_8u", false, "std_find_reverse",
                     always([](const uint8_t* s, int32_t n, uint8_t v) {
                       auto r = std::find(std::make_reverse_iterator(s + n),
                                          std::make_reverse_iterator(s), v);
                       // base() points one past the element found: a match at index 4 gives 5 - 1
                       // = 4. With no match base() is s, which gives -1.
                       return static_cast<int32_t>(r.base() - s) - 1;
                     }));
  contender<uint8_t>("FindRevC_8u", false, "string_view_rfind",
                     always([](const uint8_t* s, int32_t n, uint8_t v) {
                       return fromView<char>(std::string_view(chars(s), n).rfind(char(v)));
                     }));

  // 16-bit forwards: wmemchr is 32-bit on Linux, so the peers are the C++ ones.
  contender<uint16_t>("FindC_16u", true, "nuqch",
                      library<uint16_t>([] { return NUQ_EXPORT(nuqsFindC_16u); }));
  contender<uint16_t>("FindC_16u", true, "std_find",
                      always([](const uint16_t* s, int32_t n, uint16_t v) {
                        return indexOf(s, n, std::find(s, s + n, v));
                      }));
  contender<uint16_t>("FindC_16u", true, "u16string_view_find",
                      always([](const uint16_t* s, int32_t n, uint16_t v) {
                        return fromView<char16_t>(std::u16string_view(chars(s), n).find(char16_t(v)));
                      }));

  // 16-bit backwards.
  contender<uint16_t>("FindRevC_16u", false, "nuqch",
                      library<uint16_t>([] { return NUQ_EXPORT(nuqsFindRevC_16u); }));
  contender<uint16_t>("FindRevC_16u", false, "std_find_reverse",
                      always([](const uint16_t* s, int32_t n, uint16_t v) {
                        auto r = std::find(std::make_reverse_iterator(s + n),
                                           std::make_reverse_iterator(s), v);
                        // As in the 8-bit version, the subtraction counts elements, not bytes, so
                        // no scaling by the element size is needed.
                        return static_cast<int32_t>(r.base() - s) - 1;
                      }));
  contender<uint16_t>("FindRevC_16u", false, "u16string_view_rfind",
                      always([](const uint16_t* s, int32_t n, uint16_t v) {
                        return fromView<char16_t>(
                            std::u16string_view(chars(s), n).rfind(char16_t(v)));
                      }));
}

}  // namespace
}  // namespace nuqbench
