// Each test runs in a working folder of its own, empty when the test starts and removed when it ends. The program
// writes some files beside itself (the last replay among them), so a test program run anywhere leaves nothing there.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

class OwnWorkingFolders : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& /*test*/) override {
    folder_ = std::make_unique<TempFolder>();
    folder_->Enter();
  }
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override { folder_.reset(); }

 private:
  std::unique_ptr<TempFolder> folder_;
};

// The framework takes the listener over.
[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnWorkingFolders);
  return true;
}();

}  // namespace
}  // namespace vantor
