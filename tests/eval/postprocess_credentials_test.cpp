/*
 * Checks how the benchmark finds its settings and its API key. Environment variables are laid over
 * the default settings, a URL is accepted only over https or on this machine, and the key then
 * comes from a source that depends on the provider. For the cloud provider the stored session is
 * read, refreshed at the account service when it can be, and written back, with the separate
 * account token as the last resort. The tests fill the fixture's environment and in-memory secret
 * store before each call, and table rows get a fresh fixture so that no stored value reaches the
 * next row.
 */
#include "eval/postprocess_benchmark/credentials.h"

#include <gtest/gtest.h>

#include "postprocess_fixture.h"
#include "settings/builtin_post_process.h"
#include "settings/defaults.h"
#include "support/account_stand_in.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

using testing::AccountStandIn;
using testing::PostprocessFixture;
using testing::RefreshAnswer;
using Op = os::MemorySecretStore::Op;

TEST(BenchmarkSettings, EnvironmentOverridesApplyOnlyWhenUsable) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> env;
    std::string provider_id;
    std::string language;
    // Entries laid over the default model map; the other defaults must stay as they are.
    std::map<std::string, std::string> extra_models;
  };
  const std::string cloud(settings::BRINDLOW_CLOUD_PROVIDER_ID);
  // An unset language and an undecodable one both give "fr", but a blank one keeps the default
  // from the settings. Blankness is judged on the trimmed text, while the value itself is stored
  // as it came, so " m1 " keeps its spaces. An unknown provider id is accepted at this stage.
  const Row rows[] = {
      {"nothing set", {}, cloud, "fr", {}},
      {"blank language keeps the built-in default", {{"BRINDLOW_BENCH_LANGUAGE", "   "}}, cloud,
       settings::get_default_settings().selected_language, {}},
      {"language not UTF-8", {{"BRINDLOW_BENCH_LANGUAGE", "\xff"}}, cloud, "fr", {}},
      {"language", {{"BRINDLOW_BENCH_LANGUAGE", "de"}}, cloud, "de", {}},
      {"blank provider id ignored", {{"BRINDLOW_BENCH_PROVIDER_ID", " \t"}}, cloud, "fr", {}},
      {"model for an unknown provider is added untrimmed",
       {{"BRINDLOW_BENCH_PROVIDER_ID", "nowhere"}, {"BRINDLOW_BENCH_MODEL", " m1 "}}, "nowhere", "fr",
       {{"nowhere", " m1 "}}},
      {"model replaces the cloud default", {{"BRINDLOW_BENCH_MODEL", "m2"}}, cloud, "fr", {{cloud, "m2"}}},
  };
  for (const Row& row : rows) {
    PostprocessFixture f;
    // Replaces the whole map, so only the variables of the row are set.
    f.env = row.env;
    auto loaded = load_benchmark_settings(f.context());
    ASSERT_TRUE(loaded.is_ok()) << row.name << ": " << loaded.error();
    settings::AppSettings expected = settings::get_default_settings();
    expected.post_process_provider_id = row.provider_id;
    expected.selected_language = row.language;
    for (const auto& [id, model] : row.extra_models) expected.post_process_models[id] = model;
    // The complete settings are compared, so an override that also touched some other field would
    // fail here.
    EXPECT_EQ(loaded.value(), expected) << row.name;
  }
}

