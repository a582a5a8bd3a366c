#include "audio/recording.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>

#include "audio/vad/silero.h"
#include "audio/vad/smoothed.h"
#include "common/debug_text.h"
#include "common/log.h"

namespace brindlow::audio {

namespace {

// The target the recording lines have always had: log-level filters that
// users and support instructions name ("brindlow_app_lib::managers=debug")
// keep catching them after the manager left the stores' folder.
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

float load_f32(const std::atomic<std::uint32_t>& cell) {
  const std::uint32_t bits = cell.load(std::memory_order_relaxed);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void store_f32(std::atomic<std::uint32_t>& cell, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof v);
  cell.store(bits, std::memory_order_relaxed);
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

// The cells the recorder's callbacks hold; kept apart from the recorder so
// that the callbacks never keep the recorder itself alive.
struct AudioRecordingManager::Shared {
  std::shared_ptr<std::atomic<bool>> paused = std::make_shared<std::atomic<bool>>(false);
  // Who wants level vectors now; with neither, the level callback sends none.
  std::atomic<bool> recording_levels{false};
  std::atomic<bool> level_test{false};
  mutable std::mutex last_audio_error_mutex;
  std::optional<std::string> last_audio_error;
  mutable std::mutex device_resolution_mutex;
  std::optional<std::string> device_resolution;
  std::shared_ptr<FrameSlot> frame_cb = std::make_shared<FrameSlot>();
  std::shared_ptr<VadHookSlot> vad_cb = std::make_shared<VadHookSlot>();
  std::shared_ptr<VadHookSlot> speaking_rate_cb = std::make_shared<VadHookSlot>();
  mutable std::mutex pauses_mutex;
  std::deque<std::uint64_t> speaking_rate_pauses;
  std::atomic<std::uint64_t> adaptive_silence_threshold_ms{0};
  std::atomic<std::uint64_t> silence_started_at_ms{0};
  std::atomic<std::uint32_t> input_energy_ema{0};   // float bits
  std::atomic<std::uint32_t> input_peak_energy{0};  // float bits

  // Set from the platform's thread when the open stream's device goes away;
  // cleared when that stream is closed.
  std::atomic<bool> stream_lost{false};
  // A lost stream that should come back: set with stream_lost, cleared by a
  // successful opening or a deliberate close.
  std::atomic<bool> reopen_wanted{false};
  // The input devices changed while a recording held the stream: once it
  // stops, the watcher looks again whether the stream is on the device it
  // should be on.
  std::atomic<bool> follow_pending{false};
  // What the watcher thread has to look at.
  std::mutex events_mutex;
  std::condition_variable events_cv;
  bool lost_event = false;
  bool devices_event = false;
  bool recheck_event = false;  // a recording that held the stream back ended
  bool stopping = false;

  void post_event(bool lost, bool devices, bool recheck = false) {
    {
      std::lock_guard lock(events_mutex);
      lost_event = lost_event || lost;
      devices_event = devices_event || devices;
      recheck_event = recheck_event || recheck;
    }
    events_cv.notify_one();
  }

  void set_last_error(std::optional<std::string> text) {
    std::lock_guard lock(last_audio_error_mutex);
    last_audio_error = std::move(text);
  }

  void reset_loudness() {
    silence_started_at_ms.store(0);
    store_f32(input_energy_ema, 0.0f);
    store_f32(input_peak_energy, 0.0f);
  }

  // Runs on the worker for every recorded frame.
  void track_speaking_rate(float rms, const Clock& clock) {
    const auto since_epoch = clock.system_now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    const std::uint64_t now = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    const float ema = 0.8f * load_f32(input_energy_ema) + 0.2f * rms;
    store_f32(input_energy_ema, ema);
    const float peak = load_f32(input_peak_energy);
    if (ema > peak) store_f32(input_peak_energy, ema);
    const bool speech = peak > 0.003f && ema > 0.15f * peak;
    if (!speech) {
      std::uint64_t expected = 0;
      silence_started_at_ms.compare_exchange_strong(expected, now);
      return;
    }
    const std::uint64_t started = silence_started_at_ms.exchange(0);
    if (started == 0) return;
    const std::uint64_t pause = now > started ? now - started : 0;
    if (pause < MIN_PAUSE_MS || pause > MAX_PAUSE_MS) return;
    std::lock_guard lock(pauses_mutex);
    speaking_rate_pauses.push_back(pause);
    while (speaking_rate_pauses.size() > MAX_SPEAKING_RATE_PAUSES) speaking_rate_pauses.pop_front();
    if (speaking_rate_pauses.size() < MIN_PAUSES_FOR_THRESHOLD) return;
    adaptive_silence_threshold_ms.store(adaptive_threshold_ms(speaking_rate_pauses));
  }
};

std::string_view microphone_mode_name(MicrophoneMode mode) {
  return mode == MicrophoneMode::AlwaysOn ? "AlwaysOn" : "OnDemand";
}

std::string_view to_json_value(AudioInputLevelState state) {
  switch (state) {
    case AudioInputLevelState::Unknown: return "unknown";
    case AudioInputLevelState::Silent: return "silent";
    case AudioInputLevelState::Weak: return "weak";
    case AudioInputLevelState::Healthy: return "healthy";
    case AudioInputLevelState::Hot: return "hot";
  }
  return "unknown";
}

std::string_view to_json_value(MicrophonePermissionState state) {
  switch (state) {
    case MicrophonePermissionState::Unknown: return "unknown";
    case MicrophonePermissionState::Granted: return "granted";
    case MicrophonePermissionState::Denied: return "denied";
  }
  return "unknown";
}

bool lid_closed_from_proc(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    std::ifstream in(entry.path() / "state");
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find("closed") != std::string::npos) return true;
  }
  return false;
}

std::uint64_t adaptive_threshold_ms(const std::deque<std::uint64_t>& pauses) {
  std::vector<std::uint64_t> sorted(pauses.begin(), pauses.end());
  std::sort(sorted.begin(), sorted.end());
  const double scaled = 1.5 * static_cast<double>(sorted[sorted.size() / 2]);
  std::uint64_t value;
  if (!(scaled > 0.0))
    value = 0;
  else if (scaled >= 18446744073709551615.0)
    value = std::numeric_limits<std::uint64_t>::max();
  else
    value = static_cast<std::uint64_t>(scaled);
  return std::clamp<std::uint64_t>(value, 300, 3000);
}

AudioRecordingManager::AudioRecordingManager(AudioManagerDeps deps)
    : deps_(std::move(deps)), shared_(std::make_shared<Shared>()) {
  if (!deps_.clock) deps_.clock = Clock::real();
  if (!deps_.lid_closed) deps_.lid_closed = [] { return lid_closed_from_proc(); };
  if (!deps_.create_detector) {
    deps_.create_detector = [](const std::string& path)
        -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
      auto vad = audio::vad::SileroVad::create(path, VAD_THRESHOLD);
      if (vad.is_err()) return std::move(vad).take_error();
      return std::unique_ptr<audio::vad::VoiceActivityDetector>(
          std::make_unique<audio::vad::SileroVad>(std::move(*vad)));
    };
  }
  const AudioSettings settings = deps_.settings->read();
  mode_ = settings.always_on_microphone ? MicrophoneMode::AlwaysOn : MicrophoneMode::OnDemand;
  whisper_mode_.store(settings.whisper_mode);
  if (!settings.speaking_rate_pauses.empty()) {
    std::lock_guard lock(shared_->pauses_mutex);
    shared_->speaking_rate_pauses.clear();
    for (std::uint64_t p : settings.speaking_rate_pauses) {
      if (shared_->speaking_rate_pauses.size() == MAX_SPEAKING_RATE_PAUSES) break;
      shared_->speaking_rate_pauses.push_back(p);
    }
    if (shared_->speaking_rate_pauses.size() >= MIN_PAUSES_FOR_THRESHOLD)
      shared_->adaptive_silence_threshold_ms.store(adaptive_threshold_ms(shared_->speaking_rate_pauses));
  }
  shared_->speaking_rate_cb->set(
      [shared = shared_, clock = deps_.clock](bool, float rms) { shared->track_speaking_rate(rms, *clock); });
  watcher_ = std::thread([this] { watch_stream_events(); });
  device_watch_ = deps_.host->watch_input_devices([weak = std::weak_ptr<Shared>(shared_)] {
    if (auto shared = weak.lock()) shared->post_event(false, true);
  });
}

