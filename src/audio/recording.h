#pragma once
// AudioRecordingManager: the application's one microphone stream and the
// recordings made on it, one shortcut binding at a time.
//
// It builds the voice-activity chain and the recorder, chooses the input
// device (the closed-lid microphone while the lid is closed, else the
// selected one, else the system default), opens and closes the stream by
// microphone mode, starts/stops/pauses recordings per binding, turns level
// vectors into the level callback and recorder failures into runtime-error
// reports, and learns the user's pauses between words to derive an adaptive
// silence threshold kept across launches in the settings.
//
// Facilities come in through AudioManagerDeps; nothing is looked up
// globally, so tests build it over FakeAudioHost and an in-memory settings
// access.
//
// A stream whose device went away is marked lost at once (it no longer
// counts as open) and is closed and opened again on the device chosen then:
// by the next start or stream opening, or by the manager's watcher thread
// when the loss is reported and whenever the host says the input devices
// changed. A recording in progress keeps the lost stream until it is stopped,
// so its samples are not lost with it.
//
// An open stream also follows the choice: when the input devices or the
// server's default input change, a stream on another device than the one
// the settings choose now (the default input, when they name none; the
// named microphone once it is back) is closed and opened on that one. A
// recording in progress stays where it is; the move waits for its stop.
//
// Thread-safety: every operation may be called from any thread. Lock order
// (never taken the other way): recording_binding -> mode -> is_open ->
// did_mute -> recorder -> recording_active -> the voice detector's;
// last_audio_error, device_resolution, the pause queue and the watcher's
// events are leaves.
// Callbacks handed in run on the recorder's worker (levels, detector hooks,
// detector failures) or on the platform's audio thread (stream loss) and
// must not call back into the recording operations; stream_state_changed
// runs on the watcher thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/device.h"
#include "audio/recorder.h"
#include "audio/vad/detector.h"
#include "common/clock.h"
#include "common/result.h"
#include "os/audio_host.h"
#include "observability/diagnostics_snapshot_states.h"