TEST(BenchmarkSettings, BaseUrlMustNameAProviderAndPassTheCheck) {
  PostprocessFixture f;
  // The URL has to be written into a provider's entry, so an unknown id becomes an error once a
  // base URL is given. With a model name alone the same id loads, as the table above shows.
  f.env = {{"BRINDLOW_BENCH_PROVIDER_ID", "nowhere"}, {"BRINDLOW_BENCH_BASE_URL", "https://x.example/v1"}};
  auto unknown = load_benchmark_settings(f.context());
  ASSERT_TRUE(unknown.is_err());
  EXPECT_EQ(unknown.error(), "Unknown provider 'nowhere' for benchmark");

  f.env = {{"BRINDLOW_BENCH_BASE_URL", "http://127.0.0.1:8123/v1/"}};
  auto local = load_benchmark_settings(f.context());
  ASSERT_TRUE(local.is_ok());
  // The slash at the end is kept; the check accepts or refuses the URL but does not rewrite it.
  EXPECT_EQ(local.value().post_process_providers.front().base_url, "http://127.0.0.1:8123/v1/");

  // In the second URL "localhost" is only the user name, and the real host follows the "@". The
  // last one merely starts with "localhost". Comparing the beginning of the text would let both
  // through, so the host has to be cut out exactly.
  for (const char* refused : {"http://models.example/v1", "http://localhost:1@evil.example/v1", "ftp://127.0.0.1/",
                              "https://user:pw@host.example/v1", "http://localhost.evil.example/v1"}) {
    f.env = {{"BRINDLOW_BENCH_BASE_URL", refused}};
    auto outcome = load_benchmark_settings(f.context());
    ASSERT_TRUE(outcome.is_err()) << refused;
    EXPECT_EQ(outcome.error(), "BRINDLOW_BENCH_BASE_URL must use https:// or point to localhost/127.0.0.1");
  }
}

TEST(BaseUrlCheck, AllowsHttpsAndThisMachineOnly) {
  // The host must match exactly: the neighbouring loopback address is refused too. A port has to
  // be all digits, a query straight after the host is not accepted, and the scheme is compared in
  // lower case only. User information is refused even with https.
  const std::pair<const char*, bool> rows[] = {
      {"https://api.example/v1", true},      {"http://localhost", true},
      {"http://localhost:8080/v1", true},    {"http://127.0.0.1:5/x", true},
      {"http://127.0.0.2/v1", false},        {"http://localhost:80x/v1", false},
      {"http://localhost:1@evil/v1", false}, {"https://a@evil.example/v1", false},
      {"http://localhost?x=1", false},       {"HTTP://localhost/v1", false},
      {"", false},
  };
  for (const auto& [url, allowed] : rows) EXPECT_EQ(is_allowed_eval_base_url(url), allowed) << url;
}

TEST(AuthApiBaseUrl, SourcesInOrderWithTheirCleaning) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<std::string> env_file;
    std::optional<std::string> expected;
  };
  // The BRINDLOW variable comes first, then the VITE one, then the file. A value that is empty
  // once cleaned passes the turn on, as the lone slash does. The URL check comes after the choice,
  // so a refused URL ends the search with no result even though the file holds a good one. Spaces
  // are trimmed before the quotes are removed, which is why a space inside the quotes stays.
  const Row rows[] = {
      {"nothing anywhere", {}, std::nullopt, std::nullopt},
      {"two trailing slashes", {{"BRINDLOW_AUTH_API_URL", " https://auth.example// "}}, std::nullopt,
       "https://auth.example"},
      {"a lone slash counts as unset",
       {{"BRINDLOW_AUTH_API_URL", "/"}, {"VITE_AUTH_API_URL", "https://vite.example/"}}, std::nullopt,
       "https://vite.example"},
      {"variables win over the file", {{"VITE_AUTH_API_URL", "https://vite.example"}},
       "VITE_AUTH_API_URL=https://file.example\n", "https://vite.example"},
      {"quotes and slash stripped", {}, "VITE_AUTH_API_URL = \"'https://file.example/'\"\n", "https://file.example"},
      {"commented line ignored", {}, "# VITE_AUTH_API_URL=https://old.example\n", std::nullopt},
      {"empty value then a later line", {}, "VITE_AUTH_API_URL=\nVITE_AUTH_API_URL=https://later.example\n",
       "https://later.example"},
      {"a line without '=' is skipped", {}, "just words\nVITE_AUTH_API_URL=https://after.example",
       "https://after.example"},
      {"spaces inside the quotes stay", {}, "VITE_AUTH_API_URL= \"https://spaced.example \" \n",
       "https://spaced.example "},
      {"CRLF lines", {}, "OTHER=1\r\nVITE_AUTH_API_URL=https://crlf.example\r\n", "https://crlf.example"},
      {"other keys only", {}, "AUTH_URL=https://no.example\n", std::nullopt},
      {"a refused URL counts as none", {{"BRINDLOW_AUTH_API_URL", "http://auth.example"}},
       "VITE_AUTH_API_URL=https://file.example\n", std::nullopt},
      {"loopback http allowed", {}, "VITE_AUTH_API_URL=http://127.0.0.1:9000/\n", "http://127.0.0.1:9000"},
  };
  for (const Row& row : rows) {
    PostprocessFixture f;
    f.env = row.env;
    // Without a value no file is written at all, which covers the case of a missing file.
    if (row.env_file) f.write_env_file(*row.env_file);
    EXPECT_EQ(load_auth_api_base_url(f.context()), row.expected) << row.name;
  }
}

