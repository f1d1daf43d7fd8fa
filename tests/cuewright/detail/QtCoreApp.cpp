// One QCoreApplication for the suite: the Xvfb runner asks it for this binary's path, and the
// checks run their tools and the application through QProcess.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace {

class QtCoreEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "cuewright_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtCore = ::testing::AddGlobalTestEnvironment(new QtCoreEnvironment);

}  // namespace
