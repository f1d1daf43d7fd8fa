// One QApplication for the whole test process, made before the first test. Outside the X11
// session it runs offscreen over the screens of kOffscreenScreensJson.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/ui/detail/QtTestSupport.h"

namespace {

class QtAppEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!cw::test::inX11Session()) {
      dir_ = std::filesystem::temp_directory_path() / ("cw-ui-tests-" + std::to_string(::getpid()));
      std::filesystem::create_directories(dir_);
      auto config = dir_ / "screens.json";
      std::ofstream(config) << cw::test::kOffscreenScreensJson;
      std::string platform = "offscreen:configfile=" + config.string();
      ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }

 private:
  int argc_ = 1;
  char name_[9] = "ui_tests";
  char* argv_[2] = {name_, nullptr};
  std::filesystem::path dir_;
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
