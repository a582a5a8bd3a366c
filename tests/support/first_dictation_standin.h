#pragma once
// The model folder that decodes a known sentence from the loudness of a low
// pilot tone (tools/models/first_dictation_standin.py), its pilot waveform
// and the raw sentence it spells.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/subprocess.h"

namespace brindlow::testing {

// A GTK window holding one text entry, which writes what it holds to a file
// at every change: the focused field of another application.
// Arguments: the file, the window's title.
// Why the GTK target window cannot be made here, or "" when it can.
inline std::string gtk_target_unavailable() {
  auto gtk = run_process(
      {"/usr/bin/python3", "-c", "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk"});
  return gtk.exit_code == 0 ? "" : "python3 cannot load GTK 3 for the target window: " + gtk.err;
}

constexpr const char* GTK_ENTRY_TARGET_SCRIPT = R"PY(
import os, sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
out, title = sys.argv[1], sys.argv[2]
window = Gtk.Window(title=title)
entry = Gtk.Entry()
window.add(entry)
def changed(e):
    with open(out + ".part", "w") as f:
        f.write(e.get_text())
    os.replace(out + ".part", out)
entry.connect("changed", changed)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
)PY";

inline std::filesystem::path first_dictation_root() {
  return std::filesystem::path(BRINDLOW_TEST_MODELS_DIR) / "first_dictation";
}

inline std::filesystem::path first_dictation_model_folder() { return first_dictation_root() / "model"; }

inline std::filesystem::path first_dictation_pilot_wav() { return first_dictation_root() / "pilot.wav"; }

// The text the stand-in decodes from the pilot, before any finishing.
inline std::string first_dictation_raw_sentence() {
  std::ifstream in(first_dictation_root() / "sentence.txt");
  std::string line;
  std::getline(in, line);
  return line;
}

// The 16-bit mono samples of the pilot (16 kHz), as floats.
inline std::vector<float> first_dictation_pilot_samples() {
  std::ifstream in(first_dictation_pilot_wav(), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples;
  // The generator writes the plain 44-byte header.
  EXPECT_GT(bytes.size(), 44u) << "no pilot waveform";
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<std::uint8_t>(bytes[i]);
    const auto high = static_cast<std::uint8_t>(bytes[i + 1]);
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    samples.push_back(static_cast<float>(value) / 32768.0f);
  }
  return samples;
}

// Installs the folder as `folder_name` under `models_dir` the way a finished
// download leaves it. The files are links to the generated ones: the encoder
// is a 100 MB sparse file that a copy would fill in.
inline void install_first_dictation_model(const std::filesystem::path& models_dir, const std::string& folder_name) {
  const auto target = models_dir / folder_name;
  std::filesystem::create_directories(target);
  for (const auto& entry : std::filesystem::directory_iterator(first_dictation_model_folder())) {
    std::filesystem::create_symlink(entry.path(), target / entry.path().filename());
  }
}

}  // namespace brindlow::testing
