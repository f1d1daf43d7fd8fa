#include "platform/ui/QtMainQueue.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

namespace cw {
namespace {
// QTimer takes int milliseconds; round up so the timer never fires before the item is due.
int timerMilliseconds(Duration remaining) {
  if (remaining <= Duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, std::numeric_limits<int>::max()));
}
}  // namespace

QtMainQueue::QtMainQueue() : context_(std::make_unique<QObject>()) {
  timer_ = new QTimer(context_.get());
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, context_.get(), [this] { runDue(); });
}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> work) {
  QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

void QtMainQueue::schedule(std::shared_ptr<WorkItem> item, Duration delay) {
  if (delay <= Duration::zero()) {
    post([item = std::move(item)] { item->perform(); });
    return;
  }
  bool becameEarliest = false;
  {
    std::lock_guard lock(mutex_);
    becameEarliest = heap_.push(std::move(item), clock_.now(), delay);
  }
  if (!becameEarliest) return;
  if (QThread::currentThread() == context_->thread())
    rearm();
  else
    QMetaObject::invokeMethod(context_.get(), [this] { rearm(); }, Qt::QueuedConnection);
}

MonoTime QtMainQueue::now() const { return clock_.now(); }

void QtMainQueue::rearm() {
  std::optional<MonoTime> earliest;
  {
    std::lock_guard lock(mutex_);
    earliest = heap_.nextDue();
  }
  if (!earliest) {
    timer_->stop();
    return;
  }
  timer_->start(timerMilliseconds(*earliest - clock_.now()));
}

// One item per turn, the timer re-armed first: an item that runs a nested event loop (a modal
// alert) does not hold back the items due after it.
void QtMainQueue::runDue() {
  std::optional<TimedWorkHeap::Entry> entry;
  {
    std::lock_guard lock(mutex_);
    entry = heap_.popDue(clock_.now());
  }
  rearm();
  if (entry) entry->item->perform();
}

}  // namespace cw
