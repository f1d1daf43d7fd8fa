// QR codes on libqrencode: sizes by version, the finder patterns, and the capacity at level M
// in byte mode.
#include "platform/media/QRCode.h"

#include <gtest/gtest.h>

#include <string>

namespace cw::test {
namespace {

TEST(QRCode, TheSmallestVersionThatHoldsTheBytes) {
  struct Case {
    std::size_t bytes;
    int size;
  };
  // Level M in byte mode: version 1 holds 14 bytes, version 2 26, version 40 2,331.
  for (const Case& c : {Case{1, 21}, Case{14, 21}, Case{15, 25}, Case{26, 25}, Case{27, 29}, Case{2331, 177}}) {
    const std::optional<QRCode> code = QRCode::encode(std::string(c.bytes, 'a'));
    ASSERT_TRUE(code) << c.bytes;
    EXPECT_EQ(code->size(), c.size) << c.bytes;
  }
}

TEST(QRCode, TooLongOrEmptyTextsHaveNoCode) {
  EXPECT_FALSE(QRCode::encode(std::string(2332, 'a')));
  EXPECT_FALSE(QRCode::encode(std::string(3000, 'x')));
  EXPECT_FALSE(QRCode::encode(""));
}

TEST(QRCode, FinderPatternsSitInThreeCorners) {
  const std::optional<QRCode> code = QRCode::encode("http://192.168.1.20:9847/remote?key=AAAAAAAAAAAAAAAAAAAAAA");
  ASSERT_TRUE(code);
  const int n = code->size();
  for (auto [ox, oy] : {std::pair{0, 0}, std::pair{n - 7, 0}, std::pair{0, n - 7}}) {
    for (int i = 0; i < 7; ++i) {
      EXPECT_TRUE(code->isDark(ox + i, oy)) << ox << "," << oy;       // the outer ring
      EXPECT_TRUE(code->isDark(ox, oy + i)) << ox << "," << oy;
      EXPECT_TRUE(code->isDark(ox + 6, oy + i)) << ox << "," << oy;
    }
    EXPECT_FALSE(code->isDark(ox + 1, oy + 1)) << "the light ring";
    EXPECT_TRUE(code->isDark(ox + 3, oy + 3)) << "the centre";
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(code->isDark(7, i)) << "the light separator right of the top-left finder";
    EXPECT_FALSE(code->isDark(i, 7)) << "and below it";
  }
}

}  // namespace
}  // namespace cw::test
