/*
 * Synthesises sound from oscillators, filtered noise and envelopes, summed into the float sample
 * buffer of a Mix. Start times in seconds become sample positions through one rounding rule, and
 * whatever runs past the buffer is cut off. Note text is parsed into beats and MIDI pitches;
 * Sequencer::render plays each part into its own Mix, the drums into another, and adds them up.
 * Nothing limits the level while sounds are added, so normalize and fadeEdges belong after the
 * last add and before toClip, which gives the buffer away.
 */
#include "audio/synth.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "platform/background_work.h"

namespace gw::synth {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A table sine with linear interpolation: far cheaper than std::sin over millions of
// samples and well below anything audible.
class SineTable {
  public:
    // Must stay a power of two, because the lookup wraps its index with a bit mask.
    static constexpr int kSize = 4096;
    SineTable() {
        // Runs up to and including kSize: the extra entry lets the lookup read i + 1 without a
        // wrap.
        for (int i = 0; i <= kSize; ++i)
            table_[i] = std::sin(kTwoPi * static_cast<float>(i) / kSize);
    }
    /// phase in turns, [0, 1)
    float operator()(float phase) const {
        float x = phase * kSize;
        int i = static_cast<int>(x);
        float f = x - static_cast<float>(i);
        // The fraction is taken before the mask. A phase that rounds up to 1.0 gives index 4096,
        // which the mask turns into 0 instead of a read past the table.
        i &= kSize - 1;
        return table_[i] + (table_[i + 1] - table_[i]) * f;
    }

