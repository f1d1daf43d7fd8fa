// Binding: a two-way connection of a settings control to one value of a model: read it, write
// it, and hear of every change made elsewhere (with the new value, since a published value
// is delivered before it is stored).
//
//   Binding<double> speed = bindPublished(model.speed(), [&](double v) { model.setSpeed(v); });
//   speed.set(30);
//   Cancellable t = speed.observe([](const double& v) { showValue(v); });
//
// Main thread only, like the models it binds.
#pragma once

#include <functional>
#include <type_traits>

#include "platform/foundation/Observable.h"

namespace cw {

template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
  // Calls back after each change of the value with that value; may be empty (no changes
  // arrive from elsewhere).
  std::function<Cancellable(Sink<T>)> observe;

  [[nodiscard]] Cancellable watch(Sink<T> sink) const { return observe ? observe(std::move(sink)) : Cancellable(); }
};

// A binding to a published value, written through `set` (the model's setter, so that its
// limits and preference writes run).
template <class T>
[[nodiscard]] Binding<T> bindPublished(const Published<T>& value, std::type_identity_t<std::function<void(T)>> set) {
  const Published<T>* p = &value;
  return Binding<T>{[p] { return (*p)(); }, std::move(set),
                    [p](Sink<T> sink) { return p->changes().sink(std::move(sink)); }};
}

}  // namespace cw
