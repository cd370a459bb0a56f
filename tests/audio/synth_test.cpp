/*
 * Checks the note text parser, the conversion from MIDI number to frequency and a short rendered
 * piece against values worked out by hand.
 */
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gw::synth {
namespace {

TEST(SynthTest, NoteTextGivesPitchesLengthsChordsAndRests) {
    // Starts at beat 4. A4 moves it to 5, F#5 to 5.5, the rest to 6.5 without adding a note, and
    // the chord puts three notes at 6.5 before Bb3 at 8.5.
    const auto notes = parseNotes("A4:1 F#5:.5@0.6 r:1 C4+E4+G4:2 Bb3:.25", 4.0f);
    ASSERT_EQ(notes.size(), 6u);
    const std::vector<std::tuple<float, float, float, float>> expected{
        {4.0f, 1.0f, 69.0f, 1.0f}, {5.0f, 0.5f, 78.0f, 0.6f}, {6.5f, 2.0f, 60.0f, 1.0f},
        {6.5f, 2.0f, 64.0f, 1.0f}, {6.5f, 2.0f, 67.0f, 1.0f}, {8.5f, 0.25f, 58.0f, 1.0f}};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto [beat, beats, midi, velocity] = expected[i];
        EXPECT_FLOAT_EQ(notes[i].beat, beat) << i;
        EXPECT_FLOAT_EQ(notes[i].beats, beats) << i;
        EXPECT_FLOAT_EQ(notes[i].midi, midi) << i;
        EXPECT_FLOAT_EQ(notes[i].velocity, velocity) << i;
    }
    EXPECT_FLOAT_EQ(midiToHz(69), 440.0f);
    EXPECT_NEAR(midiToHz(60), 261.63f, 0.01f);
}

TEST(SynthTest, PieceIsExactlyItsBeatsLongAndNotesStayInside) {
    Sequencer s(120.0f, 8.0f);  // 4 s
    s.add(
        [](Mix& m, float at, float seconds, float f, float v) {
            Tone t;
            t.frequency = f;
            // The release follows the hold, so it is taken off the note's length to keep the fade
            // inside the note.
            t.hold = seconds - t.envelope.release;
            t.gain = v;
            m.addTone(at, t);
        },
        parseNotes("C5:2 E5:2 G5:4"));
    const Mix mix = s.render();
    EXPECT_EQ(mix.samples().size(), static_cast<std::size_t>(4 * kSampleRate));
    // The last note ends with the piece: the final sample has faded to nothing.
    EXPECT_LT(std::abs(mix.samples().back()), 1e-3f);
    // The tone is in tune: about 2 * 784 crossings a second over the held G5.
    int crossings = 0;
    // At 120 beats a minute G5 starts at beat 4, which is 2 s, and lasts to 4 s. Only its first
    // second is counted, well clear of the final fade.
    for (std::size_t i = 2 * kSampleRate + 1; i < 3 * kSampleRate; ++i) {
        if ((mix.samples()[i - 1] < 0) != (mix.samples()[i] < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings, 2 * 784, 4);
}

}  // namespace
}  // namespace gw::synth
