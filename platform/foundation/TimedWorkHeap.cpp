/*
 * Keeps entries in a vector arranged by the std heap functions, with later as the ordering, so
 * that front() is the earliest (due, seq). seq comes from a counter that grows with every push, so
 * it breaks ties among equal due times.
 */
#include "platform/foundation/TimedWorkHeap.h"

#include <algorithm>

namespace cw {
namespace {
// std's heap functions keep the largest first: "later" as the ordering keeps the earliest.
bool later(const TimedWorkHeap::Entry& a, const TimedWorkHeap::Entry& b) {
  // Example: two entries due at 5 s with seq 3 and 4: 4 counts as later, so 3 comes out first.
  return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}
}  // namespace

bool TimedWorkHeap::push(std::shared_ptr<WorkItem> item, MonoTime now, Duration delay) {
  MonoTime due = now;
  // Compares the room left before adding, so the sum is never formed when it would overflow.
  if (delay > Duration::zero()) due = (MonoTime::max() - now < delay) ? MonoTime::max() : now + delay;
  const std::uint64_t seq = nextSeq_++;
  entries_.push_back(Entry{due, seq, std::move(item)});
  std::push_heap(entries_.begin(), entries_.end(), later);
  // An entry with an equal due time and a smaller seq stays in front, so this returns false in
  // that case.
  return entries_.front().seq == seq;
}

std::optional<TimedWorkHeap::Entry> TimedWorkHeap::popDue(MonoTime limit) {
  if (entries_.empty() || entries_.front().due > limit) return std::nullopt;
  std::pop_heap(entries_.begin(), entries_.end(), later);
  Entry e = std::move(entries_.back());
  entries_.pop_back();
  return e;
}

std::optional<MonoTime> TimedWorkHeap::nextDue() const {
  if (entries_.empty()) return std::nullopt;
  return entries_.front().due;
}

}  // namespace cw