TEST(StoredCloudSessionForm, ReadsStrictlyAndNeverQuotesAValue) {
  struct Row {
    const char* text;
    std::optional<StoredCloudSession> expected;
    const char* error_part;
  };
  // Unknown fields are ignored, and a null refresh token reads the same as an absent one. A
  // missing, repeated or wrongly typed token and text after the closing brace are errors.
  const Row rows[] = {
      {R"({"token":"t1","refresh_token":"r1"})", StoredCloudSession{"t1", "r1"}, nullptr},
      {R"({"token":"t1","refresh_token":null,"user":{"id":3}})", StoredCloudSession{"t1", std::nullopt}, nullptr},
      {R"({"token":"t1"})", StoredCloudSession{"t1", std::nullopt}, nullptr},
      {R"({"refresh_token":"r1"})", std::nullopt, "missing field `token`"},
      {R"({"token":5})", std::nullopt, "invalid type"},
      {R"({"token":"a","token":"b"})", std::nullopt, "duplicate field `token`"},
      {R"({"token":"a"} x)", std::nullopt, "trailing characters"},
      {R"("secret-token-text")", std::nullopt, "invalid type: string, expected"},
      {"not json", std::nullopt, "line 1 column"},
  };
  for (const Row& row : rows) {
    auto parsed = parse_stored_cloud_session(row.text);
    // The presence of an expected session selects the branch. error_part is null only in rows that
    // succeed; find must not be given a null pointer, so each new error row needs a text.
    if (row.expected) {
      ASSERT_TRUE(parsed.is_ok()) << row.text << ": " << parsed.error();
      EXPECT_EQ(parsed.value(), *row.expected);
    } else {
      ASSERT_TRUE(parsed.is_err()) << row.text;
      EXPECT_NE(parsed.error().find(row.error_part), std::string::npos) << parsed.error();
      // These messages can end up in what the user sees, so they may name the type that was found
      // but not repeat the stored value.
      EXPECT_EQ(parsed.error().find("secret-token-text"), std::string::npos) << parsed.error();
    }
  }
  // An absent refresh token is written as null and not left out, and the token always comes first.
  // Reading the text back gives the same session.
  EXPECT_EQ(serialize_stored_cloud_session({"t", std::nullopt}), R"({"token":"t","refresh_token":null})");
  EXPECT_EQ(serialize_stored_cloud_session({"t", "r"}), R"({"token":"t","refresh_token":"r"})");
}

