#pragma once
// Whether a dictation can start right now, and if not what it waits for or
// what went wrong: one `StartupWarmupStatus` kept in the registered
// `StartupWarmupState`, recomputed on named occasions and pushed to every
// window as "startup-warmup-changed".
//
// The computation only inspects: it never opens the microphone and never
// loads a speech model. It reads the settings (through the registered
// `SettingsAccess`), the recording manager, the registered audio host, the
// model catalogue and, once the transcription engine exists, the registered
// `TranscriptionEngineProbe`. Every lookup that finds nothing is a row of the
// decision, never an error.
//
// Thread-safety: refreshes may run on any thread and overlap; the state's
// generation counter lets only the refresh that began last store and emit.
// The computation takes other locks one at a time; the state's mutex is taken
// only to store, with no other lock held.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/json/enumeration.h"
#include "common/json/record.h"
#include "shell/shell.h"
#include "speech/model_engine_control.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::startup {

enum class StartupWarmupPhase { Idle, Preparing, Ready, Failed };
enum class StartupWarmupReason {
  NoModelSelected,  // known to the front end; no decision yields it
  ModelNotDownloaded,
  PreparingMicrophone,
  PreparingModel,
  Ready,
  MicrophoneError,
  ModelError,
};
const json::EnumTable<StartupWarmupPhase>& json_enum_table(StartupWarmupPhase);
const json::EnumTable<StartupWarmupReason>& json_enum_table(StartupWarmupReason);
std::string_view to_json_value(StartupWarmupPhase phase);    // "idle", "preparing", "ready", "failed"
std::string_view to_json_value(StartupWarmupReason reason);  // snake_case, e.g. "model_not_downloaded"

struct StartupWarmupStatus {
  StartupWarmupPhase phase = StartupWarmupPhase::Idle;
  StartupWarmupReason reason = StartupWarmupReason::NoModelSelected;
  bool can_record = false;
  bool microphone_checked = false;
  bool microphone_ready = false;
  bool model_ready = false;
  std::optional<std::string> blocking_reason;  // upper-case code
  std::string message;
  std::optional<std::string> detail;
  std::uint64_t updated_at_ms = 0;  // ms since the Unix epoch; 0 until a refresh stores it

  // Fields in the order the front end reads them; absent texts are null.
  static const json::Record<StartupWarmupStatus>& json_record();
  // The same object as a value, for the "startup-warmup-changed" event.
  shell::Json to_json() const;
  bool operator==(const StartupWarmupStatus&) const = default;
};

// The record's description for the front-end catalogue; its phase and
// reason are described inside it.
const catalogue::NamedType& startup_warmup_status_type();

// The settings a computation starts from, read once.
struct WarmupSnapshot {
  std::string model;  // `selected_model` as stored, not trimmed
  std::optional<std::string> selected_microphone;
  std::optional<std::string> clamshell_microphone;
  // The cloud engine is chosen, or no local model is (blank after trimming).
  bool cloud_transcription = false;
  bool always_on = false;

  static WarmupSnapshot capture(const shell::AppHandle& app);
};

class StartupWarmupState {
 public:
  StartupWarmupState(StartupWarmupStatus first, std::shared_ptr<Clock> clock = Clock::real());

  StartupWarmupStatus status() const;
  std::uint64_t generation() const { return generation_.load(); }

 private:
  friend void refresh_startup_warmup_status(const shell::AppHandle& app, std::string_view reason);
  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  StartupWarmupStatus status_;
  std::atomic<std::uint64_t> generation_{0};
};

// The status for `snapshot` now, with `updated_at_ms` 0. In on-demand
// microphone mode the preflight records the effective microphone in the
// recording manager; nothing else changes.
StartupWarmupStatus immediate_status(const shell::AppHandle& app, const WarmupSnapshot& snapshot);

// Recomputes, stores and emits "startup-warmup-changed", unless a newer
// refresh began meanwhile. Does nothing when no `StartupWarmupState` is
// registered. A failed emit is dropped.
void refresh_startup_warmup_status(const shell::AppHandle& app, std::string_view reason);

// A warm-up request from a settings command: only a status refresh, since
// microphone and model are prepared on demand elsewhere.
void request_startup_warmup(const shell::AppHandle& app, std::string_view reason);

}  // namespace brindlow::startup
