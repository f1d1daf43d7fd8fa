/*
 * On x86, a store fence orders earlier non-temporal stores; elsewhere it does nothing.
 */
#include "platform/media/detail/StreamedStores.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace cw::detail {

void finishStreamedStores() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_sfence();
#endif
}

}  // namespace cw::detail