AudioRecordingManager::~AudioRecordingManager() {
  device_watch_.reset();
  {
    std::lock_guard lock(shared_->events_mutex);
    shared_->stopping = true;
  }
  shared_->events_cv.notify_one();
  if (watcher_.joinable()) {
    // A report of the watcher's can hand its listener the last owner of this
    // manager; the watcher then ends at its next look at `stopping` without
    // touching this object again, and cannot be joined from itself.
    if (watcher_.get_id() == std::this_thread::get_id()) {
      watcher_.detach();
    } else {
      watcher_.join();
    }
  }
  std::lock_guard lock(recorder_mutex_);
  recorder_.reset();
}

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

void AudioRecordingManager::notify_stream_state(std::string_view reason) const {
  // Called through a copy: the listener may release the last owner of this
  // manager, and with it the listener it was called through.
  const auto changed = deps_.stream_state_changed;
  if (changed) changed(reason);
}

void AudioRecordingManager::watch_stream_events() {
  // Held here, not through this object: a report may end the manager.
  const std::shared_ptr<Shared> shared = shared_;
  const auto ended = [&shared] {
    std::lock_guard lock(shared->events_mutex);
    return shared->stopping;
  };
  for (;;) {
    bool lost = false;
    bool devices = false;
    bool recheck = false;
    {
      std::unique_lock lock(shared->events_mutex);
      shared->events_cv.wait(lock, [&] {
        return shared->stopping || shared->lost_event || shared->devices_event || shared->recheck_event;
      });
      if (shared->stopping) return;
      lost = std::exchange(shared->lost_event, false);
      devices = std::exchange(shared->devices_event, false);
      recheck = std::exchange(shared->recheck_event, false);
    }
    if (lost) {
      LOG.warn("Microphone stream lost; it is opened again on the current device at the next start or when an "
               "input device comes back");
      notify_stream_state("microphone-stream-lost");
      if (ended()) return;
    }
    // A recording keeps its lost stream: its stop still answers what was
    // recorded, and the next start opens the stream again.
    if (shared->reopen_wanted.load() && !is_recording()) {
      // Leaves last_audio_error alone: a start that failed meanwhile reads it.
      if (auto opened = open_stream(); opened.is_ok()) {
        if (!shared->stream_lost.load() && is_stream_open()) {
          LOG.info("Microphone stream reopened on the current input device");
          notify_stream_state("microphone-stream-reopened");
          if (ended()) return;
          continue;
        }
      } else {
        LOG.debug("Microphone stream not reopened yet: {}", opened.error());
      }
    }
    if ((devices || recheck) && follow_wanted_device()) {
      notify_stream_state("microphone-stream-reopened");
      if (ended()) return;
    }
    if (devices) {
      notify_stream_state("input-devices-changed");
      if (ended()) return;
    }
  }
}

