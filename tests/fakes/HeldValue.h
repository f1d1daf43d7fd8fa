// HeldValue: a value a settings control is bound to, standing in for a model's published
// property: every write publishes (as the models do), writes are counted, and the test can
// change it from outside.
//
//   HeldValue<double> speed(20);
//   SliderRow row("Speed", std::nullopt, speed.binding(), 5, 200, "%.0f");
//   speed.setFromOutside(40);
#pragma once

#include <utility>

#include "app/settings/Binding.h"

namespace cw::test {

template <class T>
struct HeldValue {
  explicit HeldValue(T initial) : value(std::move(initial)) {}
  T value;
  Subject<T> changed;
  int writes = 0;

  Binding<T> binding() {
    return Binding<T>{[this] { return value; },
                      [this](T v) {
                        ++writes;
                        value = v;
                        changed.send(v);
                      },
                      [this](Sink<T> s) { return changed.publisher().sink(std::move(s)); }};
  }
  void setFromOutside(T v) {
    value = v;
    changed.send(v);
  }
};

}  // namespace cw::test
