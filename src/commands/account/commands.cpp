/*
 * Builds the commands through which the front end reads, writes and clears the account's token and
 * session, and the one that starts a browser sign-in. The factories read, write and clear each
 * return a body bound to one account, and declarations() pairs those bodies with command names.
 * Each credential body goes through credential_store first, so a wrong window or a store that is
 * not ready ends the call before a secret is touched.
 */
#include "commands/account/commands.h"

#include "commands/account/sign_in.h"
#include "command_kit/command_declaration.h"
#include "security/secret_store.h"
#include "settings/persistence.h"

namespace brindlow::commands::account {
namespace {

using command_kit::app_handle;
using command_kit::arg;
using command_kit::calling_window;
using command_kit::CallingWindow;
using command_kit::declare;
using security::AUTH_SESSION_ACCOUNT;
using security::AUTH_TOKEN_ACCOUNT;
using Text = std::optional<std::string>;

constexpr command_kit::WindowRule MAIN_ONLY = command_kit::WindowRule::MainWindowOnly;

// The store behind the credentials, for the main window only: no other
// window is given a way to the account's secrets.
Result<std::shared_ptr<brindlow::settings::SettingsStore>> credential_store(const CallingWindow& window,
                                                                  const shell::AppHandle& app) {
  // Checked before the store is looked up, and here as well as in the declarations, so that the
  // body itself refuses another window.
  BRINDLOW_TRY(command_kit::require_main_window(window, command_kit::SECURE_CREDENTIAL_WINDOW_MESSAGE));
  auto store = brindlow::settings::settings_store(app);
  // Turning a null store into an error here lets the bodies dereference twice, once for the Result
  // and once for the pointer, with no check of their own.
  if (!store) return err("Failed to access secure store: the store is not ready");
  return store;
}

// True for an empty text too, as the search then finds nothing. Only these six ASCII characters
// count: a no-break space is text.
bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// The credential commands differ only in the account they touch and, for
// the writes, in whether a blank text removes it.
auto read(const char* account) {
  // Captures the pointer, not the characters, so the account name must live as long as the
  // command; the same holds for write and clear.
  return [account](const CallingWindow& window, const shell::AppHandle& app) -> Result<Text> {
    auto store = credential_store(window, app);
    if (store.is_err()) return std::move(store).take_error();
    return (*store)->secure().get_secret_value(account);
  };
}

// `blank_deletes`: a text that is only white space removes the account.
auto write(const char* account, bool blank_deletes) {
  return [account, blank_deletes](const CallingWindow& window, const shell::AppHandle& app,
                                  const std::string& value) -> Result<void> {
    auto store = credential_store(window, app);
    if (store.is_err()) return std::move(store).take_error();
    // With the flag set, a text of two spaces removes the account; without it, the two spaces are
    // stored. Other text is stored as it came, outer spaces included.
    if (blank_deletes && blank(value)) return (*store)->secure().delete_secret_value(account);
    return (*store)->secure().set_secret_value(account, value);
  };
}

auto clear(const char* account) {
  return [account](const CallingWindow& window, const shell::AppHandle& app) -> Result<void> {
    auto store = credential_store(window, app);
    if (store.is_err()) return std::move(store).take_error();
    return (*store)->secure().delete_secret_value(account);
  };
}

}  // namespace

// Every credential command is a round trip to the keyring, which may wait
// for seconds behind an unlock prompt: off the main thread, and in call
// order, so a read after a write answers what was written.
std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  // The sources after the body fill its parameters by position, calling_window() first and
  // app_handle() second, with an arg after them, so their order must follow the lambda's.
  c.push_back(declare({.name = "load_secure_auth_token", .after = "reset_all_settings", .window = MAIN_ONLY, .in_call_order = true},
                      read(AUTH_TOKEN_ACCOUNT), calling_window(), app_handle()));
  c.push_back(declare({.name = "store_secure_auth_token", .window = MAIN_ONLY, .in_call_order = true},
                      write(AUTH_TOKEN_ACCOUNT, false), calling_window(), app_handle(), arg<std::string>("token")));
  c.push_back(declare({.name = "get_secure_auth_token", .after = "set_app_context_enabled", .window = MAIN_ONLY, .in_call_order = true},
                      read(AUTH_TOKEN_ACCOUNT), calling_window(), app_handle()));
  // Unlike store_secure_auth_token, a blank token here has the effect of clear_secure_auth_token.
  c.push_back(declare({.name = "set_secure_auth_token", .window = MAIN_ONLY, .in_call_order = true},
                      write(AUTH_TOKEN_ACCOUNT, true), calling_window(), app_handle(), arg<std::string>("token")));
  c.push_back(declare({.name = "clear_secure_auth_token", .window = MAIN_ONLY, .in_call_order = true},
                      clear(AUTH_TOKEN_ACCOUNT), calling_window(), app_handle()));
  c.push_back(declare({.name = "get_secure_auth_session", .window = MAIN_ONLY, .in_call_order = true},
                      read(AUTH_SESSION_ACCOUNT), calling_window(), app_handle()));
  // The session is handled as plain text: nothing here parses it, and only a blank one is treated
  // apart.
  c.push_back(declare({.name = "set_secure_auth_session", .window = MAIN_ONLY, .in_call_order = true},
                      write(AUTH_SESSION_ACCOUNT, true), calling_window(), app_handle(),
                      arg<std::string>("session_json")));
  c.push_back(declare({.name = "clear_secure_auth_session", .window = MAIN_ONLY, .in_call_order = true},
                      clear(AUTH_SESSION_ACCOUNT), calling_window(), app_handle()));
  c.push_back(declare(
      {.name = "start_browser_auth", .after = "is_laptop",
       .documentation = " Called by the frontend just before opening the browser for OAuth login.\n"
                        " Records that a login flow is in progress and returns the one-time `state`\n"
                        " that must come back on the deep-link callback. Without this, any app or URL\n"
                        " can hijack the session via a crafted `brindlow://auth-callback?token=...`\n"
                        " link (deep-link CSRF)."},
      [](const shell::AppHandle& app) { return start_browser_auth(app); }, app_handle()));
  return c;
}

}  // namespace brindlow::commands::account
