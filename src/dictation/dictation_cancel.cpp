/*
 * Ends a dictation by visiting, in a fixed order, the managers registered in the application
 * state. A lookup that comes back empty skips its step, so a partly built application can be
 * cancelled too. The shortcuts go first, then the coordinator, the recorder and the chunked
 * session; sound, tray, overlay and model follow once the capture has been told to stop. No step
 * passes a result on to the next, and the background form queues the same sequence on the runtime.
 */
#include "dictation/dictation_cancel.h"

#include "dictation/dictation_seams.h"
#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "common/runtime.h"
#include "audio/recording.h"
#include "speech/transcription.h"
#include "audio/media_control.h"
#include "windows/overlay.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::cancel");

}  // namespace

void cancel_current_operation(const shell::AppHandle& app) {
  LOG.info("[cancel] step 1: start");
  auto shortcuts = app.try_state<RecordingShortcuts>();
  if (shortcuts) shortcuts->reset_cancel_confirmation();
  LOG.info("[cancel] step 2: reset_cancel_confirmation done");
  if (shortcuts) shortcuts->unregister_recording_shortcuts();
  LOG.info("[cancel] step 3: shortcuts unregistered");

  if (auto coordinator = app.try_state<TranscriptionCoordinator>()) {
    LOG.info("[cancel] step 4a: notifying coordinator");
    coordinator->notify_cancel(app, "cancel-operation");
    LOG.info("[cancel] step 4b: coordinator notified");
  } else {
    LOG.warn("[cancel] step 4: no TranscriptionCoordinator in state");
  }

  LOG.info("[cancel] step 5: cancelling audio recording...");
  if (auto recorder = app.try_state<audio::AudioRecordingManager>()) recorder->cancel_recording();
  LOG.info("[cancel] step 6: audio recording cancelled");

  if (auto sessions = app.try_state<ChunkedSessions>()) {
    sessions->cancel_session();
  } else {
    LOG.info("[cancel] step 7: no ActiveWorkerCancelFlag in state");
  }

  // The start muted the output and paused the players for the recording;
  // a cancelled recording must not leave them so. Each only undoes what
  // this application itself did.
  if (auto mute = app.try_state<audio::OutputMute>()) mute->remove_mute();
  if (auto media = app.try_state<audio::MediaControl>()) media->resume_media();

  LOG.info("[cancel] step 8: updating tray + hiding overlay...");
  if (auto tray = app.try_state<DictationTray>()) tray->set_idle();
  windows::overlay::hide_recording_overlay(app);
  LOG.info("[cancel] step 9: tray + overlay done");

  LOG.info("[cancel] step 10: maybe_unload_immediately...");
  if (auto transcription = app.try_state<speech::TranscriptionManager>()) {
    transcription->maybe_unload_immediately("cancellation");
  }
  LOG.info("[cancel] step 11: DONE");
}

void cancel_current_operation_in_background(const shell::AppHandle& app) {
  // The lambda holds its own copy of the handle, since the caller's reference may be gone by the
  // time it runs. Without a registered runtime `get()` yields null, which is the case for the
  // separate thread.
  spawn_or_detach(app.try_state<AsyncRuntime>().get(), RuntimeLane::Short, [app] { cancel_current_operation(app); });
}

}  // namespace brindlow::dictation