TEST(ResolveApiKey, OtherProvidersTakeEnvironmentThenSettingsThenStore) {
  const std::string no_key =
      "No API key available for provider 'openai'. Set BRINDLOW_BENCH_API_KEY or configure the provider in Brindlow.";
  struct Row {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<std::string> settings_key;
    std::optional<std::string> stored;
    bool store_fails;
    std::string expected;  // the key, or the error text
    bool is_error;
  };
  // The first value that is not blank wins, and it is returned with its spaces. A blank value
  // counts as absent at all three levels, the store included. A store that fails gives its own
  // message, so a locked keyring is not mistaken for a key that was never set.
  const Row rows[] = {
      {"environment, untrimmed", {{"BRINDLOW_BENCH_API_KEY", "  sk-env  "}}, "sk-settings", "sk-stored", false,
       "  sk-env  ", false},
      {"blank environment falls through", {{"BRINDLOW_BENCH_API_KEY", "  "}}, "sk-settings", std::nullopt, false,
       "sk-settings", false},
      {"settings map", {}, " sk-settings ", "sk-stored", false, " sk-settings ", false},
      {"blank settings entry, store", {}, "   ", "sk-stored", false, "sk-stored", false},
      {"store", {}, std::nullopt, "sk-stored", false, "sk-stored", false},
      {"blank stored key", {}, std::nullopt, "  ", false, no_key, true},
      {"nothing", {}, std::nullopt, std::nullopt, false, no_key, true},
      {"store failure", {}, std::nullopt, std::nullopt, true, "Failed to access secure store: keyring locked", true},
  };
  for (const Row& row : rows) {
    PostprocessFixture f;
    f.env = row.env;
    settings::AppSettings s = settings::get_default_settings();
    if (row.settings_key) s.post_process_api_keys["openai"] = *row.settings_key;
    // Stored keys have one entry per provider, with the provider id at the end of the name.
    if (row.stored) f.secrets->put("settings.post_process_api_key.openai", *row.stored);
    // Only noticed when the search gets as far as the store, so this row sets neither a variable
    // nor a settings key.
    if (row.store_fails) f.secrets->fail(Op::Read, {os::SecretStatusKind::Failure, "keyring locked"});
    auto key = resolve_api_key(f.context(), s, "openai");
    if (row.is_error) {
      ASSERT_TRUE(key.is_err()) << row.name;
      EXPECT_EQ(key.error(), row.expected) << row.name;
    } else {
      ASSERT_TRUE(key.is_ok()) << row.name << ": " << key.error();
      EXPECT_EQ(key.value(), row.expected) << row.name;
    }
  }
}

TEST(ResolveApiKey, CloudProviderUsesTheStoredSignInAndItsRefresh) {
  const std::string none = "No Brindlow Cloud auth token found in keyring for benchmark run";
  struct Row {
    const char* name;
    std::optional<std::string> session;
    std::optional<std::string> token;
    RefreshAnswer answer;
    std::string expected;  // key or error
    bool is_error;
    std::size_t refresh_requests;
    // What the store must hold afterwards; nullopt means that the entry does not exist. A failed
    // refresh therefore has to leave the session text unchanged and must not create an account
    // token.
    std::optional<std::string> stored_token_after;
    std::optional<std::string> stored_session_after;
  };
  const std::string old_session = R"({"token":"tok-old","refresh_token":"refresh-old"})";
  // Refreshing needs a usable session token and a refresh token that is not empty. If the service
  // refuses, redirects or answers badly, the old token is still used. A session that is blank or
  // unreadable leads to the account token, which is returned even when blank. When nothing is
  // left, the error names the first failure in brackets, which repeats the sentence if that
  // failure was the same. Column 15 in the last row is the end of the text: 13 letters and hyphens
  // plus two quotes.
  const Row rows[] = {
      {"new pair stored, new token used", old_session, std::nullopt, RefreshAnswer::NewPair, "token-new", false, 1,
       "token-new", R"({"token":"token-new","refresh_token":"refresh-new"})"},
      {"token only: refresh token stored as null", old_session, std::nullopt, RefreshAnswer::TokenOnly, "token-new",
       false, 1, "token-new", R"({"token":"token-new","refresh_token":null})"},
      {"401 keeps the stored sign-in", old_session, std::nullopt, RefreshAnswer::Unauthorized, "tok-old", false, 1,
       std::nullopt, old_session},
      {"blank new token counts as failed", old_session, std::nullopt, RefreshAnswer::BlankToken, "tok-old", false, 1,
       std::nullopt, old_session},
      {"malformed answer", old_session, std::nullopt, RefreshAnswer::Malformed, "tok-old", false, 1, std::nullopt,
       old_session},
      {"redirect not followed", old_session, std::nullopt, RefreshAnswer::Redirect, "tok-old", false, 1, std::nullopt,
       old_session},
      {"empty refresh token: no request", R"({"token":"tok-old","refresh_token":""})", std::nullopt,
       RefreshAnswer::NewPair, "tok-old", false, 0, std::nullopt, R"({"token":"tok-old","refresh_token":""})"},
      {"blank stored token falls back to auth.token", R"({"token":"  "})", "tok-account", RefreshAnswer::NewPair,
       "tok-account", false, 0, "tok-account", R"({"token":"  "})"},
      {"session not JSON, account token", "garbage", "tok-account", RefreshAnswer::NewPair, "tok-account", false, 0,
       "tok-account", "garbage"},
      {"auth.token returned even when blank", std::nullopt, " ", RefreshAnswer::NewPair, " ", false, 0, " ",
       std::nullopt},
      {"nothing stored: the sentence twice", std::nullopt, std::nullopt, RefreshAnswer::NewPair,
       none + " (" + none + ")", true, 0, std::nullopt, std::nullopt},
      {"session not JSON, nothing else", "\"tok-in-string\"", std::nullopt, RefreshAnswer::NewPair,
       none + " (Failed to parse stored cloud auth session: invalid type: string, expected struct "
              "StoredCloudSession at line 1 column 15)",
       true, 0, std::nullopt, "\"tok-in-string\""},
  };
  for (const Row& row : rows) {
    PostprocessFixture f;
    AccountStandIn account;
    // The added slash has to be cleaned away before the refresh path is appended. The API key
    // variable is set in every row to show that the cloud provider does not use it.
    f.env = {{"BRINDLOW_AUTH_API_URL", account.base_url() + "/"}, {"BRINDLOW_BENCH_API_KEY", "sk-env-ignored"}};
    if (row.session) f.secrets->put("auth.session", *row.session);
    if (row.token) f.secrets->put("auth.token", *row.token);
    account.set_answer(row.answer);
    auto key = resolve_api_key(f.context(), settings::get_default_settings(), "brindlow-cloud");
    if (row.is_error) {
      ASSERT_TRUE(key.is_err()) << row.name;
      EXPECT_EQ(key.error(), row.expected) << row.name;
    } else {
      ASSERT_TRUE(key.is_ok()) << row.name << ": " << key.error();
      EXPECT_EQ(key.value(), row.expected) << row.name;
    }
    std::size_t refreshes = 0;
    // Each comparison adds 0 or 1, which counts the requests to the refresh path.
    for (const auto& r : account.requests()) refreshes += r.path == "/auth/refresh";
    EXPECT_EQ(refreshes, row.refresh_requests) << row.name;
    // The total must equal the refresh count, so a request to any other path, such as a redirect's
    // target, fails the row.
    EXPECT_EQ(account.requests().size(), row.refresh_requests) << row.name << ": a redirect was followed";
    // The message, with its front() on the list, is evaluated only when the check fails, and then
    // the list has an entry.
    EXPECT_TRUE(account.refusals().empty()) << row.name << ": " << account.refusals().front();
    EXPECT_EQ(f.secrets->stored("auth.token"), row.stored_token_after) << row.name;
    EXPECT_EQ(f.secrets->stored("auth.session"), row.stored_session_after) << row.name;
  }
}

