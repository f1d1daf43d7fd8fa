/*
 * Tests how HttpRequestReader finds the end of a request head. The reader takes bytes up to and
 * including the first CR LF CR LF and leaves the rest, so a following frame or request stays
 * unread. Each table case runs under every split in kFeedings, and the split in use is named in
 * the trace. The tests also cover the byte limit, a sticky headTooLarge error, and the truncated
 * error when the stream ends inside the head.
 */
#include "app/remote/codec/HttpRequestReader.h"

#include <gtest/gtest.h>

#include "tests/remote/codec/detail/RemoteCodecFeeding.h"

namespace cw::test {
namespace {

struct ReaderCase {
  const char* name;
  std::string input;
  bool complete;
  std::size_t consumed;  // bytes taken; the rest is left for the frame decoder
};

TEST(HttpRequestReader, FindsTheEndOfTheHeadAndLeavesTheRest) {
  const std::string head = "GET /remote HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Counted traces: "GET /remote HTTP/1.1\r\nHost: x\r\n" is 31 bytes with no blank line, so all
  // 31 are taken and the head is still incomplete. In "A\r\n\r\r\n\r\n" the extra CR breaks the
  // first match, and the end is found at byte 8.
  const std::vector<ReaderCase> cases = {
      {"a whole head", head, true, head.size()},
      {"bytes after the head stay", head + "\x81\x02hi", true, head.size()},
      {"a second request stays", head + head, true, head.size()},
      {"no blank line yet", "GET /remote HTTP/1.1\r\nHost: x\r\n", false, 31},
      {"bare line feeds do not end it", "GET / HTTP/1.1\n\n", false, 16},
      {"a stray CR before the end", "GET / HTTP/1.1\r\r\n\r\n", true, 19},
      {"CR LF CR CR LF CR LF", "A\r\n\r\r\n\r\n", true, 8},
      {"empty head", "\r\n\r\n", true, 4},
      {"nothing", "", false, 0},
  };
  for (const ReaderCase& c : cases) {
    for (Feeding feeding : kFeedings) {
      SCOPED_TRACE(std::string(c.name) + ", " + feedingName(feeding));
      HttpRequestReader reader;
      EXPECT_EQ(feedReader(reader, c.input, feeding), c.consumed);
      EXPECT_EQ(reader.isComplete(), c.complete);
      EXPECT_FALSE(reader.error().has_value());
      // head() is the consumed prefix even when the head is incomplete.
      EXPECT_EQ(reader.head(), std::string_view(c.input).substr(0, c.consumed));
    }
  }
}

TEST(HttpRequestReader, HeadLimitCountsTheBlankLine) {
  constexpr std::size_t kLimit = 64;
  // The prefix is 19 bytes, then 41 'a' and 4 bytes of CR LF CR LF, giving 64. tooLong has one
  // more 'a', so the blank line falls past the limit, 64 bytes are taken, and the error records
  // 64.
  const std::string fits = "GET / HTTP/1.1\r\nX: " + std::string(kLimit - 23, 'a') + "\r\n\r\n";
  ASSERT_EQ(fits.size(), kLimit);
  const std::string tooLong = "GET / HTTP/1.1\r\nX: " + std::string(kLimit - 22, 'a') + "\r\n\r\n";
  for (Feeding feeding : kFeedings) {
    SCOPED_TRACE(feedingName(feeding));
    HttpRequestReader atLimit(kLimit);
    EXPECT_EQ(feedReader(atLimit, fits, feeding), kLimit);
    EXPECT_TRUE(atLimit.isComplete());

    HttpRequestReader over(kLimit);
    EXPECT_EQ(feedReader(over, tooLong, feeding), kLimit);
    EXPECT_FALSE(over.isComplete());
    EXPECT_EQ(over.error(), (RemoteCodecError{RemoteCodecErrorKind::headTooLarge, kLimit}));
  }
}

TEST(HttpRequestReader, DefaultLimitIsSixteenKiB) {
  HttpRequestReader reader;
  const std::string flood(HttpRequestReader::kDefaultMaxHeadBytes + 100, 'a');
  // feed returns the bytes it took: the default limit of 16 KiB, not the whole flood.
  EXPECT_EQ(reader.feed(flood), 16u * 1024u);
  ASSERT_TRUE(reader.error().has_value());
  EXPECT_EQ(reader.error()->kind, RemoteCodecErrorKind::headTooLarge);
}

TEST(HttpRequestReader, ErrorStaysAndNothingMoreIsTaken) {
  HttpRequestReader reader(8);
  // Nine bytes against a limit of 8 sets headTooLarge. Later feeds take nothing, and finish keeps
  // that error instead of reporting truncated.
  reader.feed("123456789");
  ASSERT_TRUE(reader.error().has_value());
  EXPECT_EQ(reader.feed("\r\n\r\n"), 0u);
  reader.finish();
  EXPECT_EQ(reader.error()->kind, RemoteCodecErrorKind::headTooLarge);
  EXPECT_FALSE(reader.isComplete());
}

TEST(HttpRequestReader, EndOfStreamInsideTheHeadIsTruncated) {
  HttpRequestReader reader;
  reader.feed("GET /remote HTTP/1.1\r\n");
  reader.finish();
  // 22 is the number of bytes received before the stream ended.
  EXPECT_EQ(reader.error(), (RemoteCodecError{RemoteCodecErrorKind::truncated, 22}));

  HttpRequestReader done;
  done.feed("GET / HTTP/1.1\r\n\r\n");
  done.finish();  // a finished head is not spoilt by the end of the stream
  EXPECT_TRUE(done.isComplete());
  EXPECT_FALSE(done.error().has_value());
  EXPECT_EQ(done.feed("more"), 0u);
}

}  // namespace
}  // namespace cw::test
