// Split kernel of the m1 variant: each piece's end is found by the
// single-element search kernel of this variant (findCharForward) from just
// behind the previous delimiter.
#include "edit/split.h"
#include "search/find_char.h"

namespace nuq::NUQ_VARIANT {

template <class U>
class PieceFinder {
 public:
  PieceFinder(const U* src, int32_t len, U delimiter) : src_(src), len_(len), delimiter_(delimiter) {}

  int32_t next() {
    const int32_t pos = findCharForward(src_ + from_, len_ - from_, delimiter_);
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
