#include "settings/adaptive.h"

namespace brindlow::settings {

const json::EnumTable<MachineTier>& json_enum_table(MachineTier) {
  static const json::EnumTable<MachineTier> TABLE({
      {"low", MachineTier::Low},
      {"medium", MachineTier::Medium},
      {"high", MachineTier::High},
  });
  return TABLE;
}

const json::EnumTable<PowerMode>& json_enum_table(PowerMode) {
  static const json::EnumTable<PowerMode> TABLE({
      {"normal", PowerMode::Normal},
      {"saver", PowerMode::Saver},
      {"unknown", PowerMode::Unknown},
  });
  return TABLE;
}

const json::EnumTable<GpuKind>& json_enum_table(GpuKind) {
  static const json::EnumTable<GpuKind> TABLE({
      {"none", GpuKind::None},
      {"integrated", GpuKind::Integrated},
      {"dedicated", GpuKind::Dedicated},
      {"unknown", GpuKind::Unknown},
  });
  return TABLE;
}

const json::EnumTable<NpuKind>& json_enum_table(NpuKind) {
  static const json::EnumTable<NpuKind> TABLE({
      {"none", NpuKind::None},
      {"qualcomm", NpuKind::Qualcomm},
      {"intel", NpuKind::Intel},
      {"amd", NpuKind::Amd},
      {"unknown", NpuKind::Unknown},
  });
  return TABLE;
}

const json::Record<MachineScoreDetails>& MachineScoreDetails::json_record() {
  using M = MachineScoreDetails;
  static const json::Record<M> RECORD("MachineScoreDetails", {
      json::defaulted("ram_score", &M::ram_score),
      json::defaulted("cpu_threads_score", &M::cpu_threads_score),
      json::defaulted("cpu_family_score", &M::cpu_family_score),
      json::defaulted("gpu_prebench_bonus", &M::gpu_prebench_bonus),
      json::defaulted("npu_prebench_bonus", &M::npu_prebench_bonus),
      json::defaulted("low_power_penalty", &M::low_power_penalty),
      json::defaulted("power_penalty", &M::power_penalty),
      json::defaulted("thermal_penalty", &M::thermal_penalty),
      json::defaulted("final_score", &M::final_score),
      json::defaulted("tier_reason", &M::tier_reason),
  });
  return RECORD;
}

const json::Record<AdaptiveMachineProfile>& AdaptiveMachineProfile::json_record() {
  using P = AdaptiveMachineProfile;
  // Only "secondary_model_id" is optional without a default, so it stays
  // positional in the array form and an array needs 22 elements at least;
  // the other optional fields are defaulted to absent, as a profile from
  // before they existed reads.
  static const json::Record<P> RECORD("AdaptiveMachineProfile", {
      json::defaulted("profile_schema_version", &P::profile_schema_version),
      json::defaulted("app_version", &P::app_version),
      json::defaulted("backend_version", &P::backend_version),
      json::defaulted("machine_score_details", &P::machine_score_details),
      json::required("machine_tier", &P::machine_tier),
      json::required("cpu_brand", &P::cpu_brand),
      json::required("logical_cores", &P::logical_cores),
      json::required("total_memory_gb", &P::total_memory_gb),
      json::required("low_power_cpu", &P::low_power_cpu),
      json::defaulted("gpu_detected", &P::gpu_detected),
      json::defaulted("gpu_kind", &P::gpu_kind, GpuKind::Unknown),
      json::defaulted("gpu_name", &P::gpu_name),
      json::defaulted("npu_detected", &P::npu_detected),
      json::defaulted("npu_kind", &P::npu_kind, NpuKind::Unknown),
      json::defaulted("npu_name", &P::npu_name),
      json::defaulted("copilot_plus_detected", &P::copilot_plus_detected),
      json::defaulted("on_battery", &P::on_battery),
      json::defaulted("power_mode", &P::power_mode, PowerMode::Unknown),
      json::defaulted("thermal_degraded", &P::thermal_degraded),
      json::defaulted("runtime_power_snapshot_at", &P::runtime_power_snapshot_at),
      json::required("recommended_model_id", &P::recommended_model_id),
      json::optional("secondary_model_id", &P::secondary_model_id),
      json::defaulted("active_runtime_model_id", &P::active_runtime_model_id),
  });
  return RECORD;
}

}  // namespace brindlow::settings
