#include "audio/synth.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace gw::synth {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A table sine with linear interpolation: far cheaper than std::sin over millions of
// samples and well below anything audible.
class SineTable {
public:
    static constexpr int kSize = 4096;
    SineTable() {
        for (int i = 0; i <= kSize; ++i) table_[i] = std::sin(kTwoPi * static_cast<float>(i) / kSize);
    }
    /// phase in turns, [0, 1)
    float operator()(float phase) const {
        float x = phase * kSize;
        int i = static_cast<int>(x);
        float f = x - static_cast<float>(i);
        i &= kSize - 1;
        return table_[i] + (table_[i + 1] - table_[i]) * f;
    }

private:
    std::array<float, kSize + 1> table_{};
};

const SineTable& sine() {
    static const SineTable table;
    return table;
}

float wrap(float phase) { return phase - std::floor(phase); }

// Band-limited step correction for saw and square edges.
float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

float oscillator(Wave wave, float phase, float dt, float pulseWidth) {
    switch (wave) {
    case Wave::Sine:
        return sine()(phase);
    case Wave::Triangle:
        return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
    case Wave::Saw:
        return 2.0f * phase - 1.0f - polyBlep(phase, dt);
    case Wave::Square:
        pulseWidth = 0.5f;
        [[fallthrough]];
    case Wave::Pulse: {
        float v = phase < pulseWidth ? 1.0f : -1.0f;
        v += polyBlep(phase, dt);
        v -= polyBlep(wrap(phase + 1.0f - pulseWidth), dt);
        return v;
    }
    }
    return 0.0f;
}

float envelopeLevel(const Envelope& e, float t) {
    if (t < e.attack) return e.attack > 0 ? t / e.attack : 1.0f;
    float d = t - e.attack;
    if (e.decay <= 0) return e.sustain;
    return e.sustain + (1.0f - e.sustain) * std::exp(-5.0f * d / e.decay);
}

// Level at time t of a note held for hold seconds, reaching exactly 0 at hold + release.
float envelopeAt(const Envelope& e, float t, float hold) {
    if (t < hold) return envelopeLevel(e, t);
    if (e.release <= 0) return 0.0f;
    float r = (t - hold) / e.release;
    if (r >= 1.0f) return 0.0f;
    float k = 1.0f - r;
    return envelopeLevel(e, hold) * k * k;
}

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    float next() {  // [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    std::uint32_t state_;
};

// Zavalishin's state-variable filter: stable under fast cutoff sweeps.
class StateVariableFilter {
public:
    float process(float x, float cutoff, float q, int rate, Noise::Band band) {
        cutoff = std::clamp(cutoff, 20.0f, 0.45f * static_cast<float>(rate));
        float g = std::tan(std::numbers::pi_v<float> * cutoff / static_cast<float>(rate));
        float k = 1.0f / std::max(q, 0.1f);
        float a1 = 1.0f / (1.0f + g * (g + k));
        float a2 = g * a1;
        float a3 = g * a2;
        float v3 = x - ic2_;
        float v1 = a1 * ic1_ + a2 * v3;
        float v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        switch (band) {
        case Noise::Band::Low: return v2;
        case Noise::Band::Band: return v1;
        case Noise::Band::High: return x - k * v1 - v2;
        }
        return v2;
    }

private:
    float ic1_ = 0.0f;
    float ic2_ = 0.0f;
};

int noteFromName(char letter) {
    switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
    }
}

float parseFloat(std::string_view s) {
    std::string text(s);
    if (!text.empty() && text[0] == '.') text.insert(text.begin(), '0');
    float value = 0.0f;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    assert(ec == std::errc() && end == text.data() + text.size() && "malformed number in note text");
    (void)end;
    (void)ec;
    return value;
}

// "C#5" -> 73
float parsePitch(std::string_view s) {
    assert(!s.empty() && "empty pitch in note text");
    int n = noteFromName(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
    assert(n >= 0 && "unknown note letter in note text");
    std::size_t i = 1;
    if (i < s.size() && s[i] == '#') { ++n; ++i; }
    else if (i < s.size() && s[i] == 'b') { --n; ++i; }
    int octave = static_cast<int>(parseFloat(s.substr(i)));
    return static_cast<float>(12 * (octave + 1) + n);
}

}  // namespace

float midiToHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

// ---- Mix ----

Mix::Mix(float seconds, int sampleRate)
    : rate_(sampleRate),
      samples_(static_cast<std::size_t>(std::lround(std::max(seconds, 0.0f) * static_cast<float>(sampleRate))), 0.0f) {}

std::size_t Mix::index(float at) const {
    return static_cast<std::size_t>(std::lround(std::max(at, 0.0f) * static_cast<float>(rate_)));
}

