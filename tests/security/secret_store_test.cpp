/*
 * Checks the layer between the program and the platform's secret store, which remembers for each
 * account the last value seen and any recent failure. Remembered reads are answered from the
 * first; the second holds back further reads for a time window, so a broken keyring does not
 * prompt again and again. The backend counts calls and fails on request, and a fake clock crosses
 * the window without waiting. Values put straight into the backend bypass this layer, as another
 * program's change would.
 */
#include <gtest/gtest.h>

#include "os/fake/memory_secret_store.h"
#include "security/secret_store.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace brindlow::security {
namespace {

using os::MemorySecretStore;
using os::SecretStatus;
using os::SecretStatusKind;
using Op = MemorySecretStore::Op;

const SecretStatus BROKEN{SecretStatusKind::Failure, "The interaction is not allowed"};

// Backend and clock are shared with the store, so a test can alter them while the store is in use.
// Both must be declared before it.
class SecureStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemorySecretStore> backend = std::make_shared<MemorySecretStore>();
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  SecureStore store{backend, clock};
};

TEST_F(SecureStoreTest, ReadsWritesAndDeletesUnchangedValues) {
  EXPECT_EQ(store.get_secret_value("auth.token"), std::nullopt);
  ASSERT_TRUE(store.set_secret_value("auth.token", "one").is_ok());
  ASSERT_TRUE(store.set_secret_value("auth.token", "  two  ").is_ok());
  // The second write replaced the first item instead of adding another.
  EXPECT_EQ(backend->item_count(), 1u);
  EXPECT_EQ(store.get_secret_value("auth.token"), "  two  ");
  ASSERT_TRUE(store.delete_secret_value("auth.token").is_ok());
  EXPECT_EQ(store.get_secret_value("auth.token"), std::nullopt);
  EXPECT_TRUE(store.delete_secret_value("auth.token").is_ok()) << "a missing item is success";
}

TEST_F(SecureStoreTest, RememberedReadsAnswerWhatTheLastAccessSaw) {
  constexpr auto REMEMBERED = SecretRead::Remembered;
  backend->put("auth.token", "t1");
  EXPECT_EQ(store.get_secret_value("auth.token", REMEMBERED), "t1");
  // Absence is remembered too: this read finds nothing, and the later remembered read says the
  // same although the item exists by then.
  EXPECT_EQ(store.get_secret_value("auth.session", REMEMBERED), std::nullopt);
  backend->put("auth.token", "changed by another program");
  backend->put("auth.session", "s");
  EXPECT_EQ(store.get_secret_value("auth.token", REMEMBERED), "t1");
  EXPECT_EQ(store.get_secret_value("auth.session", REMEMBERED), std::nullopt);
  EXPECT_EQ(backend->call_count(Op::Read, "auth.token"), 1u);
  EXPECT_EQ(backend->call_count(Op::Read, "auth.session"), 1u);
  EXPECT_EQ(store.get_secret_value("auth.token"), "changed by another program") << "a fresh read asks the store";
  EXPECT_EQ(store.get_secret_value("auth.token", REMEMBERED), "changed by another program");

  ASSERT_TRUE(store.set_secret_value("auth.token", "t2").is_ok());
  ASSERT_TRUE(store.delete_secret_value("auth.session").is_ok());
  EXPECT_EQ(store.get_secret_value("auth.token", REMEMBERED), "t2");
  EXPECT_EQ(store.get_secret_value("auth.session", REMEMBERED), std::nullopt);
  // The two reads are the first remembered one and the fresh one; the write and the delete updated
  // the memory without asking the backend.
  EXPECT_EQ(backend->call_count(Op::Read, "auth.token"), 2u);

  // A failed write leaves the item unknown: the next read asks the store,
  // once the failure memory lets it.
  backend->fail(Op::Write, BROKEN, "auth.token");
  EXPECT_TRUE(store.set_secret_value("auth.token", "t3").is_err());
  backend->clear_failures();
  // A failed write also holds back reads of that account, so the window must pass before the store
  // is asked again. The value is then still "t2", because "t3" was never stored.
  clock->advance(KEYRING_FAILURE_WINDOW);
  EXPECT_EQ(store.get_secret_value("auth.token", REMEMBERED), "t2");
  EXPECT_EQ(backend->call_count(Op::Read, "auth.token"), 3u);
}

TEST_F(SecureStoreTest, DataThatIsNotUtf8ReadsAsAbsentWithoutSuppression) {
  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. The read itself worked, so
  // no failure is recorded.
  backend->put("auth.session", std::string("\xC3\x28", 2));
  EXPECT_EQ(store.get_secret_value("auth.session"), std::nullopt);
  EXPECT_FALSE(store.is_suppressed("auth.session"));
}

