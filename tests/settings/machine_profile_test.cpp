/*
 * Checks how a processor brand, a memory size and a count of logical processors become part
 * scores, a tier and a reason text, and when a stored profile must be measured again or just
 * brought up to date. The scoring tests mostly go through score(), which hands fixed numbers to
 * score_machine, so a result can be added up by hand. A separate test runs measure_machine over a
 * fake system and a fake clock to check where those numbers come from. The last test follows one
 * stored identity through repeated refreshes.
 */
#include <gtest/gtest.h>

#include "os/fake/fake_system_info.h"
#include "settings/machine_profile.h"
#include "support/fake_clock.h"

namespace brindlow::settings {
namespace {

// The 64-bit type matters: 16 * GIB is 2^34, more than a 32-bit product can hold.
constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

// The defaults are neutral: 8 threads and 8 GiB add nothing, so a test that passes just a brand
// sees the effect of the brand alone.
MachineMeasurement score(const std::string& brand, std::int64_t cores = 8, std::uint64_t memory = 8 * GIB) {
  return score_machine({{brand}, memory, cores, 0});
}

TEST(MachineProfile, WorkedExampleScoresHigh) {
  // 16 GiB gives 2, 16 threads give 2 and the Ryzen brand gives 2, which makes 6.
  const auto m = score("AMD Ryzen 7 4800H with Radeon Graphics", 16, 16 * GIB);
  EXPECT_EQ(m.scores.final_score, 6.0f);
  EXPECT_EQ(m.tier, MachineTier::High);
  // The text is compared whole, so the order of its parts, the spacing and the two decimals are
  // fixed too.
  EXPECT_EQ(m.scores.tier_reason,
            "ram=2 cpu_threads=2 cpu_family=2 gpu_kind=unknown gpu_bonus=0.00 npu_kind=none npu_bonus=0.00 "
            "copilot_plus=false low_power=0.00 power=0.00 thermal=0.00");
}

TEST(MachineProfile, BrandMarkers) {
  struct Case { const char* brand; bool low_power; int family; };
  // Low power and family are judged separately: the Pentium has family 0 without the penalty. An
  // empty brand gets the middle family 1, not 0.
  const Case cases[] = {
      {"Intel(R) Celeron(R) N4020 CPU", true, 0},
      {"Intel(R) Core(TM) Ultra 7 155H", true, 0},
      {"Intel(R) Core(TM) i5-8257U CPU", false, 1},
      {"Intel(R) Core(TM) i9-10910 CPU", false, 1},
      {"AMD Ryzen 5 5500U with Radeon Graphics", false, 2},
      {"Intel(R) Xeon(R) W-3245 CPU", false, 2},
      {"Pentium(R) Dual-Core", false, 0},
      {"  amd ryzen 9 7950x  ", false, 2},  // upper-cased before matching
      {"", false, 1},
  };
  for (const auto& c : cases) {
    const auto m = score(c.brand);
    EXPECT_EQ(m.low_power_cpu, c.low_power) << c.brand;
    EXPECT_EQ(m.scores.cpu_family_score, c.family) << c.brand;
    EXPECT_EQ(m.scores.low_power_penalty, c.low_power ? -1.0f : 0.0f) << c.brand;
  }
  // The reported brand is trimmed but keeps its own case; the upper-casing serves the matching
  // alone.
  EXPECT_EQ(score("  amd ryzen 9 7950x  ").cpu_brand, "amd ryzen 9 7950x");
  // A brand of white space is empty after trimming and takes the same fallback as an empty list of
  // brands.
  EXPECT_EQ(score(" \t").cpu_brand, "Unknown CPU");
  EXPECT_EQ(score_machine({{}, 8 * GIB, 8, 0}).cpu_brand, "Unknown CPU");
}

TEST(MachineProfile, LowPowerMachineScoresBelowZero) {
  // Memory, threads and family all give 0 here, so the penalty of -1 is the whole score: the sum
  // is not held at zero.
  const auto m = score("Intel(R) Celeron(R) N4020 CPU", 2, 4 * GIB);
  EXPECT_EQ(m.scores.final_score, -1.0f);
  EXPECT_EQ(m.tier, MachineTier::Low);
  const std::string& reason = m.scores.tier_reason;
  // 39 is the length of the expected tail, so this compares just the end of the reason.
  EXPECT_EQ(reason.substr(reason.size() - 39), "low_power=-1.00 power=0.00 thermal=0.00");
}

TEST(MachineProfile, MemoryAndProcessorCounts) {
  struct Memory { std::uint64_t bytes; int score; int gb; };
  // The score steps up at exactly 9, 16 and 24 GiB, judged in bytes: one byte under 9 GiB still
  // gives 0. The reported size is rounded down to whole GiB but is at least 1, also for 0 bytes.
  for (const Memory& c : {Memory{9 * GIB, 1, 9}, Memory{9 * GIB - 1, 0, 8}, Memory{16 * GIB, 2, 16},
                          Memory{24 * GIB, 3, 24}, Memory{8 * GIB + 1, 0, 8}, Memory{GIB / 2, 0, 1},
                          Memory{0, 0, 1}}) {
    const auto m = score("x", 8, c.bytes);
    EXPECT_EQ(m.scores.ram_score, c.score) << c.bytes;
    EXPECT_EQ(m.total_memory_gb, c.gb) << c.bytes;
  }
  struct Count { std::optional<std::int64_t> online; int score; int cores; };
  // The score rises just above 8, 12 and 16 threads. The reported count is capped at 255, and a
  // missing or zero count is taken as 4.
  for (const Count& c : {Count{8, 0, 8}, Count{9, 1, 9}, Count{12, 1, 12}, Count{13, 2, 13}, Count{16, 2, 16},
                         Count{17, 3, 17}, Count{300, 3, 255}, Count{std::nullopt, 0, 4}, Count{0, 0, 4}}) {
    const auto m = score_machine({{"x"}, 8 * GIB, c.online, 0});
    EXPECT_EQ(m.scores.cpu_threads_score, c.score) << c.online.value_or(-1);
    EXPECT_EQ(m.logical_cores, c.cores) << c.online.value_or(-1);
  }
}

TEST(MachineProfile, TierBoundaries) {
  // family 1 ("x"); ram and threads chosen to land on 2, 5 and 6.
  EXPECT_EQ(score("x", 9, 8 * GIB).tier, MachineTier::Low);          // 0 + 1 + 1
  EXPECT_EQ(score("x", 13, 24 * GIB).scores.final_score, 6.0f);      // 3 + 2 + 1
  EXPECT_EQ(score("x", 13, 24 * GIB).tier, MachineTier::High);
  // One point under the High case above, which fixes the boundary between Medium and High at 6.
  EXPECT_EQ(score("x", 17, 9 * GIB).scores.final_score, 5.0f);       // 1 + 3 + 1
  EXPECT_EQ(score("x", 17, 9 * GIB).tier, MachineTier::Medium);
}

TEST(MachineProfile, MeasurementReadsTheFacilityAndTheWallClock) {
  os::FakeSystemInfo info;
  info.brands = {"Intel(R) Xeon(R) W-3245 CPU", "ignored"};
  // 32 GiB gives 3, 32 threads give 3 and the Xeon W gives 2, so 8 in all, well inside High.
  info.memory_bytes = 32 * GIB;
  info.online = 32;
  testing::FakeClock clock;
  clock.set_system_time(Clock::SystemTime(std::chrono::milliseconds(1'700'000'000'123)));
  auto m = measure_machine(info, clock);
  EXPECT_EQ(m.cpu_brand, "Intel(R) Xeon(R) W-3245 CPU");
  EXPECT_EQ(m.runtime_power_snapshot_at, 1'700'000'000'123u);
  EXPECT_EQ(m.tier, MachineTier::High);

  // A time before the epoch becomes 0; a plain conversion to unsigned would turn -5 into a huge
  // number.
  clock.set_system_time(Clock::SystemTime(std::chrono::milliseconds(-5)));
  EXPECT_EQ(measure_machine(info, clock).runtime_power_snapshot_at, 0u);
}

TEST(MachineProfile, RefreshLifecycle) {
  const std::string version = "0.7.36";
  ProfileIdentity p{PROFILE_SCHEMA_VERSION, version, PROFILE_BACKEND_VERSION, RECOMMENDED_MODEL_ID, {}, {}};
  // A missing identity or a false first argument is each enough to ask for a measurement, even
  // when the rest matches.
  EXPECT_TRUE(profile_needs_measurement(true, nullptr, version));
  EXPECT_TRUE(profile_needs_measurement(false, &p, version));
  EXPECT_FALSE(profile_needs_measurement(true, &p, version));

  // After a measurement the active model is null: one refresh sets it, then nothing changes.
  EXPECT_TRUE(refresh_profile_identity(p, version, RECOMMENDED_MODEL_ID));
  EXPECT_EQ(p.active_runtime_model_id, RECOMMENDED_MODEL_ID);
  // The result says whether the call changed something, so repeating it with the same input gives
  // false.
  EXPECT_FALSE(refresh_profile_identity(p, version, RECOMMENDED_MODEL_ID));

  p.active_runtime_model_id = "something-else";
  EXPECT_FALSE(refresh_profile_identity(p, version, "")) << "empty selection keeps whatever is active";
  EXPECT_EQ(p.active_runtime_model_id, "something-else");

  p.secondary_model_id = "other";
  // A leftover secondary model is cleared even when the selection is empty, and that counts as a
  // change.
  EXPECT_TRUE(refresh_profile_identity(p, version, ""));
  EXPECT_EQ(p.secondary_model_id, std::nullopt);

  struct Case { std::uint16_t schema; std::string app; std::string backend; bool measure; };
  // A schema newer than the current 4 asks for no measurement, an older one does. For the
  // application and backend versions a difference is enough.
  for (const Case& c : {Case{5, version, PROFILE_BACKEND_VERSION, false}, Case{3, version, PROFILE_BACKEND_VERSION, true},
                        Case{4, "0.7.35", PROFILE_BACKEND_VERSION, true}, Case{4, version, "parakeet-v2", true}}) {
    ProfileIdentity q{c.schema, c.app, c.backend, RECOMMENDED_MODEL_ID, {}, {}};
    EXPECT_EQ(profile_needs_measurement(true, &q, version), c.measure) << c.schema << " " << c.app << " " << c.backend;
  }
  ProfileIdentity newer{5, version, PROFILE_BACKEND_VERSION, RECOMMENDED_MODEL_ID, {}, {}};
  // The newer schema number is not kept: the refresh writes it back to 4 and reports the change.
  EXPECT_TRUE(refresh_profile_identity(newer, version, ""));
  EXPECT_EQ(newer.profile_schema_version, 4);
}

}  // namespace
}  // namespace brindlow::settings
