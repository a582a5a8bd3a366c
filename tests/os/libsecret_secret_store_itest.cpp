/*
 * Runs the libsecret-backed store against a live Secret Service and checks its results both
 * through the store itself and through the separate secret-tool program. The fixture skips its
 * tests unless BRINDLOW_TEST_KEYRING is set, and the tests share one service name per process, so
 * a test that stores items removes them again. Two tests disturb the keyring between calls, by
 * restarting its daemon or locking it, and expect the same store object to recover. The last test
 * needs no keyring: it points the session bus address at a path that does not exist, for one read,
 * and then puts the old value back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/linux/libsecret_secret_store.h"
#include "support/subprocess.h"
#include "support/test_keyring.h"

namespace brindlow::os {
namespace {

// A service of its own per run, so runs never see each other's items.
std::string test_service() {
  return "com.brindlow.desktop.secure.v3.itest." + std::to_string(::getpid());
}

class LibsecretStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the presence of the variable counts, not its value. A skip in SetUp also keeps the test
    // body from running.
    if (!std::getenv("BRINDLOW_TEST_KEYRING"))
      GTEST_SKIP() << "needs a Secret Service: run under scripts/test-env (BRINDLOW_TEST_KEYRING unset)";
  }
  std::string lookup(const std::string& service, const std::string& account) {
    auto r = testing::run_process({"/usr/bin/secret-tool", "lookup", "service", service, "account", account});
    // A failed lookup becomes text such as "<exit 1>", so it cannot be mistaken for an empty
    // secret, and a failed comparison shows the exit code.
    return r.exit_code == 0 ? r.out : std::string("<exit ") + std::to_string(r.exit_code) + ">";
  }
};

TEST_F(LibsecretStore, RoundTripsAndIsSeenByOtherClients) {
  const std::string service = test_service();
  LibsecretSecretStore store(service);
  const std::string account = "settings.post_process_api_key.brindlow-cloud";
  // The outer spaces and the two-byte UTF-8 letters would show any trimming or re-encoding on the
  // way to the keyring and back.
  const std::string secret = " sk-\xC3\xA9t\xC3\xA9 with spaces ";

  EXPECT_EQ(store.read(account).status.kind, SecretStatusKind::NotFound);
  ASSERT_TRUE(store.write(account, "first").ok());
  ASSERT_TRUE(store.write(account, secret).ok()) << "replacing an existing item";

  auto read = store.read(account);
  ASSERT_TRUE(read.status.ok()) << read.status.text;
  EXPECT_EQ(read.data, secret);
  EXPECT_EQ(lookup(service, account), secret) << "another client finds one item with the second value";

  // An item another client stored under the same attributes is ours to read.
  auto stored = testing::run_process(
      {"/bin/sh", "-c", "printf %s from-tool | /usr/bin/secret-tool store --label=x service '" + service + "' account auth.token"});
  ASSERT_EQ(stored.exit_code, 0) << stored.err;
  EXPECT_EQ(store.read("auth.token").data, "from-tool");

  ASSERT_TRUE(store.remove(account).ok());
  EXPECT_EQ(store.read(account).status.kind, SecretStatusKind::NotFound);
  // rfind from position 0 is a prefix test: it gives 0 when the text begins with "<exit" and npos
  // otherwise, so any non-zero exit code passes.
  EXPECT_EQ(lookup(service, account).rfind("<exit", 0), 0u);
  EXPECT_EQ(store.remove(account).kind, SecretStatusKind::NotFound);
  EXPECT_TRUE(store.remove("auth.token").ok());
}

TEST_F(LibsecretStore, ServicesDoNotSeeEachOthersItems) {
  LibsecretSecretStore a(test_service() + ".a");
  LibsecretSecretStore b(test_service() + ".b");
  ASSERT_TRUE(a.write("settings.integrity.sha256", "abc").ok());
  // The item of the first service exists at this moment, so NotFound can only come from the
  // service being part of the match.
  EXPECT_EQ(b.read("settings.integrity.sha256").status.kind, SecretStatusKind::NotFound);
  EXPECT_TRUE(a.remove("settings.integrity.sha256").ok());
}

TEST_F(LibsecretStore, EmptyAccountIsRefusedBeforeAnyAccess) {
  LibsecretSecretStore store(test_service());
  const auto status = store.write("", "x");
  EXPECT_EQ(status.kind, SecretStatusKind::InvalidAttribute);
  EXPECT_EQ(status.text, "Attribute account is invalid: must not be empty");
}

// The connection made before the keyring daemon restarted reaches a daemon
// that is gone: every call through it failed for the rest of the run. The
// first call after the restart now goes through a new one.
TEST_F(LibsecretStore, EveryCallReachesTheKeyringAgainAfterItsDaemonRestarts) {
  const std::string service = test_service();
  LibsecretSecretStore store(service);
  ASSERT_TRUE(store.write("settings.integrity.sha256", "before").ok());
  ASSERT_EQ(store.read("settings.integrity.sha256").data, "before");

  // Read, write and remove each get a restart of their own. With a single restart the read would
  // already have renewed the connection, and the other two would not be tested as the first call
  // after it.
  ASSERT_EQ(testing::restart_keyring_daemon(), "");
  auto read = store.read("settings.integrity.sha256");
  EXPECT_TRUE(read.status.ok()) << read.status.text;
  EXPECT_EQ(read.data, "before");

  ASSERT_EQ(testing::restart_keyring_daemon(), "");
  const auto written = store.write("settings.integrity.sha256", "after");
  EXPECT_TRUE(written.ok()) << written.text;
  // The lookup runs in another process, so it proves that the new value reached the restarted
  // daemon.
  EXPECT_EQ(lookup(service, "settings.integrity.sha256"), "after");

  ASSERT_EQ(testing::restart_keyring_daemon(), "");
  EXPECT_TRUE(store.remove("settings.integrity.sha256").ok());
  EXPECT_EQ(store.read("settings.integrity.sha256").status.kind, SecretStatusKind::NotFound);
}

// A locked keyring is a failure, never a prompt; unlocked, the same store
// reads it again.
TEST_F(LibsecretStore, ALockedKeyringFailsWithoutAPromptAndIsReadOnceUnlocked) {
  const std::string service = test_service();
  LibsecretSecretStore store(service);
  ASSERT_TRUE(store.write("settings.integrity.sha256", "kept").ok());
  ASSERT_EQ(testing::lock_login_keyring(), "");
  // The result is only kept here and judged after the unlock, so a failed check cannot leave the
  // keyring locked for later tests.
  const auto locked = store.read("settings.integrity.sha256");
  const auto unlocked_now = testing::unlock_login_keyring();
  ASSERT_EQ(unlocked_now, "");
  EXPECT_EQ(locked.status.kind, SecretStatusKind::Failure);
  EXPECT_FALSE(locked.data.has_value());
  EXPECT_EQ(store.read("settings.integrity.sha256").data, "kept");
  EXPECT_TRUE(store.remove("settings.integrity.sha256").ok());
}

TEST(LibsecretStoreWithoutService, UnreachableServiceIsAFailureNotAHang) {
  // Point the session bus at nothing: every operation must fail cleanly.
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The text is copied because the setenv below may invalidate the pointer that getenv returned.
  std::string saved_value = saved ? saved : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brindlow-bus", 1);
  LibsecretSecretStore store(test_service());
  const auto read = store.read("auth.token");
  if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_value.c_str(), 1); else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Ok and NotFound are both answers from a real service. They mean that a connection made earlier
  // in this process was used, which the changed address cannot affect.
  if (read.status.kind == SecretStatusKind::Ok || read.status.kind == SecretStatusKind::NotFound)
    GTEST_SKIP() << "the Secret Service connection was already open in this process";
  EXPECT_EQ(read.status.kind, SecretStatusKind::Unavailable) << read.status.text;
  EXPECT_FALSE(read.data.has_value());
}

}  // namespace
}  // namespace brindlow::os
