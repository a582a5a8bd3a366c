#pragma once
// The measured machine profile kept in the settings record, with its score
// breakdown. Plain values; the measurement and refresh live elsewhere and
// fill these records.
//
// JSON: objects of every field in declaration order (absent optional values
// as null, enumerations as their texts). Reading takes an object (unknown
// keys skipped, the six required keys of the profile checked) or an array
// of the values by position: a profile array holds 22 or 23 elements (its
// last field may be left out), a score array up to 10.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json/enumeration.h"
#include "common/json/record.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

enum class MachineTier : std::uint8_t { Low, Medium, High };
const json::EnumTable<MachineTier>& json_enum_table(MachineTier);

enum class PowerMode : std::uint8_t { Normal, Saver, Unknown };
const json::EnumTable<PowerMode>& json_enum_table(PowerMode);

enum class GpuKind : std::uint8_t { None, Integrated, Dedicated, Unknown };
const json::EnumTable<GpuKind>& json_enum_table(GpuKind);

enum class NpuKind : std::uint8_t { None, Qualcomm, Intel, Amd, Unknown };
const json::EnumTable<NpuKind>& json_enum_table(NpuKind);

// Every key may be absent and then reads as 0, 0.0 or "".
struct MachineScoreDetails {
  std::uint8_t ram_score = 0;
  std::uint8_t cpu_threads_score = 0;
  std::uint8_t cpu_family_score = 0;
  float gpu_prebench_bonus = 0.0f;
  float npu_prebench_bonus = 0.0f;
  float low_power_penalty = 0.0f;
  float power_penalty = 0.0f;
  float thermal_penalty = 0.0f;
  float final_score = 0.0f;
  std::string tier_reason;

  static const json::Record<MachineScoreDetails>& json_record();
  bool operator==(const MachineScoreDetails&) const = default;
};

// Required keys: machine_tier, cpu_brand, logical_cores, total_memory_gb,
// low_power_cpu, recommended_model_id. The member initialisers are the
// values of absent keys (gpu and npu kinds and the power mode read as
// "unknown").
struct AdaptiveMachineProfile {
  std::uint16_t profile_schema_version = 0;
  std::string app_version;
  std::string backend_version;
  MachineScoreDetails machine_score_details;
  MachineTier machine_tier = MachineTier::Low;
  std::string cpu_brand;
  std::uint8_t logical_cores = 0;
  std::uint16_t total_memory_gb = 0;  // whole GiB
  bool low_power_cpu = false;
  bool gpu_detected = false;
  GpuKind gpu_kind = GpuKind::Unknown;
  std::optional<std::string> gpu_name;
  bool npu_detected = false;
  NpuKind npu_kind = NpuKind::Unknown;
  std::optional<std::string> npu_name;
  bool copilot_plus_detected = false;
  std::optional<bool> on_battery;
  PowerMode power_mode = PowerMode::Unknown;
  bool thermal_degraded = false;
  std::optional<std::uint64_t> runtime_power_snapshot_at;  // ms since the Unix epoch
  std::string recommended_model_id;
  std::optional<std::string> secondary_model_id;
  std::optional<std::string> active_runtime_model_id;

  static const json::Record<AdaptiveMachineProfile>& json_record();
  bool operator==(const AdaptiveMachineProfile&) const = default;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& machine_tier_type();
const catalogue::NamedType& gpu_kind_type();
const catalogue::NamedType& npu_kind_type();
const catalogue::NamedType& power_mode_type();
const catalogue::NamedType& machine_score_details_type();
const catalogue::NamedType& adaptive_machine_profile_type();

}  // namespace brindlow::settings
