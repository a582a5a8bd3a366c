/*
 * Copies the two recording-retention fields out of the full settings record into the struct that
 * the history takes.
 */
#include "stores/history_settings_access.h"

namespace brindlow::stores {

HistorySettings history_settings_of(const settings::AppSettings& record) {
  HistorySettings out;
  out.save_audio_recordings = record.save_audio_recordings;
  out.recording_retention_period = record.recording_retention_period;
  return out;
}

}  // namespace brindlow::stores