namespace brindlow::audio {

using audio::AudioRecorder;
using audio::VadHook;

enum class MicrophoneMode { AlwaysOn = 0, OnDemand = 1 };
std::string_view microphone_mode_name(MicrophoneMode mode);  // "AlwaysOn", "OnDemand"

using observability::AudioInputLevelState;
std::string_view to_json_value(AudioInputLevelState state);  // "unknown", "silent", ...
using observability::MicrophonePermissionState;
std::string_view to_json_value(MicrophonePermissionState state);  // "unknown", "granted", "denied"

inline constexpr const char* VAD_MODEL_PATH = "resources/models/silero_vad_v4.onnx";
inline constexpr float VAD_THRESHOLD = 0.28f;
inline constexpr std::size_t VAD_PREFILL_FRAMES = 20;
inline constexpr std::size_t VAD_HANGOVER_FRAMES = 20;
inline constexpr std::size_t VAD_ONSET_FRAMES = 1;
inline constexpr float WHISPER_GAIN = 4.0f;
inline constexpr std::size_t MIN_RECORDING_SAMPLES = 16000;
inline constexpr std::size_t PADDED_RECORDING_SAMPLES = 20000;
inline constexpr std::size_t MAX_SPEAKING_RATE_PAUSES = 10;
inline constexpr std::size_t MIN_PAUSES_FOR_THRESHOLD = 5;
inline constexpr std::uint64_t MIN_PAUSE_MS = 80;
inline constexpr std::uint64_t MAX_PAUSE_MS = 1800;

// The settings this manager reads, as the settings record holds them.
struct AudioSettings {
  std::optional<std::string> selected_microphone;        // device name
  std::optional<std::string> selected_microphone_index;  // index text
  std::optional<std::string> clamshell_microphone;       // used while the lid is closed
  std::optional<std::string> clamshell_microphone_index;
  bool always_on_microphone = false;
  bool whisper_mode = false;
  std::vector<std::uint64_t> speaking_rate_pauses;  // ms, oldest first
};

// When a stop hands the learnt pauses on to the settings.
enum class PauseSaving {
  AtStop,
  // The caller saves them (save_learnt_pauses) once what waits on the stop
  // is done: a dictation's settings write stays off the road to its text.
  Deferred,
};

// How the manager reaches the settings store; the settings module
// implements it. Both calls may come from any thread.
class AudioSettingsAccess {
 public:
  virtual ~AudioSettingsAccess() = default;
  virtual AudioSettings read() = 0;
  // Replaces the stored `speaking_rate_pauses` and writes the settings.
  virtual void write_speaking_rate_pauses(const std::vector<std::uint64_t>& pauses) = 0;
};

// A failure to hand to the runtime-error reporter.
struct RuntimeErrorReport {
  std::string code;   // "AUDIO_STREAM_LOST" or "VAD_FAILED"
  std::string stage;  // "capture" or "vad"
  std::string message;
  std::optional<std::string> operation_id;
  std::optional<std::string> device;  // the selected microphone's name
  std::optional<std::string> model;
};

using DetectorFactory =
    std::function<Result<std::unique_ptr<audio::vad::VoiceActivityDetector>>(const std::string& model_path)>;

// Who a level vector is for.
enum class LevelAudience { Recording, LevelTest };

struct AudioManagerDeps {
  std::shared_ptr<os::AudioHost> host;
  std::shared_ptr<AudioSettingsAccess> settings;
  std::shared_ptr<Clock> clock;        // the real clock when empty
  std::filesystem::path resource_dir;  // VAD_MODEL_PATH's "resources/" folder; empty: unresolvable
  // The raw detector for a model path; the manager adds the smoothing.
  // Default: the model session at VAD_THRESHOLD.
  DetectorFactory create_detector;
  // Whether the laptop lid is closed. Default: lid_closed_from_proc().
  std::function<bool()> lid_closed;
  // "mic-level", only while someone looks at the levels: the recording's
  // overlay, or the front end's level test. An idle open stream sends none.
  std::function<void(const std::vector<float>& levels, LevelAudience audience)> emit_levels;
  std::function<void(const RuntimeErrorReport& report)> emit_runtime_error;  // may be empty
  std::function<std::optional<std::string>()> active_operation_id;           // may be empty
  std::function<std::optional<std::string>()> current_model;                 // may be empty
  std::function<void()> unmute_output;  // undoes the manager's own output mute
  // The stream was lost or reopened, or the input devices changed: what the
  // start-up status shows may differ now. Called on the watcher thread with
  // "microphone-stream-lost", "microphone-stream-reopened" or
  // "input-devices-changed". May be empty.
  std::function<void(std::string_view reason)> stream_state_changed;
};

// True when any lid under `root` reports "closed" in its state file; a
// missing or unreadable folder counts as open.
bool lid_closed_from_proc(const std::filesystem::path& root = "/proc/acpi/button/lid");

// clamp(1.5 x the middle entry of the sorted pauses, 300, 3000) ms; the
// caller ensures at least MIN_PAUSES_FOR_THRESHOLD entries.
std::uint64_t adaptive_threshold_ms(const std::deque<std::uint64_t>& pauses);

class DetectorOnDemand;

class AudioRecordingManager {
 public:
  explicit AudioRecordingManager(AudioManagerDeps deps);
  ~AudioRecordingManager();
  AudioRecordingManager(const AudioRecordingManager&) = delete;
  AudioRecordingManager& operator=(const AudioRecordingManager&) = delete;

  // Opens the stream on the effective microphone. Already open: succeeds.
  // Errors: "Failed to resolve VAD path: ", "VAD model path contains
  // non-UTF8 characters", the device choice's messages, "Failed to open
  // recorder: " + the recorder's message (also kept as last_audio_error).
  // The voice detector is made when a recording first needs it; one that
  // cannot be made ("Failed to create SileroVad: " + the detector's
  // message) is reported as a detector failure and the recording keeps
  // every frame.
  Result<void> start_microphone_stream();
  // Closes the stream; a recording in progress is discarded.
  void stop_microphone_stream();

  // The front end's level test: opens the stream like start_microphone_stream
  // (same errors) and sends levels for the test until it ends.
  Result<void> start_level_test();
  // Ends the level test and closes the stream, unless a recording runs or
  // `keep_stream_open` (the always-on mode) says otherwise. The recording is
  // checked and the stream closed under one lock, so a dictation starting
  // meanwhile is never cut off.
  void stop_level_test(bool keep_stream_open);