TEST(ResolveApiKey, RefreshedTokenOnlySessionSendsNoSecondRequest) {
  PostprocessFixture f;
  AccountStandIn account;
  f.env = {{"BRINDLOW_AUTH_API_URL", account.base_url()}};
  // Stored with a space on either side, so the trimming seen in the request body is the work of
  // the code under test.
  f.secrets->put("auth.session", R"({"token":"tok-old","refresh_token":" refresh-old "})");
  account.set_answer(RefreshAnswer::TokenOnly);
  const auto s = settings::get_default_settings();
  ASSERT_EQ(resolve_api_key(f.context(), s, "brindlow-cloud").value_or("?"), "token-new");
  // The first call stored the new token with a null refresh token. The second one reads that
  // session, has nothing to refresh with, and returns the same token without a request.
  ASSERT_EQ(resolve_api_key(f.context(), s, "brindlow-cloud").value_or("?"), "token-new");
  ASSERT_EQ(account.requests().size(), 1u);
  const testing::AccountRequest request = account.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, R"({"refresh_token":"refresh-old"})") << "the refresh token is sent trimmed";
}

TEST(ResolveApiKey, CloudStoreFailuresAndRefusedAccountUrl) {
  const auto s = settings::get_default_settings();
  {
    PostprocessFixture f;
    // No entry is named, so every read fails. The store's own message then comes out directly,
    // without the sentence about a missing token.
    f.secrets->fail(Op::Read, {os::SecretStatusKind::Unavailable, "no keyring"});
    auto key = resolve_api_key(f.context(), s, "brindlow-cloud");
    ASSERT_TRUE(key.is_err());
    EXPECT_EQ(key.error(), "Failed to access secure store: no keyring");
  }
  {
    // The session read fails, the last attempt finds the account token.
    PostprocessFixture f;
    f.secrets->put("auth.token", "tok-account");
    // The failure is limited to the session entry, so the account token can still be read.
    f.secrets->fail(Op::Read, {os::SecretStatusKind::Failure, "locked"}, "auth.session");
    EXPECT_EQ(resolve_api_key(f.context(), s, "brindlow-cloud").value_or("?"), "tok-account");
  }
  {
    // A failed write after a refresh: the old token is not used.
    PostprocessFixture f;
    AccountStandIn account;
    f.env = {{"BRINDLOW_AUTH_API_URL", account.base_url()}};
    f.secrets->put("auth.session", R"({"token":"tok-old","refresh_token":"refresh-old"})");
    // Unlike a refused refresh, this one succeeded, so the service may no longer accept the old
    // token. The call falls through to the account token, finds none, and reports the failed write
    // as the reason.
    f.secrets->fail(Op::Write, {os::SecretStatusKind::Failure, "read-only"}, "auth.token");
    auto key = resolve_api_key(f.context(), s, "brindlow-cloud");
    ASSERT_TRUE(key.is_err());
    EXPECT_EQ(key.error(), "No Brindlow Cloud auth token found in keyring for benchmark run (Failed to write secure "
                           "value 'auth.token': Platform secure storage failure: read-only)");
  }
  {
    // The refresh token never travels to a URL the check refuses.
    PostprocessFixture f;
    AccountStandIn account;
    std::string plain = account.base_url();
    // The text replaced is 9 characters long. The new address is still a loopback one, but the URL
    // check accepts only the exact name or number.
    plain.replace(plain.find("127.0.0.1"), 9, "127.0.0.2");
    f.env = {{"BRINDLOW_AUTH_API_URL", plain}};
    f.secrets->put("auth.session", R"({"token":"tok-old","refresh_token":"refresh-old"})");
    // A refused account URL counts as no URL, so the refresh is skipped and the stored token is
    // used as it is.
    EXPECT_EQ(resolve_api_key(f.context(), s, "brindlow-cloud").value_or("?"), "tok-old");
    EXPECT_TRUE(account.requests().empty());
  }
}

