// CaseInsensitiveOrder: orders texts as a reader of the process's locale expects, ignoring
// letter case (accents and other marks still count); texts that differ only in case compare
// equal, so a stable sort keeps them in their earlier order. Over ICU's collator.
//
//   CaseInsensitiveOrder order;
//   std::stable_sort(names.begin(), names.end(), [&](auto& a, auto& b) { return order.less(a, b); });
//
// One instance per thread; construction loads the locale's rules.
#pragma once

#include <memory>
#include <string_view>

namespace cw {

class CaseInsensitiveOrder {
 public:
  CaseInsensitiveOrder();
  ~CaseInsensitiveOrder();
  CaseInsensitiveOrder(const CaseInsensitiveOrder&) = delete;
  CaseInsensitiveOrder& operator=(const CaseInsensitiveOrder&) = delete;

  // Negative, 0 or positive, as a comes before, with or after b (UTF-8 texts).
  [[nodiscard]] int compare(std::string_view a, std::string_view b) const;
  [[nodiscard]] bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

 private:
  struct Rules;
  std::unique_ptr<Rules> rules_;
};

}  // namespace cw
