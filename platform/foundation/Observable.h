// Observables: publishers, subjects and published properties with these rules:
//  - every assignment of a Published publishes, equal values too;
//  - the order of one assignment is: the owner's will-change, delivery on the property's
//    stream, then the store (a subscriber reading the property during delivery sees the old
//    value); the owner's after-assignment step (preference write, clamps) follows the store;
//  - subscribing to a current-value subject or a Published delivers the current value first;
//  - a subscription lives as long as its Cancellable token; posted deliveries of a cancelled
//    subscription are dropped.
// Confined to one thread (the main thread), except receiveOn's upstream, which may deliver
// from any thread.
//
//   Published<double> speed{owner, 20.0};
//   Cancellable token = speed.publisher().dropFirst().sink([](double v) { ... });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Scheduler.h"

namespace cw {

// The value of a stream that carries no data (will-change, notifications without payload).
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

// A subscription's lifetime. Cancels on destruction; move-only.
class Cancellable {
 public:
  Cancellable() = default;
  explicit Cancellable(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Cancellable(Cancellable&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Cancellable& operator=(Cancellable&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Cancellable(const Cancellable&) = delete;
  Cancellable& operator=(const Cancellable&) = delete;
  ~Cancellable() { cancel(); }

  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  [[nodiscard]] bool isActive() const { return static_cast<bool>(cancel_); }
  // Moves the token into a bag whose owner keeps it.
  void store(std::vector<Cancellable>& bag) && { bag.push_back(std::move(*this)); }

  // One token for several: cancels them in reverse order.
  static Cancellable all(std::vector<Cancellable> tokens) {
    auto shared = std::make_shared<std::vector<Cancellable>>(std::move(tokens));
    return Cancellable([shared] {
      while (!shared->empty()) shared->pop_back();
    });
  }

 private:
  std::function<void()> cancel_;
};

using CancellableBag = std::vector<Cancellable>;

template <class T>
using Sink = std::function<void(const T&)>;

template <class T>
class Publisher;

namespace detail {
template <class T>
struct IsPublisher : std::false_type {};
template <class T>
struct IsPublisher<Publisher<T>> : std::true_type {};
}  // namespace detail

// A stream of values. Cold: each subscription runs the operator chain afresh.
template <class T>
class Publisher {
 public:
  using Output = T;
  using SubscribeFn = std::function<Cancellable(Sink<T>)>;

  explicit Publisher(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}

  [[nodiscard]] Cancellable sink(Sink<T> receive) const { return subscribe_(std::move(receive)); }

  template <class F>
  [[nodiscard]] auto map(F f) const {
    using U = std::decay_t<std::invoke_result_t<F, const T&>>;
    auto up = *this;
    return Publisher<U>([up, f](Sink<U> down) {
      return up.sink([f, down](const T& v) { down(f(v)); });
    });
  }

  template <class P>
  [[nodiscard]] Publisher<T> filter(P predicate) const {
    auto up = *this;
    return Publisher<T>([up, predicate](Sink<T> down) {
      return up.sink([predicate, down](const T& v) {
        if (predicate(v)) down(v);
      });
    });
  }

  [[nodiscard]] Publisher<T> dropFirst(std::size_t count = 1) const {
    auto up = *this;
    return Publisher<T>([up, count](Sink<T> down) {
      auto seen = std::make_shared<std::size_t>(0);
      return up.sink([seen, count, down](const T& v) {
        if (*seen < count) {
          ++*seen;
          return;
        }
        down(v);
      });
    });
  }

  [[nodiscard]] Publisher<T> removeDuplicates() const {
    auto up = *this;
    return Publisher<T>([up](Sink<T> down) {
      auto last = std::make_shared<std::optional<T>>();
      return up.sink([last, down](const T& v) {
        if (last->has_value() && **last == v) return;
        *last = v;
        down(v);
      });
    });
  }

  // Delivers each value asynchronously on the scheduler, in order. Deliveries still queued
  // when the subscription is cancelled are dropped.
  [[nodiscard]] Publisher<T> receiveOn(Scheduler& scheduler) const {
    auto up = *this;
    Scheduler* s = &scheduler;
    return Publisher<T>([up, s](Sink<T> down) {
      auto alive = std::make_shared<Sink<T>>(down);
      std::weak_ptr<Sink<T>> weak = alive;
      Cancellable upstream = up.sink([s, weak](const T& v) {
        s->post([weak, v] {
          if (auto d = weak.lock()) (*d)(v);
        });
      });
      return Cancellable([alive, token = std::make_shared<Cancellable>(std::move(upstream))]() mutable {
        token->cancel();
        alive.reset();
      });
    });
  }

  // Delivers the latest value once no new value has come for `interval`.
  [[nodiscard]] Publisher<T> debounce(Scheduler& scheduler, Duration interval) const {
    auto up = *this;
    Scheduler* s = &scheduler;
    return Publisher<T>([up, s, interval](Sink<T> down) {
      struct State {
        std::mutex mutex;
        std::shared_ptr<WorkItem> pending;
        Sink<T> down;
      };
      auto state = std::make_shared<State>();
      state->down = down;
      std::weak_ptr<State> weak = state;
      Cancellable upstream = up.sink([s, interval, weak](const T& v) {
        auto st = weak.lock();
        if (!st) return;
        auto item = std::make_shared<WorkItem>([weak, v] {
          if (auto live = weak.lock()) live->down(v);
        });
        {
          std::lock_guard lock(st->mutex);
          if (st->pending) st->pending->cancel();
          st->pending = item;
        }
        s->schedule(item, interval);
      });
      return Cancellable([state, token = std::make_shared<Cancellable>(std::move(upstream))]() mutable {
        token->cancel();
        std::lock_guard lock(state->mutex);
        if (state->pending) state->pending->cancel();
        state->pending.reset();
      });
    });
  }

  // Delivers the first value at once (on the scheduler), then at most one value per
  // `interval`: the latest one that arrived during it.
  [[nodiscard]] Publisher<T> throttleLatest(Scheduler& scheduler, Duration interval) const {
    auto up = *this;
    Scheduler* s = &scheduler;
    return Publisher<T>([up, s, interval](Sink<T> down) {
      struct State {
        std::mutex mutex;
        bool windowOpen = false;
        std::optional<T> latest;
        std::shared_ptr<WorkItem> timer;
        Sink<T> down;
        bool cancelled = false;
      };
      auto state = std::make_shared<State>();
      state->down = down;
      std::weak_ptr<State> weak = state;
      // Ends a window: delivers what arrived in it and opens the next, or closes.
      auto closeWindow = std::make_shared<std::function<void()>>();
      std::weak_ptr<std::function<void()>> weakClose = closeWindow;
      *closeWindow = [weak, s, interval, weakClose] {
        auto st = weak.lock();
        if (!st) return;
        std::optional<T> value;
        {
          std::lock_guard lock(st->mutex);
          if (st->cancelled) return;
          value = std::exchange(st->latest, std::nullopt);
          if (!value) {
            st->windowOpen = false;
            return;
          }
          auto again = weakClose.lock();
          if (!again) return;
          st->timer = std::make_shared<WorkItem>([again] { (*again)(); });
          s->schedule(st->timer, interval);
        }
        st->down(*value);
      };
      Cancellable upstream = up.sink([s, interval, weak, closeWindow](const T& v) {
        auto st = weak.lock();
        if (!st) return;
        std::lock_guard lock(st->mutex);
        if (st->windowOpen) {
          st->latest = v;
          return;
        }
        st->windowOpen = true;
        s->post([weak, v] {
          auto live = weak.lock();
          if (!live || live->cancelled) return;
          live->down(v);
        });
        st->timer = std::make_shared<WorkItem>([weakClose = std::weak_ptr(closeWindow)] {
          if (auto c = weakClose.lock()) (*c)();
        });
        s->schedule(st->timer, interval);
      });
      return Cancellable(
          [state, closeWindow, token = std::make_shared<Cancellable>(std::move(upstream))]() mutable {
            token->cancel();
            std::lock_guard lock(state->mutex);
            state->cancelled = true;
            if (state->timer) state->timer->cancel();
            state->timer.reset();
          });
    });
  }

  [[nodiscard]] Publisher<T> mergeWith(Publisher<T> other) const {
    auto a = *this;
    return Publisher<T>([a, other](Sink<T> down) {
      std::vector<Cancellable> tokens;
      tokens.push_back(a.sink(down));
      tokens.push_back(other.sink(down));
      return Cancellable::all(std::move(tokens));
    });
  }

  // Drops the values: a stream of Unit, for merging streams of different types.
  [[nodiscard]] Publisher<Unit> asUnit() const {
    return map([](const T&) { return Unit{}; });
  }

 private:
  SubscribeFn subscribe_;
};

template <class T>
[[nodiscard]] Publisher<T> merge(std::vector<Publisher<T>> publishers) {
  return Publisher<T>([publishers](Sink<T> down) {
    std::vector<Cancellable> tokens;
    tokens.reserve(publishers.size());
    for (const auto& p : publishers) tokens.push_back(p.sink(down));
    return Cancellable::all(std::move(tokens));
  });
}

// Emits the tuple of the latest values once every input has delivered one, then on every
// value of any input.
template <class... Ts>
[[nodiscard]] Publisher<std::tuple<Ts...>> combineLatest(Publisher<Ts>... publishers) {
  using Tuple = std::tuple<Ts...>;
  auto inputs = std::make_tuple(publishers...);
  return Publisher<Tuple>([inputs](Sink<Tuple> down) {
    auto latest = std::make_shared<std::tuple<std::optional<Ts>...>>();
    std::vector<Cancellable> tokens;
    auto publishLatest = [latest, down] {
      bool ready = std::apply([](const auto&... o) { return (o.has_value() && ...); }, *latest);
      if (ready) down(std::apply([](const auto&... o) { return Tuple(*o...); }, *latest));
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (tokens.push_back(std::get<I>(inputs).sink([latest, publishLatest](const auto& v) {
         std::get<I>(*latest) = v;
         publishLatest();
       })),
       ...);
    }(std::index_sequence_for<Ts...>{});
    return Cancellable::all(std::move(tokens));
  });
}

// A hot stream: send() delivers to every current subscriber in subscription order.
// Subscribing or cancelling during delivery is safe.
template <class T>
class Subject {
 public:
  Subject() : state_(std::make_shared<State>()) {}
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  void send(const T& value) const {
    auto snapshot = state_->subs;  // a sink may subscribe or cancel while we deliver
    for (const auto& sub : snapshot)
      if (sub->active) sub->sink(value);
  }

  [[nodiscard]] Publisher<T> publisher() const {
    std::weak_ptr<State> weak = state_;
    return Publisher<T>([weak](Sink<T> sink) { return subscribe(weak, std::move(sink)); });
  }

  [[nodiscard]] std::size_t subscriberCount() const { return state_->subs.size(); }

 protected:
  struct Sub {
    Sink<T> sink;
    bool active = true;
  };
  struct State {
    std::vector<std::shared_ptr<Sub>> subs;
  };

  static Cancellable subscribe(const std::weak_ptr<State>& weak, Sink<T> sink) {
    auto state = weak.lock();
    if (!state) return Cancellable();
    auto sub = std::make_shared<Sub>(Sub{std::move(sink), true});
    state->subs.push_back(sub);
    std::weak_ptr<Sub> weakSub = sub;
    return Cancellable([weak, weakSub] {
      auto s = weakSub.lock();
      if (!s) return;
      s->active = false;
      if (auto st = weak.lock()) {
        auto& v = st->subs;
        for (auto it = v.begin(); it != v.end(); ++it)
          if (*it == s) {
            v.erase(it);
            break;
          }
      }
    });
  }

  std::shared_ptr<State> state_;
};

// A subject that holds a value and delivers it first to every new subscriber.
template <class T>
class CurrentValueSubject {
 public:
  explicit CurrentValueSubject(T initial) : value_(std::make_shared<T>(std::move(initial))) {}

  [[nodiscard]] const T& value() const { return *value_; }
  void send(T v) {
    *value_ = v;
    subject_.send(v);  // not *value_: a sink that sends again must not change this delivery
  }
  [[nodiscard]] Publisher<T> publisher() const {
    auto inner = subject_.publisher();
    std::weak_ptr<T> weakValue = value_;
    return Publisher<T>([inner, weakValue](Sink<T> sink) {
      Cancellable token = inner.sink(sink);
      if (auto v = weakValue.lock()) sink(*v);
      return token;
    });
  }

 private:
  std::shared_ptr<T> value_;
  Subject<T> subject_;
};

// The base of an observable model: its will-change stream fires before any of its Published
// properties delivers a new value.
class ObservableObject {
 public:
  ObservableObject() = default;
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;
  virtual ~ObservableObject() = default;

  [[nodiscard]] Publisher<Unit> objectWillChange() const { return willChange_.publisher(); }
  void sendWillChange() const { willChange_.send(Unit{}); }

 private:
  Subject<Unit> willChange_;
};

// A published property. assign() runs will-change, delivery, store; the owner runs its
// after-assignment step afterwards. publisher() delivers the current value first.
template <class T>
class Published {
 public:
  Published(const ObservableObject& owner, T initial) : owner_(&owner), value_(std::make_shared<T>(std::move(initial))) {}
  explicit Published(T initial) : owner_(nullptr), value_(std::make_shared<T>(std::move(initial))) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  [[nodiscard]] const T& get() const { return *value_; }
  [[nodiscard]] const T& operator()() const { return *value_; }

  void assign(T v) {
    if (owner_) owner_->sendWillChange();
    subject_.send(v);
    *value_ = std::move(v);
  }

  // Current value first, then every assignment.
  [[nodiscard]] Publisher<T> publisher() const {
    auto inner = subject_.publisher();
    std::weak_ptr<T> weakValue = value_;
    return Publisher<T>([inner, weakValue](Sink<T> sink) {
      Cancellable token = inner.sink(sink);
      if (auto v = weakValue.lock()) sink(*v);
      return token;
    });
  }
  // Every assignment from now on, without the current value.
  [[nodiscard]] Publisher<T> changes() const { return subject_.publisher(); }

 private:
  const ObservableObject* owner_;
  std::shared_ptr<T> value_;
  Subject<T> subject_;
};

}  // namespace cw