void Mix::addTone(float at, const Tone& tone) {
    const float total = tone.hold + tone.envelope.release;
    const std::size_t start = index(at);
    const std::size_t count = std::min(index(total), samples_.size() > start ? samples_.size() - start : 0);
    const float rate = static_cast<float>(rate_);
    const float lpA = tone.lowpass > 0 ? 1.0f - std::exp(-kTwoPi * tone.lowpass / rate) : 1.0f;
    const float detuneRatio = std::exp2(tone.detune / 1200.0f);
    float phase = 0.0f;
    float phase2 = 0.25f;
    float lp = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        float f = tone.frequency;
        if (tone.glideTo > 0 && tone.hold > 0) {
            float g = std::min(t / tone.hold, 1.0f);
            f = tone.frequency * std::pow(tone.glideTo / tone.frequency, g);
        }
        if (tone.vibratoDepth > 0) {
            // Vibrato fades in over the first quarter second, as a singer's would.
            float depth = tone.vibratoDepth * std::min(t / 0.25f, 1.0f);
            f *= std::exp2(depth * sine()(wrap(tone.vibratoRate * t)) / 12.0f);
        }
        const float dt = f / rate;
        float v = oscillator(tone.wave, phase, dt, tone.pulseWidth);
        if (tone.detune != 0) {
            v = 0.5f * (v + oscillator(tone.wave, phase2, dt * detuneRatio, tone.pulseWidth));
            phase2 = wrap(phase2 + dt * detuneRatio);
        }
        phase = wrap(phase + dt);
        lp += lpA * (v - lp);
        float level = envelopeAt(tone.envelope, t, tone.hold);
        if (tone.fade > 0) level *= std::exp(-tone.fade * t);
        samples_[start + i] += tone.gain * level * lp;
    }
}

void Mix::addBell(float at, float frequency, float seconds, float gain, float brightness) {
    struct Partial {
        float ratio, amp, decay;
    };
    static constexpr std::array<Partial, 5> partials{{
        {1.0f, 1.0f, 1.0f}, {2.0f, 0.45f, 1.8f}, {3.01f, 0.22f, 3.0f}, {4.17f, 0.14f, 4.5f}, {5.43f, 0.08f, 6.0f}}};
    const std::size_t start = index(at);
    const std::size_t count = std::min(index(seconds), samples_.size() > start ? samples_.size() - start : 0);
    const float rate = static_cast<float>(rate_);
    const float baseDecay = 4.0f / std::max(seconds, 0.01f);
    for (std::size_t p = 0; p < partials.size(); ++p) {
        const Partial& part = partials[p];
        const float f = frequency * part.ratio;
        if (f > 0.45f * rate) continue;
        const float amp = gain * part.amp * (p == 0 ? 1.0f : brightness);
        const float dt = f / rate;
        float phase = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / rate;
            const float attack = std::min(t / 0.002f, 1.0f);
            const float tailOut = std::min((seconds - t) / 0.01f, 1.0f);  // exact zero at the end
            samples_[start + i] += amp * attack * tailOut * std::exp(-baseDecay * part.decay * t) * sine()(phase);
            phase = wrap(phase + dt);
        }
    }
}

void Mix::addMallet(float at, float frequency, float seconds, float gain) {
    Tone body;
    body.frequency = frequency;
    body.hold = seconds;
    body.envelope = {0.002f, 0.0f, 1.0f, 0.03f};
    body.fade = 5.0f / std::max(seconds, 0.05f);
    body.gain = gain;
    addTone(at, body);
    Tone knock = body;
    knock.frequency = frequency * 4.0f;
    knock.hold = 0.04f;
    knock.fade = 60.0f;
    knock.gain = gain * 0.35f;
    addTone(at, knock);
}

void Mix::addNoise(float at, const Noise& noise) {
    const float total = noise.hold + noise.envelope.release;
    const std::size_t start = index(at);
    const std::size_t count = std::min(index(total), samples_.size() > start ? samples_.size() - start : 0);
    const float rate = static_cast<float>(rate_);
    Random random(noise.seed);
    StateVariableFilter filter;
    const float ratio = noise.cutoffEnd / noise.cutoffStart;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float cutoff = noise.cutoffStart * std::pow(ratio, std::min(t / std::max(total, 1e-4f), 1.0f));
        const float v = filter.process(random.next(), cutoff, noise.resonance, rate_, noise.band);
        samples_[start + i] += noise.gain * envelopeAt(noise.envelope, t, noise.hold) * v;
    }
}

void Mix::addKick(float at, float gain) {
    Tone body;
    body.frequency = 140.0f;
    body.glideTo = 48.0f;
    body.hold = 0.12f;
    body.envelope = {0.001f, 0.12f, 0.3f, 0.12f};
    body.gain = gain;
    addTone(at, body);
    Noise click;
    click.hold = 0.004f;
    click.envelope = {0.0005f, 0.003f, 0.2f, 0.004f};
    click.cutoffStart = click.cutoffEnd = 3000.0f;
    click.gain = 0.25f * gain;
    click.seed = 7;
    addNoise(at, click);
}

