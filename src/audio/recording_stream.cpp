// The microphone stream: which device it opens (the lid, the chosen
// microphone by index or name), the recorder and voice detector it opens with,
// and how it closes, also when its device went away. Apart from the rest of
// the manager: opening and closing the stream is where most of its locks
// (is_open, did_mute, recorder, recording_active, in that order) are taken
// together.

#include "audio/recording_impl.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

#include "audio/vad/smoothed.h"
#include "common/debug_text.h"
#include "common/log.h"

namespace brindlow::audio {

namespace {

// The recording lines' target; recording.cpp says why it is this one.
const logging::Logger LOG("brindlow_app_lib::managers::audio");

using audio::DeviceInfo;
using audio::FrameSlot;
using audio::RecorderCollaborators;
using audio::RecorderErrorKind;
using audio::SharedVad;
using audio::VadHookSlot;

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

}  // namespace

// The voice detector's model session, made when a recording first needs it
// and dropped again between recordings (once the program has been idle a
// moment after a dictation, and when the speech model goes): the session
// holds some 5 MiB, the runtime it loads some 30 more, and an open stream
// between recordings only keeps its pre-roll, which nothing classifies.
// Made on the recorder's worker as a recording starts (about 18 ms, while
// the worker's queue holds the audio), so the press never waits for it.
// A session that cannot be made leaves every frame of that recording kept
// and is reported once; the next recording tries again.
// Thread-safety: used under its SharedVad's mutex only.
class DetectorOnDemand final : public audio::vad::VoiceActivityDetector {
 public:
  using Make = std::function<Result<std::unique_ptr<audio::vad::VoiceActivityDetector>>()>;
  using Failed = std::function<void(const std::string& message)>;

  DetectorOnDemand(Make make, Failed failed) : make_(std::move(make)), failed_(std::move(failed)) {}

  Result<audio::vad::VadFrame> push_frame(std::span<const float> frame) override {
    if (!ready()) return audio::vad::VadFrame::speech(frame);
    return inner_->push_frame(frame);
  }

  Result<bool> is_voice(std::span<const float> frame) override {
    if (!ready()) return true;
    return inner_->is_voice(frame);
  }

  // A recording starts: a session that could not be made is tried again.
  void reset() override {
    could_not_make_ = false;
    if (inner_) inner_->reset();
  }

  bool in_speech() const override { return inner_ && inner_->in_speech(); }

  // False when nothing was loaded.
  bool release() {
    if (!inner_) return false;
    inner_.reset();
    return true;
  }

 private:
  bool ready() {
    if (inner_) return true;
    if (could_not_make_) return false;
    const auto started = std::chrono::steady_clock::now();
    auto made = make_();
    if (made.is_err()) {
      could_not_make_ = true;
      LOG.error("Voice detector unavailable; this recording keeps every frame: {}", made.error());
      if (failed_) failed_(made.error());
      return false;
    }
    inner_ = std::move(made).value();
    LOG.info("Voice detector loaded in {}", debug_duration(std::chrono::steady_clock::now() - started));
    return true;
  }

