#include "platform/foundation/TextCollation.h"

#include <unicode/coll.h>
#include <unicode/stringpiece.h>

namespace cw {

struct CaseInsensitiveOrder::Rules {
  std::unique_ptr<icu::Collator> collator;
};

CaseInsensitiveOrder::CaseInsensitiveOrder() : rules_(std::make_unique<Rules>()) {
  UErrorCode status = U_ZERO_ERROR;
  // The C locale maps to ICU's POSIX locale, whose rules are code-point order; the root rules
  // order words as a reader expects.
  icu::Locale locale = icu::Locale::getDefault();
  if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
  rules_->collator.reset(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status)) rules_->collator.reset();
  // Secondary strength: base letters and accents count, case does not.
  if (rules_->collator) rules_->collator->setStrength(icu::Collator::SECONDARY);
}

CaseInsensitiveOrder::~CaseInsensitiveOrder() = default;

int CaseInsensitiveOrder::compare(std::string_view a, std::string_view b) const {
  if (!rules_->collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = rules_->collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())), icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
      status);
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace cw