  // False when another binding records or the stream/recorder cannot start
  // (last_audio_error then says why).
  bool try_start_recording(const std::string& binding_id);
  // The recording of `binding_id` (16 kHz mono; a short one padded with
  // zeros to 1.25 s), or nothing when that binding is not recording. The
  // pause window learnt so far goes to the settings at the stop, or, with
  // PauseSaving::Deferred, when the caller calls save_learnt_pauses.
  std::optional<std::vector<float>> stop_recording(const std::string& binding_id,
                                                   PauseSaving saving = PauseSaving::AtStop);
  // Hands the pause window learnt so far to the settings, which store it on
  // a thread of their own; an unchanged window costs them nothing.
  void save_learnt_pauses();
  // Ends a recording without keeping it; the stream stays open.
  void cancel_recording();
  // The samples recorded so far, for the dictation's chunk sampler.
  Result<std::vector<float>> snapshot_recording();
  // The same samples shared instead of copied. Error "Recorder not
  // available" without a recorder, else the recorder's.
  Result<audio::RecordingView> snapshot_recording_view();

  bool toggle_pause();
  bool is_recording() const;
  Result<void> update_mode(MicrophoneMode new_mode);
  Result<void> update_selected_device();
  Result<bool> toggle_whisper_mode();

  // The device to open: nothing means the system default. Writes
  // device_resolution on success.
  Result<std::optional<os::DeviceHandle>> get_effective_microphone_device(const AudioSettings& settings);

  // Drops the voice detector's model session unless a recording runs; the
  // next recording's start makes it again.
  void release_voice_detector();

  // The recorder's hooks, replaceable at any time.
  void set_vad_callback(VadHook hook);
  void set_frame_callback(audio::FrameCallback callback);
  // Set by the output mute around a recording; the stream's closing undoes it.
  void set_did_mute(bool muted);
  // The output mute's decisions, made under the manager's own locks: `step`
  // gets did_mute and answers its new value. The first runs only while the
  // stream is open, holding is_open then did_mute (a stream close meanwhile
  // waits and then undoes the mute just applied); the second holds did_mute.
  void update_did_mute_if_open(const std::function<bool(bool did_mute)>& step);
  void update_did_mute(const std::function<bool(bool did_mute)>& step);

  MicrophoneMode mode() const;
  // Open and not lost.
  bool is_stream_open() const;
  // The open stream's device went away and it has not been reopened yet.
  bool is_stream_lost() const;
  // The recorder slot holds a recorder (the microphone backend is ready).
  bool has_recorder() const;
  bool is_paused() const;
  std::optional<std::string> last_audio_error() const;
  std::optional<std::string> device_resolution() const;
  std::vector<std::uint64_t> speaking_rate_pauses() const;
  std::uint64_t adaptive_silence_threshold_ms() const;
  float input_energy_ema() const;
  float input_peak_energy() const;
  std::optional<std::uint64_t> silence_started_at_ms() const;

 private:
  struct Shared;
  void stop_stream_holding_binding(std::optional<std::string>& binding);
  // Holds recording_active's lock.
  void set_recording_active(bool active);
  // start_microphone_stream without clearing last_audio_error first.
  Result<void> open_stream();
  // Closes a lost stream (is_open held); false when a recording still holds it.
  bool close_lost_stream_locked();
  void watch_stream_events();
  // Moves an open stream that no recording holds to the device the settings
  // choose now (the server's default input when they name none); true when
  // it moved.
  bool follow_wanted_device();
  void notify_stream_state(std::string_view reason) const;

  AudioManagerDeps deps_;
  std::shared_ptr<Shared> shared_;  // the cells the recorder's callbacks share
  mutable std::shared_mutex recording_binding_mutex_;
  std::optional<std::string> recording_binding_;
  mutable std::shared_mutex mode_mutex_;
  MicrophoneMode mode_;
  mutable std::mutex is_open_mutex_;
  bool is_open_ = false;
  std::mutex did_mute_mutex_;
  bool did_mute_ = false;
  mutable std::mutex recorder_mutex_;
  std::unique_ptr<AudioRecorder> recorder_;
  // The recorder's voice detector, under recorder_mutex_ (its own use under
  // the SharedVad's mutex).
  std::shared_ptr<audio::SharedVad> vad_;
  DetectorOnDemand* detector_ = nullptr;
  std::mutex recording_active_mutex_;
  bool recording_active_ = false;
  std::atomic<bool> whisper_mode_;
  std::unique_ptr<os::DeviceWatch> device_watch_;  // before the watcher, which it wakes
  std::thread watcher_;
};

}  // namespace brindlow::audio
