// The synthesiser behind every sound of the game: oscillators, envelopes, filtered noise,
// a few drums and a small step sequencer that renders music from note text.
// It only fills sample buffers; the SoundBank decides what each clip sounds like.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_clip.h"

namespace gw::synth {

constexpr int kSampleRate = 44100;

/// Frequency in Hz of a MIDI note number (69 is A4, 440 Hz); fractions bend the pitch.
float midiToHz(float midi);

// ---- Sound descriptions ----

enum class Wave { Sine, Triangle, Square, Saw, Pulse };

/// Attack-decay-sustain-release, times in seconds; the release starts when the hold ends.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.7f;  ///< level 0..1
    float release = 0.05f;
};

/// One oscillator note.
struct Tone {
    Wave wave = Wave::Sine;
    float frequency = 440.0f;  ///< Hz at the start
    float glideTo = 0.0f;      ///< Hz reached at the end of the hold; 0 keeps the pitch
    float hold = 0.1f;         ///< seconds before the release starts
    Envelope envelope;
    float gain = 0.5f;
    float pulseWidth = 0.25f;   ///< duty cycle of Wave::Pulse
    float vibratoRate = 0.0f;   ///< Hz
    float vibratoDepth = 0.0f;  ///< semitones
    float lowpass = 0.0f;       ///< one-pole cutoff in Hz; 0 leaves the wave as it is
    float fade = 0.0f;          ///< extra exponential fade per second, for plucks
    float detune = 0.0f;        ///< cents of a second, detuned copy mixed in (0: none)
};

/// Filtered noise with a cutoff that sweeps from start to end over the hold and release.
struct Noise {
    enum class Band { Low, Band, High };
    Band band = Band::Low;
    float hold = 0.05f;
    Envelope envelope;
    float gain = 0.5f;
    float cutoffStart = 2000.0f;  ///< Hz
    float cutoffEnd = 2000.0f;    ///< Hz
    float resonance = 0.7f;       ///< filter Q
    std::uint32_t seed = 1;       ///< same seed, same noise: clips are reproducible
};

// ---- Rendering ----

/// A mono buffer of fixed length that sounds are added into.
class Mix {
  public:
    explicit Mix(float seconds, int sampleRate = kSampleRate);

    void addTone(float at, const Tone& tone);
    /// A struck bell or glockenspiel: inharmonic partials, the high ones dying first.
    void addBell(float at, float frequency, float seconds, float gain, float brightness = 1.0f);
    /// A marimba-like mallet note: a sine with a quick knock of its fourth partial.
    void addMallet(float at, float frequency, float seconds, float gain);
    void addNoise(float at, const Noise& noise);
    void addKick(float at, float gain);
    void addSnare(float at, float gain);
    void addHat(float at, float gain, float seconds = 0.045f);
    /// Adds another buffer of the same rate sample by sample, as far as both reach.
    void addMix(const Mix& other);

    /// Scales so the loudest sample has this magnitude (nothing for a silent buffer).
    void normalize(float peak);
    /// Raised-cosine fades in and out at the ends, so the clip starts and stops without a click.
    void fadeEdges(float fadeIn, float fadeOut);

    float seconds() const {
        return static_cast<float>(samples_.size()) / static_cast<float>(rate_);
    }
    int sampleRate() const { return rate_; }
    const std::vector<float>& samples() const { return samples_; }
    AudioClip toClip(std::string name) &&;

  private:
    std::size_t index(float at) const;

    int rate_;
    std::vector<float> samples_;
};

// ---- Sequencer ----

/// One note of a sequence; beats count from the start of the piece.
struct Note {
    float beat = 0.0f;
    float beats = 1.0f;
    float midi = 60.0f;
    float velocity = 1.0f;
};

/// Plays one note into a mix: at and seconds in seconds, frequency in Hz, velocity 0..1.
using Instrument =
    std::function<void(Mix&, float at, float seconds, float frequency, float velocity)>;

/// Parses note text from startBeat on: tokens "E5:1", "F#4:.5", "Bb3:2", chords "C4+E4+G4:2",
/// rests "r:1", separated by spaces; an optional "@0.6" after the length sets the velocity.
/// Malformed tokens are a programmer's mistake and assert.
std::vector<Note> parseNotes(std::string_view text, float startBeat = 0.0f);

class Sequencer {
  public:
    Sequencer(float bpm, float beats);

    float secondsPerBeat() const { return 60.0f / bpm_; }
    /// Exact length of the piece in seconds.
    float seconds() const { return beats_ * secondsPerBeat(); }

    void add(Instrument instrument, std::vector<Note> notes);
    /// A drum hit on each beat listed.
    void addDrum(std::function<void(Mix&, float at, float velocity)> drum, std::vector<float> beats,
                 float velocity = 1.0f);
    /// Renders into a buffer exactly seconds() long plus tail seconds. The parts render
    /// side by side on worker threads; the result does not depend on their timing.
    Mix render(float tail = 0.0f) const;

  private:
    struct Part {
        Instrument instrument;
        std::vector<Note> notes;
    };
    struct Hits {
        std::function<void(Mix&, float, float)> drum;
        std::vector<float> beats;
        float velocity;
    };
    float bpm_;
    float beats_;
    std::vector<Part> parts_;
    std::vector<Hits> hits_;
};

}  // namespace gw::synth
