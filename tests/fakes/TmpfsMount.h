// A tmpfs of its own at `where` (made if missing), unmounted with the object: another file
// system for a move to cross, or a small disk to fill. Needs root; mounted() says whether it
// worked and why() why not. Test thread only.
//
//   test::TmpfsMount disk(scratch.path() / "disk", "size=256k,mode=0700");
//   if (!disk.mounted()) GTEST_SKIP() << disk.why();
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace cw::test {

class TmpfsMount {
 public:
  TmpfsMount(const std::filesystem::path& where, const char* options) : where_(where) {
    std::filesystem::create_directories(where);
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0) {
      mounted_ = true;
    } else {
      why_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "): needs root";
    }
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& why() const { return why_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace cw::test
