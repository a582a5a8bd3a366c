/*
 * Carries out the audio commands on the context built for one call. The mode and microphone
 * setters share a pattern: they ask whether a dictation is active, involve the recorder only if
 * none is, store the setting, and request the warm-up last. They differ in order: a mode is stored
 * after the recorder has accepted it, while a microphone is stored first and taken back if the
 * recorder refuses. The output device lives in the settings alone and involves neither the
 * recorder nor the warm-up.
 */
#include "commands/audio/devices.h"

#include "common/catalogue/catalogue.h"

#include "audio/device.h"
#include "audio/recorder.h"
#include "common/log.h"
#include "audio/recording.h"

namespace brindlow::commands::audio {

// `settings` alone would name commands::settings here.
namespace settings = ::brindlow::settings;

namespace {

const logging::Logger LOG("brindlow_app_lib::commands::audio");

using brindlow::audio::MicrophoneMode;
using settings::AppSettings;
using Selection = std::optional<std::string> AppSettings::*;

bool operation_active(const AudioCommandContext& ctx) { return ctx.operation_active && ctx.operation_active(); }

void request_warmup(const AudioCommandContext& ctx, std::string_view requester) {
  if (ctx.request_warmup) ctx.request_warmup(requester);
}

std::string_view recording_mode_log_name(settings::RecordingMode mode) {
  switch (mode) {
    case settings::RecordingMode::Toggle: return "Toggle";
    case settings::RecordingMode::PushToTalk: return "PushToTalk";
    case settings::RecordingMode::AlwaysOn: return "AlwaysOn";
  }
  // Reached only by a value outside the three enumerators. The switch has no default label, so a
  // compiler can still point out an enumerator that was added and not named here.
  return "Toggle";
}

// Two listed devices give three entries. An empty listing still gives one, so the front end has an
// entry to select even with no device attached.
std::vector<AudioDevice> with_default_entry(const std::vector<brindlow::audio::DeviceInfo>& listed) {
  std::vector<AudioDevice> out;
  out.reserve(listed.size() + 1);
  // The enumeration's own default is not passed on: the front end offers
  // "Default" as the one way to follow the system's choice.
  out.push_back(AudioDevice{"default", "Default", true});
  for (const auto& device : listed) out.push_back(AudioDevice{device.index, device.name, false});
  return out;
}

// Pointers to the AppSettings members let one setter and one getter serve both microphones. The
// name and index of one microphone belong together and are written in the same update.
struct SelectionFields {
  Selection name;
  Selection index;
  const char* refusal_prefix;
  const char* requester;
};

constexpr SelectionFields SELECTED{&AppSettings::selected_microphone, &AppSettings::selected_microphone_index,
                                   "Failed to update selected device: ", SELECTED_MICROPHONE_REQUESTER};
constexpr SelectionFields CLAMSHELL{&AppSettings::clamshell_microphone, &AppSettings::clamshell_microphone_index,
                                    "Failed to update clamshell microphone: ", CLAMSHELL_MICROPHONE_REQUESTER};

// Needs ctx.host for any selector but "default", and ctx.recorder whenever no operation is active.
Result<void> select_microphone(const AudioCommandContext& ctx, const std::string& selector,
                               const SelectionFields& fields) {
  // The resolution, the recorder reopening on the device and the readiness
  // check after all find the device in one listing, so they agree on it and
  // the command waits for the audio system once.
  brindlow::audio::DeviceListingScope one_listing;
  std::optional<std::string> name;
  std::optional<std::string> index;
  // For "default" both optionals stay empty, and storing them below is what clears the selection.
  // The host is not asked.
  if (selector != "default") {
    auto resolved = brindlow::audio::resolve_input_device_selector(*ctx.host, selector);
    if (resolved.is_err()) return std::move(resolved).take_error();
    name = std::move(resolved->first);
    index = std::move(resolved->second);
  }
  const bool active = operation_active(ctx);
  std::optional<std::string> previous_name;
  std::optional<std::string> previous_index;
  // The old values are taken inside the same update that replaces them, so a rollback restores
  // exactly what this write displaced, even if another thread changed the selection shortly
  // before.
  ctx.settings.update([&](AppSettings& s) {
    previous_name = s.*fields.name;
    previous_index = s.*fields.index;
    s.*fields.name = name;
    s.*fields.index = index;
  });
  // During a dictation the recorder keeps its stream; it picks the new
  // device up the next time it opens one.
  if (!active) {
    // The call takes no device, so the new selection has to be in the settings before it is made.
    // This is why a refusal needs a rollback here and not in the mode setters.
    auto reopened = ctx.recorder->update_selected_device();
    if (reopened.is_err()) {
      // Only the two fields go back: whatever else changed meanwhile stays.
      ctx.settings.update([&](AppSettings& s) {
        s.*fields.name = previous_name;
        s.*fields.index = previous_index;
      });
      return err(std::string(fields.refusal_prefix) + reopened.error());
    }
  }
  request_warmup(ctx, fields.requester);
  return ok();
}

std::string read_selection(const AudioCommandContext& ctx, const SelectionFields& fields) {
  const AppSettings current = ctx.settings.read();
  if (const auto& index = current.*fields.index) return *index;
  if (const auto& name = current.*fields.name) {
    auto resolved = brindlow::audio::resolve_input_device_selector(*ctx.host, *name);
    if (resolved.is_ok()) return resolved->second;
  }
  return "default";
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The
// language makes the initialisation of a local static safe when several threads arrive at once.
const json::Record<AudioDevice>& AudioDevice::json_record() {
  static const json::Record<AudioDevice> RECORD("AudioDevice", {
      json::required("index", &AudioDevice::index),
      json::required("name", &AudioDevice::name),
      json::required("is_default", &AudioDevice::is_default),
  });
  return RECORD;
}

const json::Record<CustomSounds>& CustomSounds::json_record() {
  static const json::Record<CustomSounds> RECORD("CustomSounds", {
      json::required("start", &CustomSounds::start),
      json::required("stop", &CustomSounds::stop),
  });
  return RECORD;
}

Result<void> update_microphone_mode(const AudioCommandContext& ctx, bool always_on) {
  LOG.info("[MODE] update_microphone_mode called: always_on={}", always_on);
  const bool active = operation_active(ctx);
  // The guard saves asking the recorder for its stream state when the line would not be written.
  if (LOG.enabled(logging::Level::Info)) {
    LOG.info("[MODE] session_active={} stream_open={}", active, ctx.recorder->is_stream_open());
  }
  // During a dictation only the setting is stored, so the running stream is left alone and the
  // command succeeds without the recorder. Otherwise the recorder goes first, and its refusal
  // returns before anything is written.
  if (!active) {
    LOG.info("[MODE] calling update_mode...");
    auto updated = ctx.recorder->update_mode(always_on ? MicrophoneMode::AlwaysOn : MicrophoneMode::OnDemand);
    if (updated.is_err()) {
      LOG.info("[MODE] update_mode FAILED: {}", updated.error());
      return err("Failed to update microphone mode: " + updated.error());
    }
    LOG.info("[MODE] update_mode OK");
  }
  LOG.info("[MODE] writing settings...");
  ctx.settings.update([always_on](AppSettings& s) { s.always_on_microphone = always_on; });
  LOG.info("[MODE] settings written, triggering warmup...");
  request_warmup(ctx, MICROPHONE_MODE_REQUESTER);
  LOG.info("[MODE] update_microphone_mode done");
  return ok();
}

Result<void> change_recording_mode(const AudioCommandContext& ctx, settings::RecordingMode mode) {
  LOG.info("[MODE] change_recording_mode called: {}", recording_mode_log_name(mode));
  const bool always_on = mode == settings::RecordingMode::AlwaysOn;
  if (!operation_active(ctx)) {
    auto updated = ctx.recorder->update_mode(always_on ? MicrophoneMode::AlwaysOn : MicrophoneMode::OnDemand);
    if (updated.is_err()) return err("Failed to update microphone mode: " + updated.error());
  }
  // The three fields go into one update so that no reader finds them disagreeing. Toggle stores
  // push_to_talk false and always_on false, PushToTalk stores true and false, AlwaysOn stores
  // false and true. A further mode would need its place in both comparisons.
  ctx.settings.update([&](AppSettings& s) {
    s.recording_mode = mode;
    s.push_to_talk = mode == settings::RecordingMode::PushToTalk;
    s.always_on_microphone = always_on;
  });
  request_warmup(ctx, RECORDING_MODE_REQUESTER);
  LOG.info("[MODE] change_recording_mode done");
  return ok();
}

bool get_microphone_mode(const AudioCommandContext& ctx) { return ctx.settings.read().always_on_microphone; }

// A failed listing is returned as an error and not as a list holding only "Default", so the front
// end can tell a silent audio system from one without devices.
Result<std::vector<AudioDevice>> get_available_microphones(os::AudioHost& host) {
  auto listed = brindlow::audio::list_input_devices(host);
  if (listed.is_err()) return err("Failed to list audio devices: " + listed.error());
  return with_default_entry(*listed);
}

Result<std::vector<AudioDevice>> get_available_output_devices(os::AudioHost& host) {
  auto listed = brindlow::audio::list_output_devices(host);
  if (listed.is_err()) return err("Failed to list output devices: " + listed.error());
  return with_default_entry(*listed);
}

Result<void> set_selected_microphone(const AudioCommandContext& ctx, const std::string& selector) {
  return select_microphone(ctx, selector, SELECTED);
}

Result<void> set_clamshell_microphone(const AudioCommandContext& ctx, const std::string& selector) {
  return select_microphone(ctx, selector, CLAMSHELL);
}

std::string get_selected_microphone(const AudioCommandContext& ctx) { return read_selection(ctx, SELECTED); }

std::string get_clamshell_microphone(const AudioCommandContext& ctx) { return read_selection(ctx, CLAMSHELL); }

Result<void> set_selected_output_device(const AudioCommandContext& ctx, const std::string& selector) {
  // Handled before the listing, so going back to the system's choice works even when the sound
  // server does not answer.
  if (selector == "default") {
    ctx.settings.update([](AppSettings& s) { s.selected_output_device.reset(); });
    return ok();
  }
  auto listed = brindlow::audio::list_output_devices(*ctx.host);
  if (listed.is_err()) return err("Failed to list output devices: " + listed.error());
  bool found = false;
  // Only existence is tested, and the first match ends the search. Two devices sharing a name are
  // therefore accepted here, whereas a microphone selector must resolve to exactly one.
  for (const auto& device : *listed) {
    if (device.index == selector || device.name == selector) {
      found = true;
      break;
    }
  }
  if (!found) return err("Output device '" + selector + "' not found");
  // The selector is kept as given: an index stays an index, a name a name.
  ctx.settings.update([&](AppSettings& s) { s.selected_output_device = selector; });
  return ok();
}

std::string get_selected_output_device(const AudioCommandContext& ctx) {
  auto stored = ctx.settings.read().selected_output_device;
  // An absent and an empty selection both read as "default". The optional is tested before it is
  // dereferenced, so the order of the two conditions matters.
  return stored && !stored->empty() ? *stored : std::string("default");
}

Result<void> start_microphone_level_test(const AudioCommandContext& ctx) {
  // Asked before the test is started, so a recording in progress is refused without its stream
  // being touched.
  if (ctx.recorder->is_recording()) return err("Cannot test microphone while recording is active");
  auto started = ctx.recorder->start_level_test();
  if (started.is_err()) return err("Failed to start microphone test: " + started.error());
  return ok();
}

void stop_microphone_level_test(const AudioCommandContext& ctx) {
  // The setting is read when the test stops and not when it started, so a switch to always-on made
  // during the test decides whether the stream stays open.
  ctx.recorder->stop_level_test(ctx.settings.read().always_on_microphone);
}

bool probe_microphone_access(const std::shared_ptr<os::AudioHost>& host) {
  // A recorder of its own: the manager's stream, open or closed, is left
  // exactly as it is.
  brindlow::audio::AudioRecorder recorder(host, brindlow::audio::RecorderCollaborators{});
  // Only a successful open is followed by a close. The opened stream is not used for anything,
  // since whether it opens is the whole answer.
  auto opened = recorder.open();
  if (opened.is_err()) {
    LOG.warn("[mic-probe] Failed to open input device: {}", opened.error());
    return false;
  }
  recorder.close();
  return true;
}

// The field names repeat the keys of AudioDevice::json_record, which writes the actual data. A
// field added or renamed in one place has to follow in the other, or the front end's type no
// longer matches what it receives. The same holds for CustomSounds below.
const catalogue::NamedType& audio_device_type() {
  static const catalogue::NamedType TYPE{
      "AudioDevice", "", {"src/commands/audio/devices.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("AudioDevice", {
            {"index", catalogue::string_type()},
            {"name", catalogue::string_type()},
            {"is_default", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& custom_sounds_type() {
  static const catalogue::NamedType TYPE{
      "CustomSounds", "", {"src/commands/audio/devices.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("CustomSounds", {
            {"start", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"stop", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::commands::audio
