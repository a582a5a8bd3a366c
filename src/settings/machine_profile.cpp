/*
 * Turns a few facts about the computer into a score and a tier, and decides whether a profile
 * stored earlier still holds. measure_machine gathers the facts and hands them to score_machine,
 * which queries nothing itself, so equal facts give equal measurements. For a stored profile,
 * profile_needs_measurement is asked first; when it answers false, refresh_profile_identity
 * corrects the version and model fields and leaves the measured values alone.
 */
#include "settings/machine_profile.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

#include "common/unicode.h"

namespace brindlow::settings {
namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

bool contains_any(const std::string& text, std::initializer_list<const char*> markers) {
  return std::any_of(markers.begin(), markers.end(),
                     [&](const char* m) { return text.find(m) != std::string::npos; });
}

std::uint8_t ram_score(std::uint64_t bytes) {
  // Each limit belongs to the step above it: 8 GiB scores 0, 15.5 GiB scores 1 and exactly 16 GiB
  // scores 2.
  if (bytes < 9 * GIB) return 0;
  if (bytes < 16 * GIB) return 1;
  if (bytes < 24 * GIB) return 2;
  return 3;
}

std::uint8_t threads_score(std::int64_t count) {
  if (count <= 8) return 0;
  if (count <= 12) return 1;
  if (count <= 16) return 2;
  return 3;
}

}  // namespace

std::string_view machine_tier_name(MachineTier tier) {
  switch (tier) {
    case MachineTier::Low: return "low";
    case MachineTier::Medium: return "medium";
    case MachineTier::High: return "high";
  }
  return "low";
}

MachineMeasurement score_machine(const MachineFacts& facts) {
  MachineMeasurement m;
  // A brand made of blanks only is trimmed to nothing and so takes the same fallback as a missing
  // one.
  if (!facts.processor_brands.empty()) m.cpu_brand = std::string(unicode::trim_white_space(facts.processor_brands.front()));
  if (m.cpu_brand.empty()) m.cpu_brand = UNKNOWN_CPU_BRAND;

  const std::int64_t count =
      facts.processors_online && *facts.processors_online > 0 ? *facts.processors_online : 4;
  // The cap fits the field's eight bits; the thread score below uses the uncapped count.
  m.logical_cores = static_cast<std::uint8_t>(std::min<std::int64_t>(count, 255));
  m.total_memory_gb = static_cast<std::uint16_t>(
      std::clamp<std::uint64_t>(facts.total_memory_bytes / GIB, 1, 65535));

  // The blanks are part of the markers: " U" catches "Core Ultra" but not an
  // "8257U" model number.
  const std::string brand = unicode::to_upper_full(m.cpu_brand);
  m.low_power_cpu = contains_any(brand, {" CELERON", " PENTIUM", " N100", " N200", " N305", " U", " Y"});

  MachineScoreDetails& s = m.scores;
  s.ram_score = ram_score(facts.total_memory_bytes);
  s.cpu_threads_score = threads_score(count);
  if (m.low_power_cpu || contains_any(brand, {"CELERON", "PENTIUM", "N100", "N200", "ATHLON", "SILVER"}))
    s.cpu_family_score = 0;
  else if (contains_any(brand, {"HX", "HS", "H ", "DESKTOP", "RYZEN 9", "CORE I9", "XEON"}))
    s.cpu_family_score = 2;
  else
    s.cpu_family_score = 1;
  s.low_power_penalty = m.low_power_cpu ? -1.0f : 0.0f;
  s.final_score = static_cast<float>(s.ram_score + s.cpu_threads_score + s.cpu_family_score) + s.low_power_penalty;

  // Both limits are inclusive. A low-power processor loses twice, by family score 0 and by the
  // penalty, so even with the most memory and threads it reaches 3 + 3 + 0 - 1 = 5 and stays
  // Medium. With no facts at all the sum is 0 + 0 + 1 = 1, which is Low.
  m.tier = s.final_score <= 2.0f ? MachineTier::Low : s.final_score <= 5.0f ? MachineTier::Medium : MachineTier::High;
  s.tier_reason = fmt::format(
      "ram={} cpu_threads={} cpu_family={} gpu_kind=unknown gpu_bonus={:.2f} npu_kind=none npu_bonus={:.2f} "
      "copilot_plus=false low_power={:.2f} power={:.2f} thermal={:.2f}",
      s.ram_score, s.cpu_threads_score, s.cpu_family_score, s.gpu_prebench_bonus, s.npu_prebench_bonus,
      s.low_power_penalty, s.power_penalty, s.thermal_penalty);
  m.runtime_power_snapshot_at = facts.now_ms;
  return m;
}

MachineMeasurement measure_machine(const os::SystemInfo& info, const Clock& clock) {
  MachineFacts facts;
  facts.processor_brands = info.processor_brands();
  facts.total_memory_bytes = info.total_memory_bytes();
  facts.processors_online = info.processors_online();
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch());
  facts.now_ms = since_epoch.count() > 0 ? static_cast<std::uint64_t>(since_epoch.count()) : 0;
  return score_machine(facts);
}

bool profile_needs_measurement(bool profile_applied, const ProfileIdentity* profile, std::string_view app_version) {
  // A higher schema number passes here but not in refresh_profile_identity: a stored 5 is not
  // measured again, only set back to 4.
  return !(profile_applied && profile && profile->profile_schema_version >= PROFILE_SCHEMA_VERSION &&
           profile->app_version == app_version && profile->backend_version == PROFILE_BACKEND_VERSION);
}

bool refresh_profile_identity(ProfileIdentity& p, std::string_view app_version, const std::string& selected_model) {
  const bool current = p.profile_schema_version == PROFILE_SCHEMA_VERSION && p.app_version == app_version &&
                       p.backend_version == PROFILE_BACKEND_VERSION && p.recommended_model_id == RECOMMENDED_MODEL_ID &&
                       !p.secondary_model_id &&
                       (selected_model.empty() || p.active_runtime_model_id == selected_model);
  // Answering false with nothing touched lets the caller skip a save, which matters because this
  // runs on reads.
  if (current) return false;
  p.profile_schema_version = PROFILE_SCHEMA_VERSION;
  p.app_version = std::string(app_version);
  p.backend_version = PROFILE_BACKEND_VERSION;
  p.recommended_model_id = RECOMMENDED_MODEL_ID;
  p.secondary_model_id.reset();
  if (!selected_model.empty()) p.active_runtime_model_id = selected_model;
  return true;
}

}  // namespace brindlow::settings
