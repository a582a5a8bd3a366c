/*
 * Connects the measured machine profile and its score breakdown to two outside forms: the JSON
 * they are stored as, and the type descriptions given to the front-end catalogue. The JSON half
 * pairs key names with members and texts with enumerators; the catalogue half spells out the same
 * names and shapes a second time, and nothing here compares the two, so a field or text changed in
 * one has to be changed in the other. Each table and description is a function-local static, built
 * on the first call and shared afterwards, so it does not depend on the start-up order of source
 * files.
 */
#include "settings/adaptive.h"

#include "common/catalogue/catalogue.h"

namespace brindlow::settings {

// The parameter is unnamed because its value is not used: its type alone picks among the four
// overloads, so any value of the enumeration reaches the right table. The texts are the stored
// form, so renaming one leaves existing JSON holding a text that the table no longer has.
const json::EnumTable<MachineTier>& json_enum_table(MachineTier) {
  static const json::EnumTable<MachineTier> TABLE({
      {"low", MachineTier::Low},
      {"medium", MachineTier::Medium},
      {"high", MachineTier::High},
  });
  return TABLE;
}

// Unknown has a text of its own, so it survives a write and a read instead of merging with Normal.
const json::EnumTable<PowerMode>& json_enum_table(PowerMode) {
  static const json::EnumTable<PowerMode> TABLE({
      {"normal", PowerMode::Normal},
      {"saver", PowerMode::Saver},
      {"unknown", PowerMode::Unknown},
  });
  return TABLE;
}

// None has the value 0 and is what GpuKind{} gives, while the profile falls back to Unknown. The
// two texts keep a stored "none" distinct from a key that was absent.
const json::EnumTable<GpuKind>& json_enum_table(GpuKind) {
  static const json::EnumTable<GpuKind> TABLE({
      {"none", GpuKind::None},
      {"integrated", GpuKind::Integrated},
      {"dedicated", GpuKind::Dedicated},
      {"unknown", GpuKind::Unknown},
  });
  return TABLE;
}

// The compiler does not check that the rows cover the enumeration: a new enumerator needs a row
// here and another in npu_kind_type.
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

// No key is required, so {} reads as zeros and an empty reason. In the array form the order of the
// rows decides the member: [3, 2] sets ram_score to 3 and cpu_threads_score to 2 and leaves the
// other eight at their defaults. Moving a row would therefore send stored numbers to the wrong
// member.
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

// The 22-element minimum comes from the order: secondary_model_id is entry 22 of 23, and only
// active_runtime_model_id follows it. A row inserted in the middle shifts every later position of
// an array. Both kinds and the power mode name their fallback, because value-initialising them
// would give None or Normal, the enumerators with value 0.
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

// The definition sits in a lambda that needs a registry to run. An enumeration refers to no other
// type, so the registry goes unused here and in the three enumeration descriptions that follow.
const catalogue::NamedType& machine_tier_type() {
  static const catalogue::NamedType TYPE{
      "MachineTier", "", {"src/settings/adaptive.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("MachineTier", {{"low"}, {"medium"}, {"high"}});
      }};
  return TYPE;
}

const catalogue::NamedType& gpu_kind_type() {
  static const catalogue::NamedType TYPE{
      "GpuKind", "", {"src/settings/adaptive.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("GpuKind", {{"none"}, {"integrated"}, {"dedicated"}, {"unknown"}});
      }};
  return TYPE;
}

const catalogue::NamedType& npu_kind_type() {
  static const catalogue::NamedType TYPE{
      "NpuKind", "", {"src/settings/adaptive.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("NpuKind", {{"none"}, {"qualcomm"}, {"intel"}, {"amd"}, {"unknown"}});
      }};
  return TYPE;
}

const catalogue::NamedType& power_mode_type() {
  static const catalogue::NamedType TYPE{
      "PowerMode", "", {"src/settings/adaptive.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("PowerMode", {{"normal"}, {"saver"}, {"unknown"}});
      }};
  return TYPE;
}

// The primitive kinds follow the C++ members: std::uint8_t is U8 and float is F32. The closing
// true stands on the entries that json_record declares as defaulted, here all ten, and has to
// change together with them.
const catalogue::NamedType& machine_score_details_type() {
  static const catalogue::NamedType TYPE{
      "MachineScoreDetails", "", {"src/settings/adaptive.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("MachineScoreDetails", {
            {"ram_score", catalogue::primitive(catalogue::PrimitiveKind::U8), "", true},
            {"cpu_threads_score", catalogue::primitive(catalogue::PrimitiveKind::U8), "", true},
            {"cpu_family_score", catalogue::primitive(catalogue::PrimitiveKind::U8), "", true},
            {"gpu_prebench_bonus", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"npu_prebench_bonus", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"low_power_penalty", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"power_penalty", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"thermal_penalty", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"final_score", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"tier_reason", catalogue::string_type(), "", true},
        });
      }};
  return TYPE;
}

// Entries without the closing true are the six required keys and secondary_model_id, which
// json_record declares as optional rather than defaulted. Each std::optional member is wrapped in
// nullable, since an absent value is written as null.
const catalogue::NamedType& adaptive_machine_profile_type() {
  static const catalogue::NamedType TYPE{
      "AdaptiveMachineProfile", "", {"src/settings/adaptive.h"}, [](catalogue::TypeRegistry& registry) {
        // The nested record and the enumerations go through describe_reference with this registry,
        // so their shapes are written once, in their own functions, and not repeated here.
        return catalogue::record_definition("AdaptiveMachineProfile", {
            {"profile_schema_version", catalogue::primitive(catalogue::PrimitiveKind::U16), "", true},
            {"app_version", catalogue::string_type(), "", true},
            {"backend_version", catalogue::string_type(), "", true},
            {"machine_score_details", catalogue::describe_reference(registry, machine_score_details_type()), "", true},
            {"machine_tier", catalogue::describe_reference(registry, machine_tier_type())},
            {"cpu_brand", catalogue::string_type()},
            {"logical_cores", catalogue::primitive(catalogue::PrimitiveKind::U8)},
            {"total_memory_gb", catalogue::primitive(catalogue::PrimitiveKind::U16)},
            {"low_power_cpu", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"gpu_detected", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"gpu_kind", catalogue::describe_reference(registry, gpu_kind_type()), "", true},
            {"gpu_name", catalogue::nullable(catalogue::string_type()), "", true},
            {"npu_detected", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"npu_kind", catalogue::describe_reference(registry, npu_kind_type()), "", true},
            {"npu_name", catalogue::nullable(catalogue::string_type()), "", true},
            {"copilot_plus_detected", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"on_battery", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::Bool)), "", true},
            {"power_mode", catalogue::describe_reference(registry, power_mode_type()), "", true},
            {"thermal_degraded", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
            {"runtime_power_snapshot_at", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64)), "", true},
            {"recommended_model_id", catalogue::string_type()},
            {"secondary_model_id", catalogue::nullable(catalogue::string_type())},
            {"active_runtime_model_id", catalogue::nullable(catalogue::string_type()), "", true},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::settings
