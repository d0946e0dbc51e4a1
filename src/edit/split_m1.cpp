// Split kernel of the m1 variant: each piece's end is found by the
// single-element search, through the export nuqsFindC_8u for 8-bit strings
// (its status ignored) and through findChar_16u for 16-bit ones.
#include "edit/split.h"
#include "search/find_char.h"

namespace nuq::NUQ_VARIANT {

template <class U>
int32_t pieceEnd(const U* src, int32_t len, int32_t at, U delimiter) {
  int32_t pos;
  if constexpr (sizeof(U) == 1)
    (void)nuqsFindC_8u(src + at, len - at, delimiter, &pos);
  else
    (void)findChar_16u(src + at, len - at, delimiter, &pos);
  return pos < 0 ? len : at + pos;
}

template int32_t pieceEnd<uint8_t>(const uint8_t*, int32_t, int32_t, uint8_t);
template int32_t pieceEnd<uint16_t>(const uint16_t*, int32_t, int32_t, uint16_t);

}  // namespace nuq::NUQ_VARIANT
