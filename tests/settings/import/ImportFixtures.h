// The import fixtures (tests/settings/fixtures/import, made by make_import_fixtures.py) and
// small helpers over them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace cw::test {

inline std::filesystem::path importFixture(const std::string& name) {
  return std::filesystem::path(CW_IMPORT_FIXTURES) / name;
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace cw::test
