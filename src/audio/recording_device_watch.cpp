// The watcher of the stream: a thread of the manager's own that reopens a
// lost stream, follows the device the settings choose when the inputs change,
// and tells the listener. Apart from the stream so what runs on that thread,
// and may end the manager, reads whole.

#include "audio/recording_impl.h"

#include <utility>

#include "common/log.h"

namespace brindlow::audio {

namespace {

// The recording lines' target; recording.cpp says why it is this one.
const logging::Logger LOG("brindlow_app_lib::managers::audio");

}  // namespace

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

}  // namespace brindlow::audio
