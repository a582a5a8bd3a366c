/*
 * Checks the move of API keys from plaintext settings maps into the secret store, and the filling
 * of those maps from the store. Migration writes each real key under an account made of a settings
 * prefix and the provider name, then blanks the map entry. Hydration goes the other way for the
 * listed providers.
 */
#include <gtest/gtest.h>

#include "os/fake/memory_secret_store.h"
#include "security/secret_migration.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace brindlow::security {
namespace {

using os::MemorySecretStore;
using Op = MemorySecretStore::Op;

class SecretMigration : public ::testing::Test {
 protected:
  std::shared_ptr<MemorySecretStore> backend = std::make_shared<MemorySecretStore>();
  SecureStore store{backend, std::make_shared<testing::FakeClock>()};
};

TEST_F(SecretMigration, MovesOnlyRealKeysAndBlanksThem) {
  // Only "a" holds a real key here: "b" and "d" are blank, and "c" is the marker even with spaces
  // around it. The key moves with its own spaces, and skipped entries keep their exact text.
  ApiKeyMap post{{"a", " key-a "}, {"b", ""}, {"c", " __configured__ "}, {"d", "\t "}};
  ApiKeyMap cloud{{"groq", "gsk"}};
  EXPECT_TRUE(migrate_plaintext_secrets_to_secure_store(store, post, cloud));
  EXPECT_EQ(post, (ApiKeyMap{{"a", ""}, {"b", ""}, {"c", " __configured__ "}, {"d", "\t "}}));
  EXPECT_EQ(cloud, (ApiKeyMap{{"groq", ""}}));
  EXPECT_EQ(backend->stored("settings.post_process_api_key.a"), " key-a ");
  EXPECT_EQ(backend->stored("settings.cloud_transcription_api_key.groq"), "gsk");
  EXPECT_EQ(backend->item_count(), 2u);
  for (const auto& call : backend->calls()) EXPECT_NE(call.op, Op::Remove) << "migration never deletes";

  // The first pass left only blanks and the marker, so a second pass reports no change.
  EXPECT_FALSE(migrate_plaintext_secrets_to_secure_store(store, post, cloud)) << "nothing left to move";
}

TEST_F(SecretMigration, AFailedWriteKeepsThatKeyAndWarnsWithoutTheSecret) {
  backend->fail(Op::Write, {os::SecretStatusKind::Failure, "locked"}, "settings.post_process_api_key.a");
  ApiKeyMap post{{"a", "secret-a"}, {"b", "secret-b"}};
  ApiKeyMap cloud;
  testing::LogCapture logs;
  // True because "b" was moved. The entry for "a" keeps its key, since blanking it after a failed
  // write would lose the only copy.
  EXPECT_TRUE(migrate_plaintext_secrets_to_secure_store(store, post, cloud));
  EXPECT_EQ(post, (ApiKeyMap{{"a", "secret-a"}, {"b", ""}}));
  EXPECT_TRUE(logs.contains("Failed to migrate secure API key for provider 'a' to OS credential storage: "
                            "Failed to write secure value 'settings.post_process_api_key.a': "
                            "Platform secure storage failure: locked"));
  for (const auto& m : logs.messages()) EXPECT_EQ(m.find("secret-a"), std::string::npos) << m;
}

TEST_F(SecretMigration, HydrationFillsListedProvidersAndLeavesOthers) {
  backend->put("settings.post_process_api_key.A", "stored-a");
  backend->put("settings.cloud_transcription_api_key.groq", "stored-groq");
  backend->put("settings.cloud_transcription_api_key.other", "never-read");
  ApiKeyMap post{{"B", "__configured__"}, {"C", "c-value"}};
  ApiKeyMap cloud{{"other", "kept"}};
  hydrate_secure_secrets(store, {"A", "B"}, post, "groq", cloud);
  // "A" was missing from the map and is added, "B" has nothing stored so its marker becomes blank,
  // and "C" is not listed and stays.
  EXPECT_EQ(post, (ApiKeyMap{{"A", "stored-a"}, {"B", ""}, {"C", "c-value"}}));
  EXPECT_EQ(cloud, (ApiKeyMap{{"groq", "stored-groq"}, {"other", "kept"}}));
  EXPECT_EQ(backend->call_count(Op::Read, "settings.cloud_transcription_api_key.other"), 0u);
}

TEST_F(SecretMigration, HydrationKeepsTheMapValueWhenTheStoreCannotBeRead) {
  backend->fail(Op::Read, {os::SecretStatusKind::Failure, "denied"});
  ApiKeyMap post{{"A", "in-memory"}};
  ApiKeyMap cloud;
  hydrate_secure_secrets(store, {"A"}, post, "groq", cloud);
  EXPECT_EQ(post, (ApiKeyMap{{"A", "in-memory"}}));
  // With no earlier value to keep, the failed read still leaves a blank entry for the provider.
  EXPECT_EQ(cloud, (ApiKeyMap{{"groq", ""}}));
}

}  // namespace
}  // namespace brindlow::security
