// Writing clips as WAV files (16-bit PCM, mono), so every sound of the game can be
// listened to and checked outside it: `gallowind --export-sounds DIR`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_clip.h"

namespace gw {

class SoundBank;

struct ExportResult {
    bool ok = false;
    std::vector<std::filesystem::path> written;  ///< every file made, in the bank's order
    std::string error;                           ///< what went wrong when not ok
};

/// Writes one clip; false and a reason in error when the file cannot be written.
bool writeWav(const std::filesystem::path& file, const AudioClip& clip, std::string& error);

/// Writes every clip of the bank as DIR/<name>.wav plus DIR/sounds.txt (name, length,
/// description per line). Creates DIR when it is missing.
ExportResult exportSounds(const SoundBank& bank, const std::filesystem::path& dir);

/// Synthesises the bank and exports it; for the command line.
ExportResult exportSounds(const std::filesystem::path& dir);

}  // namespace gw