  private:
    std::array<float, kSize + 1> table_{};
};

// Built at load time, so the hot loops read it without a guard.
const SineTable kSineTable;

const SineTable& sine() { return kSineTable; }

// Phases stay in [0, 1); every step is less than a whole turn.
inline float wrap(float phase) { return phase >= 1.0f ? phase - 1.0f : phase; }

// Band-limited step correction for saw and square edges.
float polyBlep(float t, float dt) {
    // Just after the edge: the correction runs from -1 at the edge to 0 one sample step later. A
    // quarter step in, it is 0.25 + 0.25 - 0.0625 - 1 = -0.5625.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    // Just before the edge: it rises from 0 to 1, so the two sides together round off a jump of
    // height 2.
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

template <Wave W>
inline float oscillator(float phase, float dt, float pulseWidth) {
    if constexpr (W == Wave::Sine) {
        return sine()(phase);
    } else if constexpr (W == Wave::Triangle) {
        // Rises from -1 at phase 0 to 1 at 0.5 and falls back. It has no jumps, so it goes without
        // the step correction.
        return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
    } else if constexpr (W == Wave::Saw) {
        // The saw drops from 1 to -1 at the wrap; with the correction subtracted, both sides meet
        // at 0.
        return 2.0f * phase - 1.0f - polyBlep(phase, dt);
    } else {
        // A square ignores the tone's pulse width.
        if constexpr (W == Wave::Square) pulseWidth = 0.5f;
        float v = phase < pulseWidth ? 1.0f : -1.0f;
        v += polyBlep(phase, dt);
        // The falling edge sits at phase == pulseWidth. The shift moves it to phase 0, where
        // polyBlep expects an edge.
        v -= polyBlep(wrap(phase + 1.0f - pulseWidth), dt);
        // At width 0.25 the plain wave averages -0.5; taking that off gives levels of 1.5 and
        // -0.5, which average 0.
        return v - (2.0f * pulseWidth - 1.0f);  // a narrow pulse is centred, or it thumps
    }
}

// The level at time t while the note is held, in closed form. EnvelopeRun uses it once, to learn
// where the release starts. After decay seconds, exp(-5) leaves under 1% of the way to sustain.
float envelopeLevel(const Envelope& e, float t) {
    if (t < e.attack) return e.attack > 0 ? t / e.attack : 1.0f;
    float d = t - e.attack;
    if (e.decay <= 0) return e.sustain;
    return e.sustain + (1.0f - e.sustain) * std::exp(-5.0f * d / e.decay);
}

// Steps an envelope sample by sample without an exp per sample; the level reaches exactly
// 0 at hold + release.
class EnvelopeRun {
  public:
    // All times are turned into samples here. A hold shorter than the attack releases from the
    // level reached so far: attack 0.1 s and hold 0.05 s start the release at 0.5.
    EnvelopeRun(const Envelope& e, float hold, int rate)
        : e_(e),
          attack_(e.attack * static_cast<float>(rate)),
          hold_(hold * static_cast<float>(rate)),
          release_(e.release * static_cast<float>(rate)),
          decayStep_(e.decay > 0 ? std::exp(-5.0f / (e.decay * static_cast<float>(rate))) : 0.0f),
          releaseFrom_(envelopeLevel(e, hold)) {}

    // Each call moves on by one sample, so a render loop must call it exactly once per sample.
    float next() {
        const float i = static_cast<float>(i_++);
        if (i < hold_) {
            if (i < attack_) return i / attack_;
            const float v = e_.sustain + (1.0f - e_.sustain) * decay_;
            decay_ *= decayStep_;
            return v;
        }
        if (release_ <= 0) return 0.0f;
        const float r = (i - hold_) / release_;
        if (r >= 1.0f) return 0.0f;
        // Squared, so the release falls fast and lands softly: halfway through, a quarter of the
        // starting level is left.
        return releaseFrom_ * (1.0f - r) * (1.0f - r);
    }

  private:
    Envelope e_;
    float attack_, hold_, release_, decayStep_, releaseFrom_;
    float decay_ = 1.0f;
    std::size_t i_ = 0;
};

class Random {
  public:
    // A zero state would stay zero through every shift and xor, giving a constant instead of
    // noise, so seed 0 is replaced.
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    float next() {  // [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The top 24 bits fit a float exactly. Divided by 2^23 they span 0 to just under 2, and
        // the subtraction centres them.
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

  private:
    std::uint32_t state_;
};

// Zavalishin's state-variable filter: stable under fast cutoff sweeps.
class StateVariableFilter {
  public:
    // Only the coefficients change here. The filter's memory, ic1_ and ic2_, is kept, so retuning
    // in the middle of a sound continues smoothly.
    void tune(float cutoff, float q, int rate) {
        // The tangent below grows without bound towards half the sample rate, so the cutoff stops
        // short of it.
        cutoff = std::clamp(cutoff, 20.0f, 0.45f * static_cast<float>(rate));
        const float g = std::tan(std::numbers::pi_v<float> * cutoff / static_cast<float>(rate));
        k_ = 1.0f / std::max(q, 0.1f);
        a1_ = 1.0f / (1.0f + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    float process(float x, Noise::Band band) {
        const float v3 = x - ic2_;
        const float v1 = a1_ * ic1_ + a2_ * v3;
        const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        // The two integrator states are updated from this sample's outputs and carry the filter
        // into the next call, so samples must be fed in order.
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        switch (band) {
            case Noise::Band::Low:
                return v2;
            case Noise::Band::Band:
                return v1;
            case Noise::Band::High:
                // What is left of the input once the low part and the damped band part are
                // removed.
                return x - k_ * v1 - v2;
        }
        return v2;
    }

  private:
    // With the coefficients still 0 the low and band outputs stay silent, so tune must run before
    // process.
    float k_ = 1.0f, a1_ = 0.0f, a2_ = 0.0f, a3_ = 0.0f;
    float ic1_ = 0.0f;
    float ic2_ = 0.0f;
};

// Semitones above C for an upper-case letter, or -1 when it names no note.
int noteFromName(char letter) {
    switch (letter) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return -1;
    }
}

// Note texts hold plain decimals ("2", "0.5", ".25"); read by hand, since not every C++
// library this game builds with reads floats with from_chars.
float parseFloat(std::string_view s) {
    // Digits as one integer divided once by a power of ten: the same nearest float as
    // from_chars for the short numbers notes hold.
    double mantissa = 0, divisor = 1;
    // The sign is taken off first, so the loop sees only digits and one point: "-0.25" becomes 25
    // / 100, then negated.
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    bool fraction = false, digits = false;
    for (const char c : s) {
        if (c == '.' && !fraction) {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            mantissa = mantissa * 10 + (c - '0');
            if (fraction) divisor *= 10;
        } else {
            // A second point lands here too. With asserts compiled out, the character is skipped
            // and reading goes on.
            assert(false && "malformed number in note text");
        }
    }
    assert(digits && "malformed number in note text");
    (void)digits;
    const float value = static_cast<float>(mantissa / divisor);
    return negative ? -value : value;
}

// "C#5" -> 73
float parsePitch(std::string_view s) {
    assert(!s.empty() && "empty pitch in note text");
    int n = noteFromName(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
    // Checked before the accidental is applied, since a flat can rightly bring n to -1: "Cb4" is
    // 12 * 5 - 1 = 59.
    assert(n >= 0 && "unknown note letter in note text");
    std::size_t i = 1;
    if (i < s.size() && s[i] == '#') {
        ++n;
        ++i;
    } else if (i < s.size() && s[i] == 'b') {
        // Only the first character is read as a note letter, so "bb4" is B flat: 11 - 1 + 60 = 70.
        --n;
        ++i;
    }
    // The octave goes through parseFloat, so a negative one works: "C-1" is note 0.
    int octave = static_cast<int>(parseFloat(s.substr(i)));
    return static_cast<float>(12 * (octave + 1) + n);
}

}  // namespace

// Note 69 is 440 Hz and each 12 notes double it, so 81 gives 880. Fractions of a note work too.
float midiToHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

// ---- Mix ----

Mix::Mix(float seconds, int sampleRate)
    : rate_(sampleRate),
      samples_(static_cast<std::size_t>(
                   std::lround(std::max(seconds, 0.0f) * static_cast<float>(sampleRate))),
               0.0f) {}

// Negative times become 0, so an early sound is shifted to the start, not trimmed. The result may
// lie past the buffer; callers must limit their count.
std::size_t Mix::index(float at) const {
    return static_cast<std::size_t>(std::lround(std::max(at, 0.0f) * static_cast<float>(rate_)));
}

namespace {

// The inner loop of a tone, made once per wave so the oscillator inlines.
template <Wave W>
void renderTone(float* out, std::size_t count, int sampleRate, const Tone& tone) {
    const float rate = static_cast<float>(sampleRate);
    const SineTable& sin = sine();
    // One-pole low-pass weight. At 1, used when no low-pass is set, the filter output simply
    // equals the oscillator.
    const float lpA = tone.lowpass > 0 ? 1.0f - std::exp(-kTwoPi * tone.lowpass / rate) : 1.0f;
    const bool detuned = tone.detune != 0;
    // Detune is in cents: 1200 would double the frequency of the second oscillator.
    const float detuneRatio = std::exp2(tone.detune / 1200.0f);
    // Per-sample factors instead of a pow or exp per sample.
    const auto glideSamples = static_cast<std::size_t>(std::lround(tone.hold * rate));
    // Multiplied in once per sample over the hold, this factor brings the frequency from its start
    // to glideTo. Both must be positive for the ratio to make sense.
    const float glideStep =
        tone.glideTo > 0 && glideSamples > 0
            ? std::pow(tone.glideTo / tone.frequency, 1.0f / static_cast<float>(glideSamples))
            : 1.0f;
    // An exponential fall on top of the envelope: after one second the gain is down by a factor of
    // exp(-fade).
    const float fadeStep = tone.fade > 0 ? std::exp(-tone.fade / rate) : 1.0f;
    const float vibratoIn =
        1.0f / (0.25f * rate);  // vibrato fades in over a quarter second, as a singer's would
    const float vibratoDt = tone.vibratoRate / rate;
    EnvelopeRun envelope(tone.envelope, tone.hold, sampleRate);
    float f = tone.frequency;
    float fade = tone.gain;
    float phase = 0.0f;
    // The second oscillator starts a quarter turn ahead, so a detuned pair does not begin in step.
    float phase2 = 0.25f;
    float vibratoPhase = 0.0f;
    float lp = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // Vibrato bends this copy. Bending f itself would pile up from sample to sample and spoil
        // the glide.
        float fi = f;
        if (tone.vibratoDepth > 0) {
            const float depth =
                tone.vibratoDepth * std::min(static_cast<float>(i) * vibratoIn, 1.0f);
            // The depth is in semitones. At half a semitone x peaks near 0.0289, and the next line
            // gives a factor of about 1.0293.
            const float x = depth * sin(vibratoPhase) * (std::numbers::ln2_v<float> / 12.0f);
            fi *= 1.0f + x + 0.5f * x * x;  // 2^x for the small bends of a vibrato
            vibratoPhase = wrap(vibratoPhase + vibratoDt);
        }
        // Turns per sample. wrap takes off at most one turn, so the frequency has to stay below
        // the sample rate.
        const float dt = fi / rate;
        float v = oscillator<W>(phase, dt, tone.pulseWidth);
        if (detuned) {
            // The average of the two, so detuning does not raise the peak level.
            v = 0.5f * (v + oscillator<W>(phase2, dt * detuneRatio, tone.pulseWidth));
            phase2 = wrap(phase2 + dt * detuneRatio);
        }
        phase = wrap(phase + dt);
        lp += lpA * (v - lp);
        out[i] += envelope.next() * fade * lp;
        fade *= fadeStep;
        // The glide ends with the hold; the release rings out at the pitch reached.
        if (i < glideSamples) f *= glideStep;
    }
}

}  // namespace

void Mix::addTone(float at, const Tone& tone) {
    const float total = tone.hold + tone.envelope.release;
    const std::size_t start = index(at);
    // Clips the tone to the room left; a start at or past the end gives 0 samples.
    const std::size_t count =
        std::min(index(total), samples_.size() > start ? samples_.size() - start : 0);
    float* out = samples_.data() + start;
    // The wave is chosen once here, which keeps the branch out of the per-sample loop.
    switch (tone.wave) {
        case Wave::Sine:
            renderTone<Wave::Sine>(out, count, rate_, tone);
            break;
        case Wave::Triangle:
            renderTone<Wave::Triangle>(out, count, rate_, tone);
            break;
        case Wave::Square:
            renderTone<Wave::Square>(out, count, rate_, tone);
            break;
        case Wave::Saw:
            renderTone<Wave::Saw>(out, count, rate_, tone);
            break;
        case Wave::Pulse:
            renderTone<Wave::Pulse>(out, count, rate_, tone);
            break;
    }
}

void Mix::addBell(float at, float frequency, float seconds, float gain, float brightness) {
    struct Partial {
        float ratio, amp, decay;
    };
    // Frequency ratio, loudness and decay speed. Higher partials are quieter and die sooner, and
    // the upper ratios are slightly off whole numbers, which gives the metallic ring.
    static constexpr std::array<Partial, 5> partials{{{1.0f, 1.0f, 1.0f},
                                                      {2.0f, 0.45f, 1.8f},
                                                      {3.01f, 0.22f, 3.0f},
                                                      {4.17f, 0.14f, 4.5f},
                                                      {5.43f, 0.08f, 6.0f}}};
    const std::size_t start = index(at);
    const std::size_t count =
        std::min(index(seconds), samples_.size() > start ? samples_.size() - start : 0);
    const float rate = static_cast<float>(rate_);
    const SineTable& sin = sine();
    // The lowest partial falls to exp(-4), about 2%, over the bell's length; the others fall
    // faster by their decay factor.
    const float baseDecay = 4.0f / std::max(seconds, 0.01f);
    const float attackN = 0.002f * rate;
    const float tailN = 0.01f * rate;
    const float total = seconds * rate;
    for (std::size_t p = 0; p < partials.size(); ++p) {
        const Partial& part = partials[p];
        const float f = frequency * part.ratio;
        // Partials near or above half the sample rate would fold back as false tones. At 44100 Hz
        // the limit is 19845, so a 4000 Hz bell loses its top partial at 21720.
        if (f > 0.45f * rate) continue;
        // Brightness scales the overtones only; at 0 a plain sine remains.
        const float amp = gain * part.amp * (p == 0 ? 1.0f : brightness);
        const float dt = f / rate;
        const float decayStep = std::exp(-baseDecay * part.decay / rate);
        float decay = 1.0f;
        float phase = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const float n = static_cast<float>(i);
            const float attack = std::min(n / attackN, 1.0f);
            const float tailOut = std::min((total - n) / tailN, 1.0f);  // exact zero at the end
            samples_[start + i] += amp * attack * tailOut * decay * sin(phase);
            decay *= decayStep;
            phase = wrap(phase + dt);
        }
    }
}

void Mix::addMallet(float at, float frequency, float seconds, float gain) {
    Tone body;
    body.frequency = frequency;
    body.hold = seconds;
    // No decay and full sustain: the envelope only softens the ends, and fade below shapes the
    // note, to about exp(-5) of its gain by the end of the hold.
    body.envelope = {0.002f, 0.0f, 1.0f, 0.03f};
    body.fade = 5.0f / std::max(seconds, 0.05f);
    body.gain = gain;
    addTone(at, body);
    // Copied once the body is complete, so it shares the envelope. Two octaves up and gone within
    // 0.07 s, it is the strike of the mallet.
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
    const std::size_t count =
        std::min(index(total), samples_.size() > start ? samples_.size() - start : 0);
    // Each call starts a fresh generator, so equal seeds give identical noise in every run.
    Random random(noise.seed);
    StateVariableFilter filter;
    EnvelopeRun envelope(noise.envelope, noise.hold, rate_);
    // The cutoff sweeps by a constant factor per block; the filter is retuned once a block.
    constexpr std::size_t kBlock = 16;
    const bool sweeping = noise.cutoffEnd != noise.cutoffStart;
    // There are count / 16 blocks, so this factor per block carries the cutoff to about cutoffEnd
    // by the end. An empty range is kept out of the division.
    const float blockStep = sweeping && count > 0
                                ? std::pow(noise.cutoffEnd / noise.cutoffStart,
                                           static_cast<float>(kBlock) / static_cast<float>(count))
                                : 1.0f;
    float cutoff = noise.cutoffStart;
    filter.tune(cutoff, noise.resonance, rate_);
    for (std::size_t i = 0; i < count; ++i) {
        // Block 0 is skipped because the filter was tuned before the loop.
        if (sweeping && i % kBlock == 0 && i > 0) {
            cutoff *= blockStep;
            filter.tune(cutoff, noise.resonance, rate_);
        }
        const float v = filter.process(random.next(), noise.band);
        samples_[start + i] += noise.gain * envelope.next() * v;
    }
}

void Mix::addKick(float at, float gain) {
    Tone body;
    body.frequency = 140.0f;
    // The quick drop from 140 to 48 Hz during the hold makes the thump; the noise burst afterwards
    // adds the beater's click.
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
    // The snare is a band of noise sweeping downwards, with a short falling tone under it for the
    // drum's body.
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
    // The hold is only 5 ms, so the release makes most of the sound. With seconds at 0.05, the
    // decay has reached about 0.5 when the release begins.
    hat.envelope = {0.0005f, seconds * 0.5f, 0.15f, seconds};
    hat.cutoffStart = hat.cutoffEnd = 7500.0f;
    hat.gain = gain;
    hat.seed = 23;
    addNoise(at, hat);
}

void Mix::addMix(const Mix& other) {
    assert(other.rate_ == rate_ && "mixing buffers of different rates");
    // Starts at sample 0 of both; whatever the longer buffer has beyond the shorter one is left
    // alone or dropped.
    const std::size_t n = std::min(samples_.size(), other.samples_.size());
    for (std::size_t i = 0; i < n; ++i) samples_[i] += other.samples_[i];
}

void Mix::normalize(float peak) {
    float loudest = 0.0f;
    for (float v : samples_) loudest = std::max(loudest, std::abs(v));
    // Silence has no peak to scale by; dividing would give infinities and NaNs.
    if (loudest <= 0.0f) return;
    // Works both ways: with peak 0.8, a loudest sample of 0.4 doubles everything and one of 1.6
    // halves it.
    const float scale = peak / loudest;
    for (float& v : samples_) v *= scale;
}

void Mix::fadeEdges(float fadeIn, float fadeOut) {
    const auto fade = [this](std::size_t n, bool atEnd) {
        // Each fade gets at most half the buffer, so the two never overlap. For n == 0 the loop,
        // and with it the division, is skipped.
        n = std::min(n, samples_.size() / 2);
        for (std::size_t i = 0; i < n; ++i) {
            // A raised cosine: 0 at the outermost sample, 0.5 halfway in, with no corner at either
            // end.
            const float g = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> *
                                                   static_cast<float>(i) / static_cast<float>(n));
            samples_[atEnd ? samples_.size() - 1 - i : i] *= g;
        }
    };
    fade(index(fadeIn), false);
    fade(index(fadeOut), true);
}

// Callable only on a Mix being given up, as in std::move(mix).toClip(name), because the samples
// are moved, not copied.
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
        // The velocity is optional and is cut off first, so that only the length is left in rest.
        if (std::size_t at = rest.find('@'); at != std::string_view::npos) {
            velocity = parseFloat(rest.substr(at + 1));
            rest = rest.substr(0, at);
        }
        const float beats = parseFloat(rest);
        if (pitches != "r") {
            std::size_t p = 0;
            // The test is <= because p ends one past the text: in "C4+E4" it goes 0, 3, 6. An
            // empty piece, as after a trailing '+', reaches parsePitch and its assert.
            while (p <= pitches.size()) {
                std::size_t plus = pitches.find('+', p);
                if (plus == std::string_view::npos) plus = pitches.size();
                notes.push_back({beat, beats, parsePitch(pitches.substr(p, plus - p)), velocity});
                p = plus + 1;
            }
        }
        // Once per token, so the notes of a chord share a start and a rest moves time on without a
        // note.
        beat += beats;
    }
    return notes;
}

