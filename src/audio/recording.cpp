/*
 * Implements the recording lifecycle of the microphone manager: start-up and shutdown, starting,
 * stopping, pausing and snapshotting a recording, and changes of mode, device or whisper setting.
 * recording_binding_ decides who owns a recording: try_start_recording fills it last, after the
 * stream and the recorder have started, and stop_recording or cancel_recording empties it before
 * stopping the recorder. State that callbacks need lives in shared_, held by shared or weak
 * pointer, so a callback does not depend on the manager's lifetime. The manager's own fields sit
 * behind separate mutexes, and methods that take several must keep the order recording_binding,
 * mode, is_open, did_mute, recorder, recording_active.
 */
#include "audio/recording.h"

#include "audio/recording_impl.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "audio/vad/silero.h"
#include "common/log.h"

namespace brindlow::audio {

namespace {

// The target the recording lines have always had: log-level filters that
// users and support instructions name ("brindlow_app_lib::managers=debug")
// keep catching them after the manager left the stores' folder.
const logging::Logger LOG("brindlow_app_lib::managers::audio");

}  // namespace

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
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // still warn when a new state is left out.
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

// Each entry under the root is taken as one lid's folder, and an entry without a readable state
// file is skipped. The word is searched for inside the text because the file holds a label and
// padding around it, as in "state:      closed".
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

AudioRecordingManager::AudioRecordingManager(AudioManagerDeps deps)
    : deps_(std::move(deps)), shared_(std::make_shared<Shared>()) {
  // The defaults are filled in before the callbacks are set and the watcher starts, since the
  // speaking-rate callback copies the clock pointer and would otherwise hold an empty one.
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
  // Restores the pause window of earlier launches, at most ten entries. With fewer than five the
  // threshold keeps its initial value. With 200, 240, 300, 400 and 900 the middle entry is 300, so
  // the threshold becomes 450 ms.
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
  // Captures the shared state and the clock by value rather than `this`, so a late call from the
  // recorder still finds both alive.
  shared_->speaking_rate_cb->set(
      [shared = shared_, clock = deps_.clock](bool, float rms) { shared->track_speaking_rate(rms, *clock); });
  // The thread runs a member function on this object, so it starts only once the settings and
  // callbacks above are in place; the destructor has to end it.
  watcher_ = std::thread([this] { watch_stream_events(); });
  // The weak pointer keeps the device watch from prolonging the shared state's life; a change
  // reported after that state is gone does nothing.
  device_watch_ = deps_.host->watch_input_devices([weak = std::weak_ptr<Shared>(shared_)] {
    if (auto shared = weak.lock()) shared->post_event(false, true);
  });
}

AudioRecordingManager::~AudioRecordingManager() {
  // The device watch goes first, as the header's member order also demands, because it posts
  // events to the watcher that is about to end.
  device_watch_.reset();
  {
    // `stopping` changes under the events mutex so that the watcher cannot check it, miss the
    // notification and then sleep on.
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
  // The recorder is destroyed after the watcher has been dealt with, and under its mutex like
  // every other use of it here.
  std::lock_guard lock(recorder_mutex_);
  recorder_.reset();
}

// The binding lock is held from the check to the end, so two starts cannot both pass and a mode
// change cannot close the stream in between. Since that lock is not recursive,
// start_microphone_stream must not take it. On failure the binding stays empty, last_audio_error
// holds the reason, and a stream that did open is left open.
bool AudioRecordingManager::try_start_recording(const std::string& binding_id) {
  std::unique_lock binding_lock(recording_binding_mutex_);
  // A refused start leaves the running recording exactly as it was.
  if (recording_binding_) return false;
  // Clears what the previous recording left behind: a pause still set, an old error and the
  // loudness figures. This comes after the refusal above, so a second start cannot unpause a
  // running recording.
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
  // Checked again under the recorder's lock, because the stream can be closed or replaced between
  // the opening above and this point.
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

// Nothing means this binding was not recording; an empty vector means it was, but no samples came
// back, for instance because the recorder failed. The binding is released before the recorder is
// stopped, so is_recording() already answers false while the samples are collected.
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
  // Runs with no lock of this function held, so the settings work does not block other recording
  // calls.
  if (saving == PauseSaving::AtStop) save_learnt_pauses();
  // At 16 kHz, 8000 samples (0.5 s) grow to 20000 (1.25 s) with trailing zeros, while 16000 or
  // more pass unchanged. An empty result stays empty, so callers can still tell that nothing was
  // captured.
  if (!samples.empty() && samples.size() < MIN_RECORDING_SAMPLES) samples.resize(PADDED_RECORDING_SAMPLES, 0.0f);
  return samples;
}

// Takes no binding id and so ends whichever recording is running. Without one it only clears the
// pause.
void AudioRecordingManager::cancel_recording() {
  shared_->paused->store(false);
  std::unique_lock binding_lock(recording_binding_mutex_);
  recording_binding_.reset();
  std::lock_guard recorder_lock(recorder_mutex_);
  std::lock_guard active_lock(recording_active_mutex_);
  // Stopping is what ends the capture; the returned samples, or the error, are dropped on purpose.
  if (recorder_ && recording_active_) (void)recorder_->stop();
  set_recording_active(false);
}

void AudioRecordingManager::set_recording_active(bool active) {
  recording_active_ = active;
  // The atomic copy can be read without recording_active's mutex. Relaxed order is enough because
  // the flag publishes no other data.
  shared_->recording_levels.store(active, std::memory_order_relaxed);
}

// Does not look at the binding, so it is for the caller to know that a recording runs. The lock
// keeps the recorder from being replaced during the call.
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
  // A failed exchange reloads `was`, so each retry flips the value actually stored. Two
  // simultaneous toggles therefore cancel out instead of both writing the same state.
  while (!shared_->paused->compare_exchange_weak(was, !was)) {
  }
  const bool now_paused = !was;
  if (now_paused)
    LOG.debug("Recording paused");
  else
    LOG.debug("Recording resumed");
  return now_paused;
}

// The answer can be outdated as soon as the lock is released; code that must act on it has to
// check again under the binding lock, as update_mode does before closing the stream.
bool AudioRecordingManager::is_recording() const {
  std::shared_lock lock(recording_binding_mutex_);
  return recording_binding_.has_value();
}

// Acts on the stream first and writes the mode last, so a failed start returns its error with the
// old mode still in force.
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
    // The mode lock must go before the binding lock is taken, because the lock order puts the
    // binding first.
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
  // Still held only when no stream action was needed. Taking the exclusive lock below while this
  // thread holds the shared one would deadlock.
  if (mode_read.owns_lock()) mode_read.unlock();
  LOG.info("[MODE] writing new mode...");
  {
    std::unique_lock mode_write(mode_mutex_);
    mode_ = new_mode;
  }
  LOG.info("[MODE] mode written OK");
  return ok();
}

