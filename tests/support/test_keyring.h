#pragma once
// Drives the keyring daemon that scripts/test-env starts (its login keyring
// is unlocked with the password "brindlow-test"): restarts it, locks and
// unlocks its login keyring without any prompt. Only for tests run under
// scripts/test-env (BRINDLOW_TEST_KEYRING set); nothing here touches a
// keyring of the person's.

#include <string>

namespace brindlow::testing {

// The password scripts/test-env unlocks the login keyring with.
inline constexpr const char* TEST_KEYRING_PASSWORD = "brindlow-test";

// The process id of the daemon that owns the Secret Service name; 0 when none.
unsigned keyring_daemon_pid();

// Starts a new daemon in place of the running one (its login keyring
// unlocked) and waits until the new one owns the service; the error, if any.
std::string restart_keyring_daemon();

// Locks (unlocks) the login keyring over D-Bus; the error, if any.
std::string lock_login_keyring();
std::string unlock_login_keyring();

}  // namespace brindlow::testing
