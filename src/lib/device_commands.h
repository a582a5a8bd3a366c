#pragma once
// The front-end commands of the application's folders, the maintenance
// switches (update check, cancel, pause, log level), the audio devices and
// the microphone, the speech model's status and the binding triggers.
//
// Settings changes go through the settings store's update (or the
// registered SettingsAccess in tests that keep settings in memory); without
// either the settings commands fail with SETTINGS_STORE_MISSING_MESSAGE.
// The open commands use the registered os::PathOpener (the shell's opener
// plug-in registers the desktop's); `is_laptop` the registered
// os::PowerSupplies, else this machine's.

#include <vector>

#include "common/app_paths.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

// open_recordings_folder, open_log_dir, open_app_data_dir,
// trigger_update_check, cancel_operation, toggle_pause, set_log_level;
// update_microphone_mode, change_recording_mode, get_microphone_mode,
// get_available_microphones, set_selected_microphone,
// get_selected_microphone, get_available_output_devices,
// set_selected_output_device, get_selected_output_device, play_test_sound,
// check_custom_sounds, set_clamshell_microphone, get_clamshell_microphone,
// is_recording, start_microphone_level_test, stop_microphone_level_test,
// probe_microphone_access, is_laptop; set_model_unload_timeout,
// get_model_load_status, unload_model_manually.
std::vector<CommandEntry> device_commands(const AppPaths& paths);

}  // namespace brindlow::lib