TEST(RefreshCloudSession, ErrorTextsNameTheFailure) {
  PostprocessFixture f;
  AccountStandIn account;
  account.set_answer(RefreshAnswer::Unauthorized);
  // Called directly with two slashes at the end, so this function cleans the URL itself and does
  // not rely on its caller. resolve_api_key hides these errors by going on with the old token;
  // here their texts can be seen.
  auto refused = refresh_cloud_session(f.context(), account.base_url() + "//", "refresh-old");
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error(), R"(Auth refresh request failed with status 401 Unauthorized: {"error":"invalid_refresh_token"})");

  account.set_answer(RefreshAnswer::Malformed);
  auto malformed = refresh_cloud_session(f.context(), account.base_url(), "refresh-old");
  ASSERT_TRUE(malformed.is_err());
  EXPECT_EQ(malformed.error().rfind("Failed to parse auth refresh response: ", 0), 0u) << malformed.error();

  // The answer is set again before each call. A redirect is reported like any other status that is
  // not a success, with its code, and is not followed.
  account.set_answer(RefreshAnswer::Redirect);
  auto redirected = refresh_cloud_session(f.context(), account.base_url(), "refresh-old");
  ASSERT_TRUE(redirected.is_err());
  EXPECT_EQ(redirected.error().rfind("Auth refresh request failed with status 307 Temporary Redirect: ", 0), 0u)
      << redirected.error();

  // Without a connection there is no status to report, so the text goes straight from "failed" to
  // the cause.
  auto unreachable = refresh_cloud_session(f.context(), "http://127.0.0.1:9", "refresh-old");
  ASSERT_TRUE(unreachable.is_err());
  EXPECT_EQ(unreachable.error().rfind("Auth refresh request failed: ", 0), 0u) << unreachable.error();
  EXPECT_TRUE(account.refusals().empty());
}

}  // namespace
}  // namespace brindlow::eval::postprocess_benchmark