  Make make_;
  Failed failed_;
  std::unique_ptr<audio::vad::VoiceActivityDetector> inner_;
  bool could_not_make_ = false;
};

Result<std::optional<os::DeviceHandle>> AudioRecordingManager::get_effective_microphone_device(
    const AudioSettings& settings) {
  const bool lid_closed = deps_.lid_closed();
  std::optional<std::string> name = settings.selected_microphone;
  std::optional<std::string> index = settings.selected_microphone_index;
  if (lid_closed && settings.clamshell_microphone) {
    name = settings.clamshell_microphone;
    index = settings.clamshell_microphone_index;
  }
  auto store = [&](std::string text) {
    std::lock_guard lock(shared_->device_resolution_mutex);
    shared_->device_resolution = std::move(text);
  };
  if (!name && !index) {
    store("default-device");
    return std::optional<os::DeviceHandle>();
  }
  auto devices = audio::list_input_devices(*deps_.host);
  if (devices.is_err()) return err("Failed to list audio input devices: " + devices.error());

  auto by_name = [&](const std::string& prefix) -> Result<std::optional<os::DeviceHandle>> {
    const DeviceInfo* match = nullptr;
    std::size_t count = 0;
    for (const auto& d : *devices) {
      if (d.name != *name) continue;
      if (!match) match = &d;
      ++count;
    }
    if (count == 0) return err("Selected microphone '" + *name + "' is no longer available");
    if (count > 1)
      return err("Selected microphone '" + *name + "' is ambiguous (" + std::to_string(count) + " matching devices)");
    store(prefix + *name);
    return std::optional<os::DeviceHandle>(match->device);
  };

  if (index) {
    for (const auto& d : *devices) {
      if (d.index != *index) continue;
      if (name && *name != d.name)
        return err("Selected microphone '" + d.name + "' moved or changed; expected '" + *name + "' at index '" +
                   *index + "'");
      store("index:" + *index);
      return std::optional<os::DeviceHandle>(d.device);
    }
    if (!name) return err("Selected microphone index '" + *index + "' is no longer available");
    return by_name("name-fallback:");
  }
  return by_name("name:");
}

Result<void> AudioRecordingManager::start_microphone_stream() {
  shared_->set_last_error(std::nullopt);
  return open_stream();
}

Result<void> AudioRecordingManager::open_stream() {
  std::lock_guard open_lock(is_open_mutex_);
  if (is_open_ && shared_->stream_lost.load() && !close_lost_stream_locked()) {
    LOG.debug("Microphone stream lost; a recording still holds it until it stops");
    return ok();
  }
  if (is_open_) {
    LOG.debug("Microphone stream already active");
    return ok();
  }
  const auto started = deps_.clock->now();
  std::lock_guard mute_lock(did_mute_mutex_);
  did_mute_ = false;
  if (deps_.resource_dir.empty()) return err("Failed to resolve VAD path: the resource folder is unknown");
  const std::filesystem::path model =
      deps_.resource_dir / std::filesystem::path(VAD_MODEL_PATH).lexically_relative("resources");
  const AudioSettings settings = deps_.settings->read();
  std::lock_guard recorder_lock(recorder_mutex_);
  const bool whisper = whisper_mode_.load();
  const std::string model_path = model.string();
  if (!valid_utf8(model_path)) return err("VAD model path contains non-UTF8 characters");

  RecorderCollaborators c;
  c.vad = std::make_shared<SharedVad>();
  // Between recordings the stream only keeps the pre-roll: it idles (large
  // blocks, no meter) unless the level test watches it.
  c.levels_watched = std::shared_ptr<std::atomic<bool>>(shared_, &shared_->level_test);
  c.level_cb = [shared = shared_, emit = deps_.emit_levels](const std::vector<float>& levels) {
    if (!emit) return;
    // An open stream nobody looks at sends nothing: every vector costs a
    // wake-up of the page that shows it.
    LevelAudience audience = LevelAudience::Recording;
    if (shared->recording_levels.load(std::memory_order_relaxed)) {
      audience = LevelAudience::Recording;
    } else if (shared->level_test.load(std::memory_order_relaxed)) {
      audience = LevelAudience::LevelTest;
    } else {
      return;
    }
    if (shared->paused->load())
      emit(std::vector<float>(levels.size(), 0.0f), audience);
    else
      emit(levels, audience);
  };
  c.error_cb = [shared = shared_, deps = deps_](RecorderErrorKind kind, const std::string& message) {
    shared->set_last_error(message);
    if (kind == RecorderErrorKind::StreamLost) {
      shared->stream_lost = true;
      shared->reopen_wanted = true;
      // The reopening cannot happen here, on the platform's own thread.
      shared->post_event(true, false);
    }
    RuntimeErrorReport report;
    report.code = kind == RecorderErrorKind::StreamLost ? "AUDIO_STREAM_LOST" : "VAD_FAILED";
    report.stage = kind == RecorderErrorKind::StreamLost ? "capture" : "vad";
    report.message = message;
    if (deps.active_operation_id) report.operation_id = deps.active_operation_id();
    if (deps.current_model) report.model = deps.current_model();
    report.device = deps.settings->read().selected_microphone;
    if (deps.emit_runtime_error) deps.emit_runtime_error(report);
  };
  auto make_detector = [create = deps_.create_detector,
                        model_path]() -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
    auto raw = create(model_path);
    if (raw.is_err()) return err("Failed to create SileroVad: " + raw.error());
    return std::unique_ptr<audio::vad::VoiceActivityDetector>(std::make_unique<audio::vad::SmoothedVad>(
        std::move(*raw), VAD_PREFILL_FRAMES, VAD_HANGOVER_FRAMES, VAD_ONSET_FRAMES));
  };
  auto detector = std::make_unique<DetectorOnDemand>(
      std::move(make_detector),
      [report = c.error_cb](const std::string& message) { report(RecorderErrorKind::VadFailed, message); });
  detector_ = detector.get();
  c.vad->detector = std::move(detector);
  vad_ = c.vad;
  c.paused = shared_->paused;
  c.frame_cb = shared_->frame_cb;
  c.vad_cb = shared_->vad_cb;
  c.speaking_rate_cb = shared_->speaking_rate_cb;
  c.gain = whisper ? WHISPER_GAIN : 1.0f;
  recorder_ = std::make_unique<AudioRecorder>(deps_.host, std::move(c));

