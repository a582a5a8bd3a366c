// Microphone mode and devices, feedback sounds, the level test and microphone
// probe, the speech model's loading state and the two dictation triggers.
#include "commands/audio/devices.h"
#include "commands/models/status.h"
#include "lib/command_catalogue_rows.h"
#include "settings/mod.h"
#include "settings/recording.h"

namespace brindlow::lib::catalogue_rows {

// The wrapper around a result says what the front end has to handle: fallible() an error beside
// the value, plain() the value alone, no_result() neither. Changing a command's return type means
// changing the wrapper here as well.
void describe_audio_and_control_commands(CatalogueBuilder& b) {
  b.sync_command("update_microphone_mode", {{"always_on", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_recording_mode", {{"mode", b.ref(settings::recording_mode_type())}}, fallible(unit_type()));
  b.sync_command("get_microphone_mode", {}, fallible(primitive(K::Bool)));
  b.sync_command("get_available_microphones", {}, fallible(list_of(b.ref(commands::audio::audio_device_type()))));
  b.sync_command("set_selected_microphone", {{"device_name", text()}}, fallible(unit_type()));
  // Devices are named by text in both directions. The getter's text is not nullable, so an unset
  // choice cannot reach the front end as null.
  b.sync_command("get_selected_microphone", {}, fallible(text()));
  b.sync_command("get_available_output_devices", {}, fallible(list_of(b.ref(commands::audio::audio_device_type()))));
  b.sync_command("set_selected_output_device", {{"device_name", text()}}, fallible(unit_type()));
  b.sync_command("get_selected_output_device", {}, fallible(text()));
  // The one async row of this block. With no_result() the caller is offered no error to handle
  // when a sound cannot be played.
  b.async_command("play_test_sound", {{"sound_type", text()}}, no_result());
  b.sync_command("check_custom_sounds", {}, plain(b.ref(commands::audio::custom_sounds_type())));
  b.sync_command("set_clamshell_microphone", {{"device_name", text()}}, fallible(unit_type()));
  b.sync_command("get_clamshell_microphone", {}, fallible(text()));
  b.sync_command("is_recording", {}, plain(primitive(K::Bool)));
  b.sync_command("start_microphone_level_test", {}, fallible(unit_type()));
  b.sync_command("stop_microphone_level_test", {}, fallible(unit_type()));
  // plain() agrees with the text: a failed probe is answered with false, not with an error. Each
  // line of the text begins with a space, and the lines are joined by "\n" inside one string, so a
  // new line needs both.
  b.sync_command("probe_microphone_access", {}, plain(primitive(K::Bool)),
                 " Probe whether the microphone is actually usable by opening the default input\n"
                 " device through the same capture path the recorder uses. Enumerating devices is\n"
                 " not enough — on Windows it succeeds even when \"microphone access\" is denied,\n"
                 " so we must briefly open a stream to know if capture will really work.\n"
                 " Returns `true` only when the stream opens; `false` on any failure.");
  // Unlike the device setters above, this setter is described without an error, so the front end
  // gets no report of a timeout that was not stored.
  b.sync_command("set_model_unload_timeout", {{"timeout", b.ref(settings::model_unload_timeout_type())}}, no_result());
  b.sync_command("get_model_load_status", {}, fallible(b.ref(commands::transcription::model_load_status_type())));
  b.sync_command("unload_model_manually", {}, fallible(unit_type()));
  b.sync_command("trigger_transcription_binding", {{"binding_id", text()}}, fallible(unit_type()));
  // The trigger above answers with unit, while the toggle answers with a text.
  b.sync_command("toggle_transcription_binding", {{"binding_id", text()}}, fallible(text()));
}

}  // namespace brindlow::lib::catalogue_rows