// The device is chosen when a stream opens, so an open stream is closed and opened again, while a
// closed one in on-demand mode needs nothing. A lost stream counts as not open here.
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
  // In on-demand mode the new value simply waits for the next opening; an always-on stream has to
  // be reopened to pick it up.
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
  // Taking is_open first makes this wait for a stream close in progress, in the same order as
  // update_did_mute_if_open.
  std::lock_guard open_lock(is_open_mutex_);
  std::lock_guard lock(did_mute_mutex_);
  did_mute_ = muted;
}

void AudioRecordingManager::update_did_mute_if_open(const std::function<bool(bool did_mute)>& step) {
  std::lock_guard open_lock(is_open_mutex_);
  // Tests is_open_ itself, not is_stream_open(): a lost stream still counts until it is closed,
  // and that close undoes the mute. `step` runs under both locks, so it must not call methods that
  // take either, such as is_stream_open() or set_did_mute().
  if (!is_open_) return;
  std::lock_guard lock(did_mute_mutex_);
  did_mute_ = step(did_mute_);
}

// Works with the stream closed too. `step` must not take is_open, which comes before did_mute in
// the lock order.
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
  // is_open_ stays true for a lost stream until it is closed, so the two queries split that state:
  // at most one is true at a time, and both are false when the stream is closed.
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

}  // namespace brindlow::audio
