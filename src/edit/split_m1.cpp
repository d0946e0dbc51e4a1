// Split kernel of the m1 variant: each piece's end is found by the
// single-element search from just behind the previous delimiter, through
// the export nuqsFindC_8u for 8-bit strings (its status ignored) and
// through findChar_16u for 16-bit ones.
#include "edit/split.h"
#include "search/find_char.h"

namespace nuq::NUQ_VARIANT {

template <class U>
class PieceFinder {
 public:
  PieceFinder(const U* src, int32_t len, U delimiter) : src_(src), len_(len), delimiter_(delimiter) {}

  int32_t next() {
    int32_t pos;
    if constexpr (sizeof(U) == 1)
      (void)nuqsFindC_8u(src_ + from_, len_ - from_, delimiter_, &pos);
    else
      (void)findChar_16u(src_ + from_, len_ - from_, delimiter_, &pos);
    const int32_t end = pos < 0 ? len_ : from_ + pos;
    from_ = end + 1;
    return end;
  }

 private:
  const U* src_;
  int32_t len_;
  U delimiter_;
  int32_t from_ = 0;  // where the next search starts
};

}  // namespace nuq::NUQ_VARIANT