bool AudioRecordingManager::follow_wanted_device() {
  // Held throughout, so that a dictation cannot start on the stream while
  // it moves, and one that runs keeps its device and what it recorded.
  std::unique_lock binding_lock(recording_binding_mutex_);
  if (recording_binding_) {
    shared_->follow_pending = true;
    return false;
  }
  shared_->follow_pending = false;
  if (!is_stream_open()) return false;  // closed, or lost and reopened above
  auto wanted = get_effective_microphone_device(deps_.settings->read());
  // A named microphone that is missing: the stream stays where it is (it
  // can only be on that one) until the server says it is back.
  if (wanted.is_err()) return false;
  std::optional<os::DeviceHandle> target = *wanted;
  if (!target) target = deps_.host->default_input_device();
  if (!target) return false;
  std::optional<os::DeviceHandle> current;
  {
    std::lock_guard recorder_lock(recorder_mutex_);
    if (recorder_ && recorder_->is_open()) current = recorder_->device();
  }
  if (!current || current->id == target->id) return false;
  LOG.info("The input device to record from changed; moving the microphone stream to it");
  stop_stream_holding_binding(recording_binding_);
  if (auto opened = open_stream(); opened.is_err()) {
    LOG.warn("Microphone stream not reopened on the new input device: {}", opened.error());
    // The next start opens it, on whatever device is chosen then.
    return false;
  }
  LOG.info("Microphone stream moved to the current input device");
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

Result<void> AudioRecordingManager::start_level_test() {
  BRINDLOW_TRY(start_microphone_stream());
  shared_->level_test.store(true, std::memory_order_relaxed);
  return ok();
}

void AudioRecordingManager::stop_level_test(bool keep_stream_open) {
  shared_->level_test.store(false, std::memory_order_relaxed);
  std::unique_lock binding_lock(recording_binding_mutex_);
  if (recording_binding_ || keep_stream_open) return;
  stop_stream_holding_binding(recording_binding_);
}

bool AudioRecordingManager::try_start_recording(const std::string& binding_id) {
  std::unique_lock binding_lock(recording_binding_mutex_);
  // A refused start leaves the running recording exactly as it was.
  if (recording_binding_) return false;
  shared_->paused->store(false);
  shared_->set_last_error(std::nullopt);
  shared_->reset_loudness();

  // The stream is opened whenever it is closed, in either mode: a start
  // that records nothing must not report success.
  if (auto opened = start_microphone_stream(); opened.is_err()) {
    LOG.error("Failed to open microphone stream: {}", opened.error());
    shared_->set_last_error(opened.error());
    return false;
  }
  std::lock_guard recorder_lock(recorder_mutex_);
  if (recorder_ && recorder_->is_open() && recorder_->start().is_ok()) {
    {
      std::lock_guard active_lock(recording_active_mutex_);
      set_recording_active(true);
    }
    recording_binding_ = binding_id;
    LOG.debug("Recording started for binding {}", binding_id);
    return true;
  }
  LOG.error("Recorder not available");
  shared_->set_last_error(std::string("Recorder not available"));
  return false;
}

std::optional<std::vector<float>> AudioRecordingManager::stop_recording(const std::string& binding_id,
                                                                        PauseSaving saving) {
  {
    std::unique_lock binding_lock(recording_binding_mutex_);
    // Another binding's stop changes nothing, not even the pause.
    if (!recording_binding_ || *recording_binding_ != binding_id) return std::nullopt;
    shared_->paused->store(false);
    recording_binding_.reset();
  }
  std::vector<float> samples;
  {
    std::lock_guard recorder_lock(recorder_mutex_);
    if (recorder_) {
      auto stopped = recorder_->stop();
      if (stopped.is_ok())
        samples = std::move(*stopped);
      else
        LOG.error("stop() failed: {}", stopped.error());
    } else {
      LOG.error("Recorder not available");
    }
    std::lock_guard active_lock(recording_active_mutex_);
    set_recording_active(false);
  }
  // The recording held a lost stream open; now it can be opened again.
  if (shared_->reopen_wanted.load() || shared_->follow_pending.load()) shared_->post_event(false, false, true);
  if (saving == PauseSaving::AtStop) save_learnt_pauses();
  if (!samples.empty() && samples.size() < MIN_RECORDING_SAMPLES) samples.resize(PADDED_RECORDING_SAMPLES, 0.0f);
  return samples;
}

void AudioRecordingManager::save_learnt_pauses() {
  std::lock_guard lock(shared_->pauses_mutex);
  if (shared_->speaking_rate_pauses.empty()) return;
  deps_.settings->write_speaking_rate_pauses(
      std::vector<std::uint64_t>(shared_->speaking_rate_pauses.begin(), shared_->speaking_rate_pauses.end()));
}

void AudioRecordingManager::cancel_recording() {
  shared_->paused->store(false);
  std::unique_lock binding_lock(recording_binding_mutex_);
  recording_binding_.reset();
  std::lock_guard recorder_lock(recorder_mutex_);
  std::lock_guard active_lock(recording_active_mutex_);
  if (recorder_ && recording_active_) (void)recorder_->stop();
  set_recording_active(false);
}

void AudioRecordingManager::release_voice_detector() {
  std::lock_guard recorder_lock(recorder_mutex_);
  std::lock_guard active_lock(recording_active_mutex_);
  if (recording_active_ || !vad_ || !detector_) return;
  std::lock_guard vad_lock(vad_->mutex);
  if (detector_->release()) LOG.info("Voice detector released until the next recording");
}

void AudioRecordingManager::set_recording_active(bool active) {
  recording_active_ = active;
  shared_->recording_levels.store(active, std::memory_order_relaxed);
}

Result<std::vector<float>> AudioRecordingManager::snapshot_recording() {
  std::lock_guard recorder_lock(recorder_mutex_);
  if (!recorder_) return err("Recorder not available");
  return recorder_->snapshot();
}

Result<audio::RecordingView> AudioRecordingManager::snapshot_recording_view() {
  std::lock_guard recorder_lock(recorder_mutex_);
  if (!recorder_) return err("Recorder not available");
  return recorder_->view();
}

bool AudioRecordingManager::toggle_pause() {
  bool was = shared_->paused->load();
  while (!shared_->paused->compare_exchange_weak(was, !was)) {
  }
  const bool now_paused = !was;
  if (now_paused)
    LOG.debug("Recording paused");
  else
    LOG.debug("Recording resumed");
  return now_paused;
}

bool AudioRecordingManager::is_recording() const {
  std::shared_lock lock(recording_binding_mutex_);
  return recording_binding_.has_value();
}

Result<void> AudioRecordingManager::update_mode(MicrophoneMode new_mode) {
  const bool recording = is_recording();
  LOG.info("[MODE] update_mode: is_recording={}", recording ? "true" : "false");
  if (recording) return err("Cannot change microphone mode while a dictation session is active");
  std::shared_lock mode_read(mode_mutex_);
  const MicrophoneMode current = mode_;
  LOG.info("[MODE] transition {} -> {}", microphone_mode_name(current), microphone_mode_name(new_mode));
  if (current == MicrophoneMode::OnDemand && new_mode == MicrophoneMode::AlwaysOn) {
    LOG.info("[MODE] OnDemand->AlwaysOn: starting stream (already_open={})", is_stream_open() ? "true" : "false");
    mode_read.unlock();
    BRINDLOW_TRY(start_microphone_stream());
    LOG.info("[MODE] stream start OK");
  } else if (current == MicrophoneMode::AlwaysOn && new_mode == MicrophoneMode::OnDemand) {
    LOG.info("[MODE] AlwaysOn->OnDemand: stopping stream");
    mode_read.unlock();
    std::unique_lock binding_lock(recording_binding_mutex_);
    // A recording that began meanwhile keeps its stream.
    if (!recording_binding_) {
      stop_stream_holding_binding(recording_binding_);
      LOG.info("[MODE] stream stopped");
    }
  } else {
    LOG.info("[MODE] same mode or push_to_talk change, no stream action");
  }
  if (mode_read.owns_lock()) mode_read.unlock();
  LOG.info("[MODE] writing new mode...");
  {
    std::unique_lock mode_write(mode_mutex_);
    mode_ = new_mode;
  }
  LOG.info("[MODE] mode written OK");
  return ok();
}

Result<void> AudioRecordingManager::update_selected_device() {
  if (is_recording()) return err("Cannot change microphone device while a dictation session is active");
  if (is_stream_open()) {
    stop_microphone_stream();
    return start_microphone_stream();
  }
  if (mode() == MicrophoneMode::OnDemand) return ok();
  return start_microphone_stream();
}

Result<bool> AudioRecordingManager::toggle_whisper_mode() {
  const bool enabled = !whisper_mode_.load();
  whisper_mode_.store(enabled);
  LOG.info("Whisper mode {}", enabled ? "enabled" : "disabled");
  if (is_recording()) {
    LOG.debug("Whisper mode change deferred until the next recorder reopen");
    return enabled;
  }
  if (mode() == MicrophoneMode::OnDemand) return enabled;
  if (is_stream_open()) {
    stop_microphone_stream();
    BRINDLOW_TRY(start_microphone_stream());
  }
  return enabled;
}

void AudioRecordingManager::set_vad_callback(VadHook hook) { shared_->vad_cb->set(std::move(hook)); }

void AudioRecordingManager::set_frame_callback(audio::FrameCallback callback) {
  shared_->frame_cb->set(std::move(callback));
}

void AudioRecordingManager::set_did_mute(bool muted) {
  std::lock_guard open_lock(is_open_mutex_);
  std::lock_guard lock(did_mute_mutex_);
  did_mute_ = muted;
}

void AudioRecordingManager::update_did_mute_if_open(const std::function<bool(bool did_mute)>& step) {
  std::lock_guard open_lock(is_open_mutex_);
  if (!is_open_) return;
  std::lock_guard lock(did_mute_mutex_);
  did_mute_ = step(did_mute_);
}

void AudioRecordingManager::update_did_mute(const std::function<bool(bool did_mute)>& step) {
  std::lock_guard lock(did_mute_mutex_);
  did_mute_ = step(did_mute_);
}

MicrophoneMode AudioRecordingManager::mode() const {
  std::shared_lock lock(mode_mutex_);
  return mode_;
}

bool AudioRecordingManager::is_stream_open() const {
  std::lock_guard lock(is_open_mutex_);
  return is_open_ && !shared_->stream_lost.load();
}

bool AudioRecordingManager::is_stream_lost() const {
  std::lock_guard lock(is_open_mutex_);
  return is_open_ && shared_->stream_lost.load();
}

bool AudioRecordingManager::has_recorder() const {
  std::lock_guard lock(recorder_mutex_);
  return recorder_ != nullptr;
}

bool AudioRecordingManager::is_paused() const { return shared_->paused->load(); }

std::optional<std::string> AudioRecordingManager::last_audio_error() const {
  std::lock_guard lock(shared_->last_audio_error_mutex);
  return shared_->last_audio_error;
}

std::optional<std::string> AudioRecordingManager::device_resolution() const {
  std::lock_guard lock(shared_->device_resolution_mutex);
  return shared_->device_resolution;
}

std::vector<std::uint64_t> AudioRecordingManager::speaking_rate_pauses() const {
  std::lock_guard lock(shared_->pauses_mutex);
  return {shared_->speaking_rate_pauses.begin(), shared_->speaking_rate_pauses.end()};
}

std::uint64_t AudioRecordingManager::adaptive_silence_threshold_ms() const {
  return shared_->adaptive_silence_threshold_ms.load();
}

float AudioRecordingManager::input_energy_ema() const { return load_f32(shared_->input_energy_ema); }

float AudioRecordingManager::input_peak_energy() const { return load_f32(shared_->input_peak_energy); }

std::optional<std::uint64_t> AudioRecordingManager::silence_started_at_ms() const {
  const std::uint64_t v = shared_->silence_started_at_ms.load();
  if (v == 0) return std::nullopt;
  return v;
}

}  // namespace brindlow::audio
