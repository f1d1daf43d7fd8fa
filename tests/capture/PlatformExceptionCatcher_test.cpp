// The helper that turns a capture device's refusal into an error value.
#include "app/capture/PlatformExceptionCatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/media/PlatformException.h"

namespace cw::test {
namespace {

// catchException is expected to return true when the block finishes and false when it throws a
// PlatformException. On a throw it writes the domain, code 0 and the exception's reason into the
// error, or kUnknownPlatformException when there is no reason.
TEST(PlatformExceptionCatcher, RefusalsBecomeErrorsAndNothingElseIsCaught) {
  struct Case {
    const char* name;
    std::function<void()> block;
    bool returns;
    std::optional<CaughtExceptionError> error;  // none: left untouched
  };
  // The sentinel has a nonzero code and its own text, so any write by catchException shows as a
  // change.
  const CaughtExceptionError untouched{"untouched", 7, "as it was"};
  const Case cases[] = {
      {"no exception", [] {}, true, std::nullopt},
      {"with a reason", [] { throw PlatformException("duration out of range"); }, false,
       CaughtExceptionError{kPlatformExceptionDomain, 0, "duration out of range"}},
      {"without a reason", [] { throw PlatformException(); }, false,
       CaughtExceptionError{kPlatformExceptionDomain, 0, kUnknownPlatformException}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the sentinel, so an earlier case's write cannot hide a missing
    // one.
    CaughtExceptionError error = untouched;
    EXPECT_EQ(PlatformExceptionCatcher::catchException(c.block, &error), c.returns);
    EXPECT_EQ(error, c.error.value_or(untouched));
    // With a null error pointer the return value must stay the same, and no error is written.
    EXPECT_EQ(PlatformExceptionCatcher::catchException(c.block, nullptr), c.returns) << "no error wanted";
  }
  // These two lines fix the exact text of both constants.
  EXPECT_EQ(std::string(kPlatformExceptionDomain), "ObjCExceptionDomain");
  EXPECT_EQ(std::string(kUnknownPlatformException), "Unknown Objective-C exception");
}

// Exceptions other than PlatformException must leave catchException unchanged, and a default error
// must stay default.
TEST(PlatformExceptionCatcher, AnotherExceptionTypePassesThrough) {
  CaughtExceptionError error;
  EXPECT_THROW(PlatformExceptionCatcher::catchException([] { throw std::runtime_error("not ours"); }, &error),
               std::runtime_error);
  EXPECT_EQ(error, CaughtExceptionError{});
  // This includes thrown values that are not classes, such as an int.
  EXPECT_THROW(PlatformExceptionCatcher::catchException([] { throw 3; }, &error), int);
}

}  // namespace
}  // namespace cw::test
