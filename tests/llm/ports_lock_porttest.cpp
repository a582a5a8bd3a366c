// Every test of this program runs its stand-ins on the fixed ports 8788 and
// 11434; each test process holds the machine's lock on them for its whole
// run, so a second test run on the machine waits instead of finding the
// ports taken.
#include <gtest/gtest.h>

#include <memory>

#include "support/machine_lock.h"

namespace brindlow::testing {
namespace {

class LocalServerPorts final : public ::testing::Environment {
 public:
  void SetUp() override {
    lock_ = std::make_unique<MachineWideLock>("local-server-ports");
    ASSERT_TRUE(lock_->held()) << lock_->error();
  }
  void TearDown() override { lock_.reset(); }

 private:
  std::unique_ptr<MachineWideLock> lock_;
};

[[maybe_unused]] ::testing::Environment* const PORTS = ::testing::AddGlobalTestEnvironment(new LocalServerPorts);

}  // namespace
}  // namespace brindlow::testing