  auto device = get_effective_microphone_device(settings);
  if (device.is_err()) return std::move(device).take_error();
  if (auto opened = recorder_->open(*device); opened.is_err()) {
    std::string message = "Failed to open recorder: " + opened.error();
    shared_->set_last_error(message);
    return err(std::move(message));
  }
  is_open_ = true;
  shared_->reopen_wanted = false;
  LOG.info("Microphone stream initialized in {}", debug_duration(deps_.clock->now() - started));
  return ok();
}

bool AudioRecordingManager::close_lost_stream_locked() {
  std::lock_guard mute_lock(did_mute_mutex_);
  std::lock_guard recorder_lock(recorder_mutex_);
  {
    std::lock_guard active_lock(recording_active_mutex_);
    if (recording_active_) return false;
  }
  if (did_mute_ && deps_.unmute_output) deps_.unmute_output();
  did_mute_ = false;
  if (recorder_) recorder_->close();
  is_open_ = false;
  shared_->stream_lost = false;
  LOG.info("Closed the lost microphone stream; opening it again on the current device");
  return true;
}

void AudioRecordingManager::stop_stream_holding_binding(std::optional<std::string>& binding) {
  std::lock_guard open_lock(is_open_mutex_);
  shared_->reopen_wanted = false;
  if (!is_open_) return;
  {
    std::lock_guard mute_lock(did_mute_mutex_);
    if (did_mute_ && deps_.unmute_output) deps_.unmute_output();
    did_mute_ = false;
    std::lock_guard recorder_lock(recorder_mutex_);
    if (recorder_) {
      std::lock_guard active_lock(recording_active_mutex_);
      if (recording_active_) {
        (void)recorder_->stop();
        set_recording_active(false);
        binding.reset();
      }
      recorder_->close();
    }
  }
  is_open_ = false;
  shared_->stream_lost = false;
  LOG.debug("Microphone stream stopped");
}

void AudioRecordingManager::stop_microphone_stream() {
  // The binding comes first, as in a start, so the two never wait on each
  // other in opposite orders.
  std::unique_lock binding_lock(recording_binding_mutex_);
  stop_stream_holding_binding(recording_binding_);
}

void AudioRecordingManager::release_voice_detector() {
  std::lock_guard recorder_lock(recorder_mutex_);
  std::lock_guard active_lock(recording_active_mutex_);
  if (recording_active_ || !vad_ || !detector_) return;
  std::lock_guard vad_lock(vad_->mutex);
  if (detector_->release()) LOG.info("Voice detector released until the next recording");
}

}  // namespace brindlow::audio
