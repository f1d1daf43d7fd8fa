// Frames written past the caches: rows of kStreamedRowWidth pixels and more (frames of 1280x720
// and up, larger than a core's own cache) are stored with non-temporal stores, so the frame is
// not read in before it is written and does not push out the rows being worked on. Those stores
// are ordered only by finishStreamedStores(), which a thread calls after its last such row,
// before another thread reads the frame.
#pragma once

namespace cw::detail {

inline constexpr int kStreamedRowWidth = 1280;

void finishStreamedStores();

}  // namespace cw::detail
