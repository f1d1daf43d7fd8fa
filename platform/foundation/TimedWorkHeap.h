// TimedWorkHeap: the delayed work of a scheduler, earliest first; items due at the same
// instant come out in the order they went in. It only keeps the order: the scheduler owning
// it decides when to look, runs what it takes out and guards it with its own lock.
//
//   TimedWorkHeap heap;
//   bool earliest = heap.push(item, clock.now(), delay);  // rearm the timer when true
//   while (auto e = heap.popDue(clock.now())) e->item->perform();
//
// Not thread-safe: callers serialise access (SerialQueue, VirtualScheduler and QtMainQueue
// hold their mutex around every call). Never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Scheduler.h"

namespace cw {

class TimedWorkHeap {
 public:
  struct Entry {
    MonoTime due;
    std::uint64_t seq = 0;
    std::shared_ptr<WorkItem> item;
  };

  // Adds `item`, due at now + delay (a zero or negative delay: now; saturates at the clock's
  // end). True when it is now the earliest entry.
  bool push(std::shared_ptr<WorkItem> item, MonoTime now, Duration delay);
  // Takes out the earliest entry if it is due at or before `limit`.
  [[nodiscard]] std::optional<Entry> popDue(MonoTime limit);

  // When the earliest entry is due; none when empty.
  [[nodiscard]] std::optional<MonoTime> nextDue() const;
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;  // a min-heap on (due, seq)
  std::uint64_t nextSeq_ = 0;
};

}  // namespace cw
