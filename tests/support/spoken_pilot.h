#pragma once
// Speech for the pilot-tone stand-in model (support/first_dictation_standin.h)
// that the program's voice detector keeps: a pilot spelling the stand-in's
// tokens in a chosen order, with a spoken voice over it, as a 16 kHz WAV.
// Reordered tokens give another sentence, so that two dictations can be
// told apart in the history and the focused field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/first_dictation_standin.h"
#include "support/subprocess.h"

namespace brindlow::testing {

// The stand-in's order: "uh the brendlow dictation works."
inline const std::vector<int> PILOT_SENTENCE_LEVELS{2, 0, 3, 1, 4, 5};

// The pilot the stand-in's generator writes, for `levels` (each of 0..5
// once, neighbours different).
inline std::vector<float> pilot_for_levels(const std::vector<int>& levels) {
  constexpr int frame = 1280, segment = 7, gap = 4, lead = 5;
  constexpr double rate = 16000, pilot_hz = 45, amplitude = 0.3;
  std::vector<float> samples(lead * frame, 0.0f);
  for (int level : levels) {
    const double a = amplitude * std::sqrt(std::pow(0.5, level));
    const std::size_t start = samples.size();
    for (int n = 0; n < segment * frame; ++n) {
      samples.push_back(static_cast<float>(a * std::sin(2 * M_PI * pilot_hz * static_cast<double>(start + n) / rate)));
    }
    samples.insert(samples.end(), gap * frame, 0.0f);
  }
  samples.insert(samples.end(), lead * frame, 0.0f);
  return samples;
}

inline void write_wav16(const std::filesystem::path& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4); u32(36 + bytes); out.write("WAVEfmt ", 8); u32(16); u16(1); u16(1); u32(16000); u32(32000);
  u16(2); u16(16); out.write("data", 4); u32(bytes);
  for (float s : samples) {
    const auto v = static_cast<std::int16_t>(std::lround(std::max(-1.0f, std::min(1.0f, s)) * 32767.0f));
    u16(static_cast<std::uint16_t>(v));
  }
}

// `levels` spelled by the pilot with a voice over it, written under `dir`
// as `name`.wav; `lead_seconds` of voice without pilot come first (a long
// dictation's speech before its last words).
inline std::filesystem::path spoken_pilot(const std::filesystem::path& dir, const std::string& name,
                                          const std::vector<int>& levels, double lead_seconds = 0) {
  std::vector<float> pilot(static_cast<std::size_t>(lead_seconds * 16000), 0.0f);
  const std::vector<float> words = pilot_for_levels(levels);
  pilot.insert(pilot.end(), words.begin(), words.end());
  const auto pilot_wav = dir / (name + "-pilot.wav");
  write_wav16(pilot_wav, pilot);
  const double seconds = static_cast<double>(pilot.size()) / 16000.0;
  const auto voice = dir / (name + "-voice.wav");
  const auto voice16 = dir / (name + "-voice16.wav");
  const auto mixed = dir / (name + ".wav");
  // The voice repeated until it covers the pilot: the detector keeps only
  // what it hears as speech.
  auto spoken = run_process({"/usr/bin/espeak-ng", "-w", voice.string(),
                             "this is a test of the dictation, spoken over the pilot tone so that the voice detector "
                             "keeps every frame of it until the very end of the words"});
  EXPECT_EQ(spoken.exit_code, 0) << spoken.err;
  auto resampled = run_process({"/usr/bin/sox", "-V1", voice.string(), "-r", "16000", "-c", "1", "-b", "16",
                                voice16.string(), "repeat", std::to_string(static_cast<int>(seconds / 4) + 2), "trim",
                                "0", std::to_string(seconds)});
  EXPECT_EQ(resampled.exit_code, 0) << resampled.err;
  auto mix = run_process({"/usr/bin/sox", "-V1", "-m", "-v", "1", pilot_wav.string(), "-v", "0.5", voice16.string(),
                          mixed.string()});
  EXPECT_EQ(mix.exit_code, 0) << mix.err;
  return mixed;
}

}  // namespace brindlow::testing
