/* A bit-range field's accessors take one 32-bit operand: the first bit, the
   number of bits and the width of the word in bytes. The generated assembly
   packs it with VANDREL_BITS; the accessors unpack it. */
#pragma once

#define VANDREL_BITS(first, count, width) ((first) | ((count) << 8) | ((width) << 16))

#ifdef __cplusplus
#include <cstdint>

namespace vandrel {

struct BitRange {
  uint32_t first, count, width;
  constexpr explicit BitRange(uint32_t packed)
      : first(packed & 0xFF), count((packed >> 8) & 0xFF), width(packed >> 16) {}
};
static_assert(BitRange(VANDREL_BITS(5, 3, 2)).first == 5 && BitRange(VANDREL_BITS(5, 3, 2)).count == 3 &&
              BitRange(VANDREL_BITS(5, 3, 2)).width == 2);

}  // namespace vandrel
#endif
