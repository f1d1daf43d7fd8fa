// import_script: runs the script tab's import on one file and prints the text as one JSON
// string, or prints why it failed and exits 1.
//
//   import_script FILE
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/settings/import/ScriptImport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: import_script FILE\n");
    return 2;
  }
  const cw::ImportResult result = cw::importScriptFile(argv[1]);
  if (!result) {
    std::printf("%s\n", result.error.c_str());
    return 1;
  }
  std::printf("%s\n", nlohmann::json(*result.text).dump().c_str());
  return 0;
}
