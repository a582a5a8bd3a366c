/*
 * Routes a launch's argument list to a single action. A sign-in link anywhere in the list wins
 * over the options, and the options are tried in a fixed order, whatever their order on the
 * command line. Toggles and cancel go through the DictationControl found in the app's state at
 * that moment; without it they are dropped with a warning.
 */
#include "app/second_instance.h"

#include "common/log.h"
#include "app/browser_auth.h"
#include "app/main_window.h"
#include "tray/tray.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib");
const logging::Logger SIGNAL_LOG("brindlow_app_lib::platform::signal_handle");

constexpr std::string_view DEEP_LINK_PREFIX = "brindlow://";

void handle_callback_argument(const shell::AppHandle& app, const std::string& argument) {
  // The main window comes forward later, when the front end reports it has
  // taken the token ("desktop-auth-ready").
  if (handle_auth_callback(app, argument, AuthCallbackParameters::LastNonEmpty,
                           "Deep link auth via single-instance, forwarding token before showing app") !=
      AuthCallbackOutcome::Accepted) {
    show_main_window(app);
  }
}

bool has_argument(const std::vector<std::string>& args, std::string_view wanted) {
  for (const auto& arg : args) {
    // Whole-argument match: "--cancel=1" is not "--cancel".
    if (arg == wanted) return true;
  }
  return false;
}

void send_toggle(const shell::AppHandle& app, const std::string& binding_id) {
  auto control = app.try_state<tray::DictationControl>();
  if (!control) {
    SIGNAL_LOG.warn("TranscriptionCoordinator not initialized");
    return;
  }
  control->send_input(binding_id, "CLI", true, false);
}

}  // namespace

void handle_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string&) {
  for (const auto& arg : args) {
    // Searching backwards from position 0 can match only at the start, so a link inside a longer
    // argument is ignored. The first match ends the handling.
    if (arg.size() >= DEEP_LINK_PREFIX.size() && arg.rfind(DEEP_LINK_PREFIX, 0) == 0) {
      handle_callback_argument(app, arg);
      return;
    }
  }
  // With both "--cancel" and "--toggle-transcription" given, only the toggle is sent.
  if (has_argument(args, "--toggle-transcription")) {
    send_toggle(app, "transcribe");
  } else if (has_argument(args, "--toggle-post-process")) {
    send_toggle(app, "transcribe_with_post_process");
  } else if (has_argument(args, "--cancel")) {
    if (auto control = app.try_state<tray::DictationControl>()) {
      control->cancel_current_operation(app);
    } else {
      SIGNAL_LOG.warn("TranscriptionCoordinator not initialized");
    }
  } else {
    show_main_window(app);
  }
}

}  // namespace brindlow::app
