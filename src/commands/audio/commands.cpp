/*
 * Binds the front end's audio command names to the functions that do the work, and settles for
 * each where it runs and what must be registered before its body is entered. Most bodies go
 * through with_audio, which builds an AudioCommandContext for that one call, hands it to the
 * function and drops it afterwards, so these commands share state only through the recorder, the
 * host and the settings behind it. Commands that change something take the ordered lane, and slow
 * ones that only look something up take the blocking pool. The simplest skip the context and call
 * the recorder, host or feedback object directly.
 */
#include "commands/audio/commands.h"

#include "dictation/transcription_coordinator.h"
#include "commands/audio/devices.h"
#include "common/catalogue/catalogue.h"
#include "commands/app_settings_hooks.h"
#include "command_kit/command_declaration.h"
#include "startup/startup_warmup.h"
#include "audio/recording.h"
#include "os/audio_host.h"
#include "audio/sounds.h"
#include "settings/recording.h"

namespace brindlow::commands::audio {
namespace {

using command_kit::app_handle;
using command_kit::arg;
using command_kit::declare;
using command_kit::state;
using brindlow::audio::AudioRecordingManager;

using RecorderPtr = std::shared_ptr<AudioRecordingManager>;
using HostPtr = std::shared_ptr<os::AudioHost>;
using FeedbackPtr = std::shared_ptr<brindlow::audio::AudioFeedback>;

// Payload arguments are declared before shared state, so a call that lacks
// one is refused for it whatever is registered.
const auto RECORDER = state<AudioRecordingManager>("manager");
const auto HOST = state<os::AudioHost>("host");
const auto FEEDBACK = state<brindlow::audio::AudioFeedback>("feedback");

// Both device lists share this description. It is the fallible form because a listing can end in
// an error text instead of a list.
constexpr auto DEVICE_LIST = command_kit::fallible_record_list<audio_device_type>;

// The check has no error to report, so its result is described as plain. It refers to the named
// type, which keeps the field list in one place, custom_sounds_type.
catalogue::ResultDescription custom_sounds_result(catalogue::TypeRegistry& registry) {
  return catalogue::plain(catalogue::describe_reference(registry, custom_sounds_type()));
}

// Everything the audio bodies reach, looked up for one call; `read` as the
// thread the body runs on allows.
Result<AudioCommandContext> audio_context(const shell::AppHandle& app, RecorderPtr recorder,
                                          commands::SettingsRead read = commands::SettingsRead::Fresh) {
  // The settings hooks are the one lookup that fails the whole context. The others may come back
  // empty, and it is then up to the command not to need them.
  auto hooks = commands::app_settings_hooks(app, read);
  if (hooks.is_err()) return std::move(hooks).take_error();
  AudioCommandContext ctx;
  ctx.recorder = std::move(recorder);
  // May be empty, without an error. A command that dereferences ctx.host therefore has to list
  // HOST among its own arguments.
  ctx.host = app.try_state<os::AudioHost>();
  ctx.settings = std::move(hooks).value();
  // The handle is captured by copy and the coordinator is looked up when the question is asked, so
  // the answer is as of that moment and not of the building of the context. Without a coordinator
  // no operation can be active, and the answer is false.
  ctx.operation_active = [app] {
    auto coordinator = app.try_state<dictation::TranscriptionCoordinator>();
    return coordinator && coordinator->active_operation_id().has_value();
  };
  ctx.request_warmup = [app](std::string_view requester) { startup::request_startup_warmup(app, requester); };
  return ctx;
}

// The return type is the body's own, and a failed context is returned through it, so the body must
// return a Result. That is why a body over a plain getter spells its type out: get_microphone_mode
// gives a bool, and its lambda declares Result<bool>. The context is a local here, so a body must
// not keep a reference to it.
template <class Body>
auto with_audio(const shell::AppHandle& app, RecorderPtr recorder, Body body,
                commands::SettingsRead read = commands::SettingsRead::Fresh)
    -> decltype(body(std::declval<const AudioCommandContext&>())) {
  auto ctx = audio_context(app, std::move(recorder), read);
  if (ctx.is_err()) return std::move(ctx).take_error();
  return body(*ctx);
}

// The mode and device setters open or close the microphone (a second or
// more on some sound servers) and write the settings through the keyring:
// off the main thread, in the order they were called. The selections need
// the device list as well as the recorder.
template <Result<void> (*Set)(const AudioCommandContext&, const std::string&)>
command_kit::CommandDeclaration microphone_setter(std::string_view name) {
  // Set is a template argument, so the lambda needs no capture for it. The unnamed HostPtr is not
  // used in the body: listing it makes the call depend on a registered host, which Set later
  // dereferences through ctx.host.
  return declare(
      {.name = name, .in_call_order = true},
      [](const shell::AppHandle& app, const std::string& device_name, RecorderPtr recorder, HostPtr) {
        return with_audio(app, std::move(recorder), [&](const auto& ctx) { return Set(ctx, device_name); });
      },
      app_handle(), arg<std::string>("device_name"), RECORDER, HOST);
}

// A selection stored by name is looked up in the device list, which waits
// for the sound server: on the blocking pool, like the lists.
template <std::string (*Get)(const AudioCommandContext&)>
command_kit::CommandDeclaration microphone_getter(std::string_view name) {
  return declare(
      {.name = name, .blocking_pool = true},
      [](const shell::AppHandle& app, HostPtr) -> Result<std::string> {
        // The getters read only the settings and the host, so no recorder is passed. A getter that
        // came to use ctx.recorder would have to list RECORDER as well.
        return with_audio(app, nullptr, [](const auto& ctx) -> Result<std::string> { return Get(ctx); });
      },
      app_handle(), HOST);
}

void add_mode_commands(std::vector<command_kit::CommandDeclaration>& c) {
  c.push_back(declare(
      {.name = "update_microphone_mode", .after = "has_any_models_or_downloads", .in_call_order = true},
      [](const shell::AppHandle& app, bool always_on, RecorderPtr recorder) {
        return with_audio(app, std::move(recorder),
                          [&](const auto& ctx) { return update_microphone_mode(ctx, always_on); });
      },
      app_handle(), arg<bool>("always_on"), RECORDER));
  c.push_back(declare(
      {.name = "change_recording_mode", .in_call_order = true},
      [](const shell::AppHandle& app, brindlow::settings::RecordingMode mode, RecorderPtr recorder) {
        return with_audio(app, std::move(recorder), [&](const auto& ctx) { return change_recording_mode(ctx, mode); });
      },
      app_handle(), arg<brindlow::settings::RecordingMode>("mode", &brindlow::settings::recording_mode_type), RECORDER));
  // Declared with neither the lane nor the pool, so it must not wait for a settings writer, hence
  // WithoutWaiting. A mode change still under way may not show in the answer yet.
  c.push_back(declare(
      {.name = "get_microphone_mode"},
      [](const shell::AppHandle& app) -> Result<bool> {
        return with_audio(
            app, nullptr, [](const auto& ctx) -> Result<bool> { return get_microphone_mode(ctx); },
            commands::SettingsRead::WithoutWaiting);
      },
      app_handle()));
}

void add_device_commands(std::vector<command_kit::CommandDeclaration>& c) {
  // The device lists wait for the sound server, which may be slow to answer
  // or gone; the window must not wait with them.
  c.push_back(declare(
      {.name = "get_available_microphones", .result = DEVICE_LIST, .blocking_pool = true},
      [](HostPtr host) { return get_available_microphones(*host); }, HOST));
  c.push_back(microphone_setter<set_selected_microphone>("set_selected_microphone"));
  c.push_back(microphone_getter<get_selected_microphone>("get_selected_microphone"));
  c.push_back(declare(
      {.name = "get_available_output_devices", .result = DEVICE_LIST, .blocking_pool = true},
      [](HostPtr host) { return get_available_output_devices(*host); }, HOST));
  // Lists the output devices before it stores anything, so it can be as slow as the device lists.
  // The lane also keeps two quick choices in order, so the later one is what stays stored. No
  // recorder takes part.
  c.push_back(declare(
      {.name = "set_selected_output_device", .in_call_order = true},
      [](const shell::AppHandle& app, const std::string& device_name, HostPtr) {
        return with_audio(app, nullptr, [&](const auto& ctx) { return set_selected_output_device(ctx, device_name); });
      },
      app_handle(), arg<std::string>("device_name"), HOST));
  // Unlike the microphone getters this one returns the stored selector without looking it up, so
  // it needs no host and can stay off the blocking pool.
  c.push_back(declare(
      {.name = "get_selected_output_device"},
      [](const shell::AppHandle& app) -> Result<std::string> {
        return with_audio(
            app, nullptr, [](const auto& ctx) -> Result<std::string> { return get_selected_output_device(ctx); },
            commands::SettingsRead::WithoutWaiting);
      },
      app_handle()));
}

void add_recorder_commands(std::vector<command_kit::CommandDeclaration>& c) {
  c.push_back(declare(
      {.name = "play_test_sound", .mode = command_kit::CommandMode::Async},
      [](const std::string& sound_type, FeedbackPtr feedback) { feedback->play_test_sound(sound_type); },
      arg<std::string>("sound_type"), FEEDBACK));
  c.push_back(declare(
      {.name = "check_custom_sounds", .result = custom_sounds_result},
      [](FeedbackPtr feedback) {
        // Copied field by field into the command's own CustomSounds, which is the type that
        // carries the JSON record and the catalogue description.
        const brindlow::audio::CustomSounds found = feedback->check_custom_sounds();
        return CustomSounds{found.start, found.stop};
      },
      FEEDBACK));
  c.push_back(microphone_setter<set_clamshell_microphone>("set_clamshell_microphone"));
  c.push_back(microphone_getter<get_clamshell_microphone>("get_clamshell_microphone"));
  c.push_back(declare(
      {.name = "is_recording"}, [](RecorderPtr recorder) { return recorder->is_recording(); }, RECORDER));
  // The level test opens and closes the microphone, which takes a second or
  // more on some sound servers: on the lane the microphone setters take, so
  // a stop never overtakes its start.
  c.push_back(declare(
      {.name = "start_microphone_level_test", .in_call_order = true},
      [](const shell::AppHandle& app, RecorderPtr recorder) {
        return with_audio(app, std::move(recorder), [](const auto& ctx) { return start_microphone_level_test(ctx); });
      },
      app_handle(), RECORDER));
  c.push_back(declare(
      {.name = "stop_microphone_level_test", .in_call_order = true},
      [](const shell::AppHandle& app, RecorderPtr recorder) -> Result<void> {
        // Stopping cannot fail by itself. The Result is there so that with_audio can return the
        // error of a failed settings lookup.
        return with_audio(app, std::move(recorder), [](const auto& ctx) -> Result<void> {
          stop_microphone_level_test(ctx);
          return ok();
        });
      },
      app_handle(), RECORDER));
  // Takes the host and not the recorder, because the probe builds a recorder of its own. It is not
  // on the setters' lane, so it may run while one of them is at work.
  c.push_back(declare(
      {.name = "probe_microphone_access",
       .documentation = " Probe whether the microphone is actually usable by "
                        "opening the default input\n"
                        " device through the same capture path the recorder "
                        "uses. Enumerating devices is\n"
                        " not enough — on Windows it succeeds even when "
                        "\"microphone access\" is denied,\n"
                        " so we must briefly open a stream to know if capture "
                        "will really work.\n"
                        " Returns `true` only when the stream opens; `false` "
                        "on any failure.",
       .blocking_pool = true},
      [](HostPtr host) { return probe_microphone_access(host); }, HOST));
}

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  add_mode_commands(c);
  add_device_commands(c);
  add_recorder_commands(c);
  return c;
}

}  // namespace brindlow::commands::audio
