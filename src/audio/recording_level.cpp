// The level: the front end's level test, the loudness each recorded frame
// feeds, and the speaking rate learnt from its pauses (the adaptive silence
// threshold and the window the settings keep). Apart from the stream: most
// of it runs for every recorded frame on the recorder's worker, on cells of
// its own.

#include "audio/recording_impl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

namespace brindlow::audio {

namespace {

// The cells hold a float as its 32 bits; memcpy converts them without breaking the aliasing rules.
// Relaxed order gives a whole value but orders nothing against the other cells.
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

// Forgets the loudness and any silence being timed, but keeps the learnt pauses and the threshold
// derived from them.
void AudioRecordingManager::Shared::reset_loudness() {
  silence_started_at_ms.store(0);
  store_f32(input_energy_ema, 0.0f);
  store_f32(input_peak_energy, 0.0f);
}

void AudioRecordingManager::Shared::track_speaking_rate(float rms, const Clock& clock) {
  const auto since_epoch = clock.system_now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const std::uint64_t now = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
  const float ema = 0.8f * load_f32(input_energy_ema) + 0.2f * rms;
  store_f32(input_energy_ema, ema);
  const float peak = load_f32(input_peak_energy);
  if (ema > peak) store_f32(input_peak_energy, ema);
  // Judged against the peak from before this frame. After a reset, a first frame of rms 0.1 gives
  // an average of 0.02 against peak 0, so it counts as silence; the second gives 0.036 against
  // 0.02 and counts as speech.
  const bool speech = peak > 0.003f && ema > 0.15f * peak;
  if (!speech) {
    std::uint64_t expected = 0;
    // Succeeds only from 0, so later silent frames keep the time at which the silence began.
    silence_started_at_ms.compare_exchange_strong(expected, now);
    return;
  }
  // Taking the start and clearing it in one step measures each silence once, at the first speech
  // frame after it.
  const std::uint64_t started = silence_started_at_ms.exchange(0);
  if (started == 0) return;
  // The system clock may be set back; the pause is then 0 instead of wrapping to a huge number.
  const std::uint64_t pause = now > started ? now - started : 0;
  if (pause < MIN_PAUSE_MS || pause > MAX_PAUSE_MS) return;
  std::lock_guard lock(pauses_mutex);
  speaking_rate_pauses.push_back(pause);
  while (speaking_rate_pauses.size() > MAX_SPEAKING_RATE_PAUSES) speaking_rate_pauses.pop_front();
  // With too few pauses the threshold keeps its earlier value, 0 at first.
  if (speaking_rate_pauses.size() < MIN_PAUSES_FOR_THRESHOLD) return;
  adaptive_silence_threshold_ms.store(adaptive_threshold_ms(speaking_rate_pauses));
}

// One and a half times the median, the upper one for an even count: 400, 600, 800 and 1000 give
// 800, hence 1200. The deque must not be empty, as the median is read unchecked.
std::uint64_t adaptive_threshold_ms(const std::deque<std::uint64_t>& pauses) {
  std::vector<std::uint64_t> sorted(pauses.begin(), pauses.end());
  std::sort(sorted.begin(), sorted.end());
  const double scaled = 1.5 * static_cast<double>(sorted[sorted.size() / 2]);
  std::uint64_t value;
  // Converting a double outside the integer's range is undefined, so both ends are handled before
  // the cast.
  if (!(scaled > 0.0))
    value = 0;
  else if (scaled >= 18446744073709551615.0)
    value = std::numeric_limits<std::uint64_t>::max();
  else
    value = static_cast<std::uint64_t>(scaled);
  return std::clamp<std::uint64_t>(value, 300, 3000);
}

Result<void> AudioRecordingManager::start_level_test() {
  BRINDLOW_TRY(start_microphone_stream());
  shared_->level_test.store(true, std::memory_order_relaxed);
  return ok();
}

// The flag goes first, so the test's levels stop even where a recording or the caller keeps the
// stream open.
void AudioRecordingManager::stop_level_test(bool keep_stream_open) {
  shared_->level_test.store(false, std::memory_order_relaxed);
  std::unique_lock binding_lock(recording_binding_mutex_);
  if (recording_binding_ || keep_stream_open) return;
  stop_stream_holding_binding(recording_binding_);
}

void AudioRecordingManager::save_learnt_pauses() {
  std::lock_guard lock(shared_->pauses_mutex);
  // With nothing learnt, the pauses already in the settings are not overwritten.
  if (shared_->speaking_rate_pauses.empty()) return;
  deps_.settings->write_speaking_rate_pauses(
      std::vector<std::uint64_t>(shared_->speaking_rate_pauses.begin(), shared_->speaking_rate_pauses.end()));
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
