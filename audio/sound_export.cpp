/*
 * Turns a bank of synthesised clips into files on disk. exportSounds makes the folder, passes the
 * clips one by one to writeWav, then lists the bank's catalogue in a text index. Failures travel
 * back as text in the result rather than as exceptions from the streams, and ok is set only once
 * the index is written too.
 */
#include "audio/sound_export.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "audio/sound_bank.h"

namespace gw {

namespace {

// WAV is little-endian whatever the machine.
void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    out.write(b, 4);
}

}  // namespace

bool writeWav(const std::filesystem::path& file, const AudioClip& clip, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
    out.write("RIFF", 4);
    // The RIFF size counts what follows its own eight bytes: 4 for WAVE, 24 for the format chunk
    // with its header, 8 for the data header, then the samples.
    put32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    put32(out, 16);  // size of the format block
    put16(out, 1);   // PCM
    put16(out, 1);   // mono
    put32(out, rate);
    put32(out, rate * 2);  // bytes per second
    put16(out, 2);         // bytes per frame
    put16(out, 16);        // bits per sample
    out.write("data", 4);
    put32(out, dataBytes);
    for (float v : clip.samples) {
        // Clamped first, because a sum of sounds may exceed 1 and would not fit 16 bits. 1.0 gives
        // 32767, -1.0 gives -32767 and 0.5 gives 16384.
        const auto s =
            static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        put16(out, static_cast<std::uint16_t>(s));
    }
    // Pushes buffered bytes out now, so a full disk shows in the stream state before success is
    // reported.
    out.flush();
    if (!out) {
        error = "writing " + file.string() + " failed";
        return false;
    }
    return true;
}

ExportResult exportSounds(const SoundBank& bank, const std::filesystem::path& dir) {
    ExportResult result;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        result.error =
            "cannot create folder " + dir.string() + (ec ? ": " + ec.message() : std::string());
        return result;
    }
    for (const AudioClipPtr& clip : bank.clips()) {
        const auto file = dir / (clip->name + ".wav");
        // The first failure ends the export: written keeps the files finished so far and ok stays
        // false.
        if (!writeWav(file, *clip, result.error)) return result;
        result.written.push_back(file);
    }
    const auto index = dir / "sounds.txt";
    std::ofstream list(index, std::ios::trunc);
    for (const ClipInfo& info : bank.catalogue()) {
        // Rounded to whole milliseconds: 0.12345 is listed as 0.123.
        list << info.name << ".wav\t" << std::round(info.length * 1000.0f) / 1000.0f << " s\t"
             << info.description << '\n';
    }
    list.flush();
    if (!list) {
        result.error = "cannot write " + index.string();
        return result;
    }
    result.written.push_back(index);
    result.ok = true;
    spdlog::info("Exported {} sounds to {}", bank.clips().size(), dir.string());
    return result;
}

ExportResult exportSounds(const std::filesystem::path& dir) {
    return exportSounds(SoundBank::synthesize(), dir);
}

}  // namespace gw