Sequencer::Sequencer(float bpm, float beats) : bpm_(bpm), beats_(beats) {
    assert(bpm > 0 && beats > 0 && "a piece needs a tempo and a length");
}

// Each call makes one part, which render hands out as one job with its own buffer.
void Sequencer::add(Instrument instrument, std::vector<Note> notes) {
    parts_.push_back({std::move(instrument), std::move(notes)});
}

void Sequencer::addDrum(std::function<void(Mix&, float, float)> drum, std::vector<float> beats,
                        float velocity) {
    hits_.push_back({std::move(drum), std::move(beats), velocity});
}

Mix Sequencer::render(float tail) const {
    // Samples, not seconds, so a looping piece is exactly its number of beats long.
    const float spb = secondsPerBeat();
    // The tail is extra room after the last beat, where notes and drums can ring out.
    const float length = seconds() + tail;
    std::vector<Pending<Mix>> parts;
    parts.reserve(parts_.size());
    for (const Part& part : parts_) {
        // The job refers to the part inside parts_, so parts_ must not change until every result
        // is collected. Each job fills its own Mix, so no two write to the same samples.
        parts.emplace_back([&part, spb, length] {
            Mix m(length);
            for (const Note& n : part.notes)
                part.instrument(m, n.beat * spb, n.beats * spb, midiToHz(n.midi), n.velocity);
            return m;
        });
    }
    // Made with the same length and default rate as the parts' buffers, as addMix needs to add
    // them whole.
    Mix mix(length);
    for (const Hits& hits : hits_) {
        // Drums go straight into the final mix, one hit after another, before the parts are added.
        for (float b : hits.beats) hits.drum(mix, b * spb, hits.velocity);
    }
    // Summed in a fixed order, so every run gives the same samples.
    for (auto& part : parts) mix.addMix(part.get());
    return mix;
}

}  // namespace gw::synth
