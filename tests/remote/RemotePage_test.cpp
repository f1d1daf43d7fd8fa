#include "app/remote/RemotePage.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace cw::test {
namespace {

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RemotePage, EmbeddedBytesEqualTheFileInTheTree) {
  const std::string file = readFile(CW_REMOTE_PAGE_PATH);
  ASSERT_FALSE(file.empty()) << CW_REMOTE_PAGE_PATH;
  EXPECT_EQ(remotePage.size(), file.size());
  EXPECT_TRUE(remotePage == file);  // no gtest dump of 16 KiB on failure
}

TEST(RemotePage, IsOneDocumentWithItsTitleAndKeyedSocket) {
  EXPECT_TRUE(remotePage.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(remotePage.find("<title>cuewright remote</title>"), std::string_view::npos);
  EXPECT_NE(remotePage.find("<meta charset=\"utf-8\">"), std::string_view::npos);
  // The key of the page's own address goes on to the socket.
  EXPECT_NE(remotePage.find("'/ws?key='"), std::string_view::npos);
  // Self-contained: no file of its own fetched from the server.
  EXPECT_EQ(remotePage.find(" src="), std::string_view::npos);
  EXPECT_EQ(remotePage.find("rel=\"stylesheet\""), std::string_view::npos);
  EXPECT_EQ(remotePage.find('\0'), std::string_view::npos);
}

}  // namespace
}  // namespace cw::test
