#pragma once
// Scoring the computer: memory, processor count and brand give a score and a
// coarse tier that pick the speech model recommended for it. No benchmark and
// no child process; the graphics, neural-processor, power and thermal terms
// are fixed (zero bonuses and penalties).
//
// These are plain functions over plain values so that the settings record's
// profile normaliser fills its record from them: `measure_machine` for a fresh
// measurement, `profile_needs_measurement` / `refresh_profile_identity` for the
// check that runs on every settings read (which queries nothing).
// Thread-safety: no state; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "os/system_info.h"
#include "settings/adaptive.h"

namespace brindlow::settings {

inline constexpr std::uint16_t PROFILE_SCHEMA_VERSION = 4;
inline constexpr const char* PROFILE_BACKEND_VERSION = "parakeet-v3";
inline constexpr const char* RECOMMENDED_MODEL_ID = "parakeet-tdt-0.6b-v3-multilingual";
inline constexpr const char* UNKNOWN_CPU_BRAND = "Unknown CPU";

std::string_view machine_tier_name(MachineTier tier);  // "low", "medium", "high"

struct MachineMeasurement {
  std::string cpu_brand;
  std::uint8_t logical_cores = 0;
  std::uint16_t total_memory_gb = 1;
  bool low_power_cpu = false;
  MachineScoreDetails scores;
  MachineTier tier = MachineTier::Low;
  std::uint64_t runtime_power_snapshot_at = 0;  // ms since the Unix epoch
};

struct MachineFacts {
  std::vector<std::string> processor_brands;
  std::uint64_t total_memory_bytes = 0;
  std::optional<std::int64_t> processors_online;
  std::uint64_t now_ms = 0;
};

// Never fails: a missing fact takes its fallback ("Unknown CPU", 4
// processors, 1 GiB at least).
MachineMeasurement score_machine(const MachineFacts& facts);
MachineMeasurement measure_machine(const os::SystemInfo& info, const Clock& clock);

// The parts of a stored profile that decide between keeping, refreshing and
// re-measuring it.
struct ProfileIdentity {
  std::uint16_t profile_schema_version = 0;
  std::string app_version;
  std::string backend_version;
  std::string recommended_model_id;
  std::optional<std::string> secondary_model_id;
  std::optional<std::string> active_runtime_model_id;
};

// True when the profile must be measured anew (none, not applied, an older
// schema, another application version or backend).
bool profile_needs_measurement(bool profile_applied, const ProfileIdentity* profile, std::string_view app_version);

// Brings a profile that does not need measuring up to date; true when it
// changed. An empty selected model leaves the active model as it was.
bool refresh_profile_identity(ProfileIdentity& profile, std::string_view app_version,
                              const std::string& selected_model);

}  // namespace brindlow::settings