TEST_F(SecureStoreTest, FailedReadSuppressesThatAccountForTheWindow) {
  const std::string a = post_process_api_key_account("a");
  const std::string b = post_process_api_key_account("b");
  backend->put(a, "key-a");
  backend->put(b, "key-b");
  backend->fail(Op::Read, BROKEN, a);
  testing::LogCapture logs;

  EXPECT_EQ(store.get_secret_value(a), std::nullopt);
  EXPECT_TRUE(logs.contains("Temporarily suppressing repeated keyring prompts for '" + a +
                            "' after error: The interaction is not allowed"));
  // From here the backend would answer, so an empty result for the first account can only come
  // from the suppression.
  backend->clear_failures();

  EXPECT_EQ(store.get_secret_value(b), "key-b") << "other accounts are not suppressed";
  clock->advance(std::chrono::milliseconds(599'900));
  EXPECT_EQ(store.get_secret_value(a), std::nullopt);
  EXPECT_EQ(backend->call_count(Op::Read, a), 1u) << "suppressed reads never reach the store";

  // 599,900 ms and 100 ms make exactly 600 s; the window is already over at its end point, not one
  // tick later.
  clock->advance(std::chrono::milliseconds(100));
  EXPECT_EQ(store.get_secret_value(a), "key-a") << "600 s after the failure the store is asked again";
  EXPECT_EQ(backend->call_count(Op::Read, a), 2u);
}

TEST_F(SecureStoreTest, AFailureAfterTheWindowStartsANewWindow) {
  backend->fail(Op::Read, BROKEN);
  EXPECT_EQ(store.get_secret_value("auth.token"), std::nullopt);
  clock->advance(KEYRING_FAILURE_WINDOW);
  EXPECT_EQ(store.get_secret_value("auth.token"), std::nullopt);
  // This is 599 s after the second failure, so it falls inside the window which that failure
  // opened. The read count stays at two.
  clock->advance(std::chrono::seconds(599));
  EXPECT_EQ(store.get_secret_value("auth.token"), std::nullopt);
  EXPECT_EQ(backend->call_count(Op::Read, "auth.token"), 2u);
}

TEST_F(SecureStoreTest, WritesAndDeletesLiftSuppressionAndAreNeverSuppressed) {
  // Without an account name the failure covers both reads below, so both accounts start out
  // suppressed.
  backend->fail(Op::Read, BROKEN);
  (void)store.get_secret_value("auth.token");
  (void)store.get_secret_value("auth.session");
  backend->clear_failures();

  // The write reaches the backend although the account is suppressed, and its success ends the
  // suppression before the window is over.
  ASSERT_TRUE(store.set_secret_value("auth.token", "t").is_ok());
  EXPECT_FALSE(store.is_suppressed("auth.token"));
  EXPECT_EQ(store.get_secret_value("auth.token"), "t");

  ASSERT_TRUE(store.delete_secret_value("auth.session").is_ok()) << "no item: success";
  EXPECT_FALSE(store.is_suppressed("auth.session"));
}

TEST_F(SecureStoreTest, FailureMessagesAndWhetherTheyAreRemembered) {
  struct Case {
    Op op;
    SecretStatus status;
    std::string message;
    bool remembered;
  };
  // An invalid attribute is a fault in the request, not in the keyring, so it is not remembered. A
  // failed delete carries the backend's bare text, while a failed write adds which kind of failure
  // it was.
  const Case cases[] = {
      {Op::Write, {SecretStatusKind::Unavailable, "no keyring"},
       "Failed to write secure value 'acct': Couldn't access platform secure storage: no keyring", true},
      {Op::Write, {SecretStatusKind::Failure, "locked"},
       "Failed to write secure value 'acct': Platform secure storage failure: locked", true},
      {Op::Write, {SecretStatusKind::InvalidAttribute, "Attribute account is invalid: must not be empty"},
       "Failed to access secure store: Attribute account is invalid: must not be empty", false},
      {Op::Remove, {SecretStatusKind::Failure, "denied"}, "Failed to delete secure value 'acct': denied", true},
  };
  for (const auto& c : cases) {
    // The cases share one account, so both the backend's failure and the store's memory of it are
    // cleared, or one case would decide the next.
    backend->clear_failures();
    store.clear_keyring_failure("acct");
    backend->fail(c.op, c.status);
    testing::LogCapture logs;
    const Result<void> r = c.op == Op::Write ? store.set_secret_value("acct", "v") : store.delete_secret_value("acct");
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), c.message);
    EXPECT_EQ(store.is_suppressed("acct"), c.remembered) << c.message;
    EXPECT_EQ(logs.contains("Temporarily suppressing repeated keyring prompts for 'acct'"), c.remembered);
  }
}

TEST_F(SecureStoreTest, ProviderSettersStoreKeysUnchangedAndDeleteBlankOnes) {
  backend->put("settings.post_process_api_key.brindlow-cloud", "old");
  backend->put("settings.cloud_transcription_api_key.groq", "old");

  // U+3000 is the ideographic space, outside ASCII, so the blank test has to know Unicode white
  // space. The old value put in above makes the deletion visible.
  ASSERT_TRUE(store.set_post_process_api_key("brindlow-cloud", " \t\u3000 ").is_ok());
  EXPECT_EQ(backend->stored("settings.post_process_api_key.brindlow-cloud"), std::nullopt);

  // A key with visible characters is stored with its outer spaces; trimming serves only to decide
  // whether it is blank.
  ASSERT_TRUE(store.set_cloud_transcription_api_key("groq", " gsk ").is_ok());
  EXPECT_EQ(backend->stored("settings.cloud_transcription_api_key.groq"), " gsk ");
  ASSERT_TRUE(store.set_cloud_transcription_api_key("groq", "").is_ok());
  EXPECT_EQ(backend->stored("settings.cloud_transcription_api_key.groq"), std::nullopt);
}

}  // namespace
}  // namespace brindlow::security
