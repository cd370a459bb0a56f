/*
 * Checks the sound export by writing real files and reading them back. One test takes a small WAV
 * file apart byte by byte, one exports the whole synthesised bank with its index, and one aims the
 * export at a path that is already a file. Each works under a TempDir that is deleted when the
 * test ends.
 */
#include "audio/sound_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "audio/sound_bank.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

class TempDir {
  public:
    // Only names the folder and clears leftovers; it does not create it, so a test can check that
    // the export does. The process id keeps test processes running side by side apart.
    TempDir()
        : path_(fs::temp_directory_path() / ("gw-audio-export-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A file that cannot be opened gives an empty vector, which the size check then reports before any
// byte is indexed.
std::vector<unsigned char> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    // WAV numbers are little-endian: 22050 is 0x5622 and is stored as 22 56 00 00. The top byte is
    // made unsigned before the shift so that it cannot overflow a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(SoundExportTest, WavFileHoldsTheClipAsSixteenBitMono) {
    TempDir dir;
    fs::create_directories(dir.path());
    AudioClip clip;
    clip.name = "ramp";
    clip.sampleRate = 22050;
    clip.samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f};  // the last one clamps
    std::string error;
    ASSERT_TRUE(writeWav(dir.path() / "ramp.wav", clip, error)) << error;

    const auto b = readBytes(dir.path() / "ramp.wav");
    // A 44-byte header plus two bytes per sample: six samples make 56 bytes.
    ASSERT_EQ(b.size(), 44u + 2 * clip.samples.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, so it is 48 here.
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le16(b, 20), 1);  // PCM
    EXPECT_EQ(le16(b, 22), 1);  // mono
    EXPECT_EQ(le32(b, 24), 22050u);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    const std::vector<float> expected{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0f};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The cast brings back the sign: 0x8001 is read as -32767.
        const auto s = static_cast<std::int16_t>(le16(b, 44 + 2 * i));
        EXPECT_NEAR(s / 32767.0f, expected[i], 1.0f / 32767.0f);
    }
}

TEST(SoundExportTest, ExportWritesEveryClipAndAnIndex) {
    TempDir dir;
    const SoundBank bank = SoundBank::synthesize();
    const fs::path target = dir.path() / "nested" / "sounds";  // made when missing
    const ExportResult result = exportSounds(bank, target);
    ASSERT_TRUE(result.ok) << result.error;
    // One more than the clips, for the index file.
    EXPECT_EQ(result.written.size(), bank.clips().size() + 1);
    for (const AudioClipPtr& clip : bank.clips()) {
        const fs::path file = target / (clip->name + ".wav");
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(fs::file_size(file), 44u + 2 * clip->samples.size());
    }
    std::ifstream index(target / "sounds.txt");
    std::string line;
    std::size_t lines = 0;
    while (std::getline(index, line)) {
        // Position 0 means the line begins with the file name, and lines must follow the
        // catalogue's order.
        EXPECT_EQ(line.find(bank.catalogue()[lines].name + ".wav\t"), 0u) << line;
        ++lines;
    }
    EXPECT_EQ(lines, bank.clips().size());
}

TEST(SoundExportTest, ExportIntoAFileFailsWithAReason) {
    TempDir dir;
    fs::create_directories(dir.path());
    const fs::path blocker = dir.path() / "not-a-folder";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // export starts.
    std::ofstream(blocker) << "x";
    const ExportResult result = exportSounds(SoundBank::synthesize(), blocker);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.written.empty());
    EXPECT_NE(result.error.find("not-a-folder"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace gw