void Mix::addSnare(float at, float gain) {
    Noise rattle;
    rattle.band = Noise::Band::Band;
    rattle.hold = 0.03f;
    rattle.envelope = {0.001f, 0.05f, 0.25f, 0.09f};
    rattle.cutoffStart = 3200.0f;
    rattle.cutoffEnd = 1800.0f;
    rattle.resonance = 0.6f;
    rattle.gain = 1.4f * gain;
    rattle.seed = 11;
    addNoise(at, rattle);
    Tone body;
    body.frequency = 210.0f;
    body.glideTo = 170.0f;
    body.hold = 0.04f;
    body.envelope = {0.001f, 0.04f, 0.2f, 0.05f};
    body.gain = 0.5f * gain;
    addTone(at, body);
}

void Mix::addHat(float at, float gain, float seconds) {
    Noise hat;
    hat.band = Noise::Band::High;
    hat.hold = 0.005f;
    hat.envelope = {0.0005f, seconds * 0.5f, 0.15f, seconds};
    hat.cutoffStart = hat.cutoffEnd = 7500.0f;
    hat.gain = gain;
    hat.seed = 23;
    addNoise(at, hat);
}

void Mix::addEcho(float seconds, float feedback, int repeats) {
    const std::size_t delay = index(seconds);
    if (delay == 0) return;
    const std::vector<float> dry = samples_;
    float level = feedback;
    for (int r = 1; r <= repeats; ++r, level *= feedback) {
        const std::size_t offset = delay * static_cast<std::size_t>(r);
        for (std::size_t i = 0; i + offset < samples_.size(); ++i) samples_[i + offset] += level * dry[i];
    }
}

void Mix::normalize(float peak) {
    float loudest = 0.0f;
    for (float v : samples_) loudest = std::max(loudest, std::abs(v));
    if (loudest <= 0.0f) return;
    const float scale = peak / loudest;
    for (float& v : samples_) v *= scale;
}

void Mix::fadeEdges(float fadeIn, float fadeOut) {
    const auto fade = [this](std::size_t n, bool atEnd) {
        n = std::min(n, samples_.size() / 2);
        for (std::size_t i = 0; i < n; ++i) {
            const float g = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n));
            samples_[atEnd ? samples_.size() - 1 - i : i] *= g;
        }
    };
    fade(index(fadeIn), false);
    fade(index(fadeOut), true);
}

AudioClip Mix::toClip(std::string name) && {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = rate_;
    clip.samples = std::move(samples_);
    return clip;
}

// ---- Sequencer ----

std::vector<Note> parseNotes(std::string_view text, float startBeat) {
    std::vector<Note> notes;
    float beat = startBeat;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view token = text.substr(pos, end - pos);
        pos = end;

        const std::size_t colon = token.find(':');
        assert(colon != std::string_view::npos && "note token needs ':length'");
        std::string_view pitches = token.substr(0, colon);
        std::string_view rest = token.substr(colon + 1);
        float velocity = 1.0f;
        if (std::size_t at = rest.find('@'); at != std::string_view::npos) {
            velocity = parseFloat(rest.substr(at + 1));
            rest = rest.substr(0, at);
        }
        const float beats = parseFloat(rest);
        if (pitches != "r") {
            std::size_t p = 0;
            while (p <= pitches.size()) {
                std::size_t plus = pitches.find('+', p);
                if (plus == std::string_view::npos) plus = pitches.size();
                notes.push_back({beat, beats, parsePitch(pitches.substr(p, plus - p)), velocity});
                p = plus + 1;
            }
        }
        beat += beats;
    }
    return notes;
}

std::vector<Note> repeatNotes(const std::vector<Note>& notes, float period, int count) {
    std::vector<Note> out;
    out.reserve(notes.size() * static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        for (Note n : notes) {
            n.beat += period * static_cast<float>(i);
            out.push_back(n);
        }
    }
    return out;
}

Sequencer::Sequencer(float bpm, float beats) : bpm_(bpm), beats_(beats) {
    assert(bpm > 0 && beats > 0 && "a piece needs a tempo and a length");
}

void Sequencer::add(Instrument instrument, std::vector<Note> notes) {
    parts_.push_back({std::move(instrument), std::move(notes)});
}

void Sequencer::addDrum(std::function<void(Mix&, float, float)> drum, std::vector<float> beats, float velocity) {
    hits_.push_back({std::move(drum), std::move(beats), velocity});
}

Mix Sequencer::render(float tail) const {
    // Samples, not seconds, so a looping piece is exactly its number of beats long.
    const float spb = secondsPerBeat();
    Mix mix(seconds() + tail);
    for (const Part& part : parts_) {
        for (const Note& n : part.notes) {
            part.instrument(mix, n.beat * spb, n.beats * spb, midiToHz(n.midi), n.velocity);
        }
    }
    for (const Hits& hits : hits_) {
        for (float b : hits.beats) hits.drum(mix, b * spb, hits.velocity);
    }
    return mix;
}

}  // namespace gw::synth
