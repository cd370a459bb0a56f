/*
 * Builds the game's whole set of sounds in code and hands the results out by name. A recipe table
 * pairs each clip's name and description with a function that layers tones, noise and drum hits
 * into a Mix; synthesize() starts these functions as background work, collects the mixes in table
 * order and stores them through add(). Effects set start times in seconds, while music is written
 * as note text in beats and turned into sound by a Sequencer. The names in the table are the link
 * to everything else: find() and list() search by them, and the two wire() overloads use them to
 * fill the clip fields of SoundController and MusicPlayer. A clip is not changed after it is
 * stored, so the bank and the players can share it.
 */
#include "audio/sound_bank.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>

#include "audio/music_player.h"
#include "audio/sound_controller.h"
#include "audio/synth.h"
#include "platform/background_work.h"

namespace gw {

namespace {

using namespace synth;

// Loudness targets (peak): clicks sit under the finds, music under the effects.
constexpr float kSoftPeak = 0.45f;
// These three are the common levels, not a complete list: several recipes pass their own peak to
// finish(), from 0.3 for the XP tick, which repeats quickly, up to 0.7 for the explosion.
constexpr float kEffectPeak = 0.6f;
constexpr float kMusicPeak = 0.55f;
// Every clip starts and ends with a short fade so nothing clicks; the fade-in is short
// enough to keep the attack of a click.
constexpr float kFadeIn = 0.0005f;
// Taken in seconds at 44100 samples per second, the fade-in covers about 22 samples and the
// fade-out about 132.
constexpr float kFadeOut = 0.003f;

// Takes MIDI note numbers, where 69 is A4 at 440 Hz and 12 steps make an octave. Fractions are
// allowed: playersTimeOver glides to 59.3, which is 0.7 of a semitone below C4.
float hz(float midi) { return midiToHz(midi); }

// The last step of every recipe. The fade comes before the scaling so that the peak is measured on
// the samples that will be heard; the other way round, a clip whose loudest point lies in a faded
// edge would end up quieter than asked. Because the level is set here, the gains inside a recipe
// balance its layers against each other and do not set the clip's final loudness.
Mix finish(Mix mix, float peak) {
    mix.fadeEdges(kFadeIn, kFadeOut);
    mix.normalize(peak);
    return mix;
}

// ---- Effects ----

Mix click() {
    Mix m(0.07f);
    Tone t;
    t.frequency = 1800.0f;
    t.glideTo = 1450.0f;
    t.hold = 0.012f;
    t.envelope = {0.001f, 0.02f, 0.2f, 0.045f};
    t.gain = 0.8f;
    m.addTone(0, t);
    // The overtone starts as a copy of the body, so the body must be complete before this line.
    // Both ends of its glide are doubled, 1800 to 3600 and 1450 to 2900, which keeps it an exact
    // octave above throughout. The shorter release lets the brightness die away before the body
    // does.
    Tone overtone = t;
    overtone.wave = Wave::Triangle;
    overtone.frequency = 3600.0f;
    overtone.glideTo = 2900.0f;
    overtone.envelope.release = 0.02f;
    overtone.gain = 0.25f;
    m.addTone(0, overtone);
    return finish(std::move(m), kSoftPeak);
}

Mix clickBack() {
    Mix m(0.1f);
    Tone t;
    t.frequency = 1250.0f;
    t.hold = 0.01f;
    t.envelope = {0.001f, 0.015f, 0.3f, 0.035f};
    t.gain = 0.8f;
    m.addTone(0, t);
    // The same Tone is edited and added again, so whatever is not set here carries over: the
    // second blip keeps the 0.01 hold and 0.8 gain of the first. It starts at 0.038, and with its
    // hold of 0.01 and release of 0.05 it ends at 0.098, just inside the 0.1 second mix.
    // Lengthening it means lengthening the mix too.
    t.frequency = 880.0f;
    t.envelope.release = 0.05f;
    m.addTone(0.038f, t);
    return finish(std::move(m), kSoftPeak);
}

// variant indexes the sweep table unchecked, so it must be 0, 1 or 2. The rows match the words
// "rising", "falling" and "mellow" in recipes(): 600 to 3200, 3400 to 700, and a narrower 900 to
// 2400 with less resonance. The quiet tone underneath follows the noise, falling for variant 1 and
// rising for the other two, so a change of direction has to be made in both places.
Mix menuSwitched(int variant) {
    static constexpr std::array<std::array<float, 2>, 3> sweeps{
        {{600, 3200}, {3400, 700}, {900, 2400}}};
    Mix m(0.26f);
    Noise air;
    air.band = Noise::Band::Band;
    air.hold = 0.11f;
    air.envelope = {0.07f, 0.1f, 0.8f, 0.12f};
    air.cutoffStart = sweeps[static_cast<std::size_t>(variant)][0];
    air.cutoffEnd = sweeps[static_cast<std::size_t>(variant)][1];
    air.resonance = variant == 2 ? 0.9f : 1.6f;
    air.gain = 1.0f;
    air.seed = 101u + static_cast<std::uint32_t>(variant);
    m.addNoise(0, air);
    Tone tail;
    tail.frequency = variant == 1 ? 760.0f : 420.0f;
    tail.glideTo = variant == 1 ? 430.0f : 740.0f;
    tail.hold = 0.12f;
    tail.envelope = {0.05f, 0.1f, 0.6f, 0.09f};
    tail.gain = 0.06f;
    m.addTone(0.01f, tail);
    return finish(std::move(m), kSoftPeak);
}

// A soft card flip: a short brush of paper and a light knock of the card landing.
Mix memoAufgedeckt(int variant) {
    // One factor moves every pitch and cutoff of the flip together, so the variants differ in
    // colour but not in timing. Variants 0, 1 and 2 give 0.86, 1.0 and 1.14, which puts the start
    // of the knock at about 181, 210 and 239 Hz.
    const float shift = 1.0f + 0.14f * static_cast<float>(variant - 1);
    Mix m(0.13f);
    Noise brush;
    brush.band = Noise::Band::Band;
    brush.hold = 0.018f;
    brush.envelope = {0.006f, 0.02f, 0.4f, 0.045f};
    brush.cutoffStart = 1400.0f * shift;
    brush.cutoffEnd = 4200.0f * shift;
    brush.resonance = 0.8f;
    brush.gain = 1.0f;
    brush.seed = 201u + static_cast<std::uint32_t>(variant);
    m.addNoise(0, brush);
    Tone knock;
    knock.frequency = 210.0f * shift;
    knock.glideTo = 140.0f * shift;
    knock.hold = 0.015f;
    knock.envelope = {0.002f, 0.02f, 0.3f, 0.04f};
    knock.gain = 0.35f;
    m.addTone(0.022f, knock);
    return finish(std::move(m), 0.5f);
}

// The gentle miss: the cards slide back with a soft falling two-note sigh.
Mix memoZudecken(int variant) {
    // Each row holds the first and second note of one sigh, and the second must be the lower one
    // for the phrase to fall. variant is used as an index without a check, so it has to stay
    // within 0 to 2.
    static constexpr std::array<std::array<float, 2>, 3> sighs{
        {{64, 60}, {62, 58}, {67, 64}}};  // E4 C4, D4 Bb3, G4 E4
    Mix m(0.42f);
    Noise slide;
    slide.band = Noise::Band::Low;
    slide.hold = 0.03f;
    slide.envelope = {0.01f, 0.04f, 0.4f, 0.06f};
    slide.cutoffStart = 1500.0f;
    slide.cutoffEnd = 500.0f;
    slide.gain = 0.8f;
    slide.seed = 301u + static_cast<std::uint32_t>(variant);
    m.addNoise(0, slide);
    Tone sigh;
    sigh.wave = Wave::Triangle;
    sigh.lowpass = 1400.0f;
    sigh.hold = 0.07f;
    sigh.envelope = {0.012f, 0.08f, 0.6f, 0.1f};
    sigh.gain = 0.3f;
    const auto& notes = sighs[static_cast<std::size_t>(variant)];
    sigh.frequency = hz(notes[0]);
    m.addTone(0.04f, sigh);
    // The second note reuses the first one's wave, filter and gain and changes only pitch, hold
    // and release. The first note sounds until 0.04 + 0.07 + 0.1 = 0.21, so the two overlap by
    // 0.06 seconds and slur together. The second ends at 0.15 + 0.1 + 0.16 = 0.41, inside the 0.42
    // second mix.
    sigh.frequency = hz(notes[1]);
    sigh.hold = 0.1f;
    sigh.envelope.release = 0.16f;
    m.addTone(0.15f, sigh);
    return finish(std::move(m), kSoftPeak);
}

// A bright find: a bell arpeggio whose root climbs one step of the scale per combo.
Mix comboRight(int step) {
    // step must be 0 to 5, as it is used unchecked as an index; the combo loop in recipes() runs
    // to the same six. A longer scale needs both changed together.
    static constexpr std::array<float, 6> roots{72, 74, 76, 77, 79, 81};  // C5 D5 E5 F5 G5 A5
    const float root = roots[static_cast<std::size_t>(step)];
    Mix m(0.75f);
    const std::array<float, 4> chord{root, root + 4, root + 7, root + 12};
    const int notes = step < 2 ? 3 : 4;  // longer runs reach the octave
    for (int i = 0; i < notes; ++i) {
        // Each bell starts 0.055 later than the one before and is given the rest of the mix as its
        // length, so the whole chord stops together at 0.75. The fourth bell, for example, starts
        // at 0.165 and lasts 0.585.
        const float at = 0.055f * static_cast<float>(i);
        m.addBell(at, hz(chord[static_cast<std::size_t>(i)]), 0.75f - at, 0.6f, 0.9f);
    }
    // These two notes sit an octave above the fifth and two octaves above the root, so they stay
    // in the chord at any step. For step 4 the root is 79 and they are 98 and 103. They end at
    // 0.69 and 0.68, before the mix does.
    if (step >= 4) {  // the longest runs sparkle on top
        m.addBell(0.24f, hz(root + 19), 0.45f, 0.22f, 0.6f);
        m.addBell(0.28f, hz(root + 24), 0.4f, 0.16f, 0.5f);
    }
    return finish(std::move(m), kEffectPeak);
}

// A woodblock: tic high, tac lower.
Mix ticTac(bool tac) {
    Mix m(0.08f);
    Tone body;
    body.frequency = tac ? 1350.0f : 1900.0f;
    // The glide and the filter of the knock are derived from the body's pitch, so tic and tac keep
    // the same character at different heights. The tic falls from 1900 to 1786 Hz with its knock
    // centred on 3040; the tac falls from 1350 to 1269 with its knock on 2160.
    body.glideTo = body.frequency * 0.94f;
    body.hold = 0.006f;
    body.envelope = {0.0008f, 0.01f, 0.3f, 0.05f};
    body.gain = 0.8f;
    m.addTone(0, body);
    Noise knock;
    knock.band = Noise::Band::Band;
    knock.hold = 0.003f;
    knock.envelope = {0.0005f, 0.004f, 0.2f, 0.01f};
    knock.cutoffStart = knock.cutoffEnd = body.frequency * 1.6f;
    knock.resonance = 3.0f;
    knock.gain = 1.2f;
    knock.seed = tac ? 402u : 401u;
    m.addNoise(0, knock);
    return finish(std::move(m), 0.5f);
}

// A soft, round explosion: a falling rush of noise over a low boom.
Mix explosion() {
    Mix m(1.1f);
    Noise rush;
    rush.band = Noise::Band::Low;
    rush.hold = 0.12f;
    rush.envelope = {0.004f, 0.25f, 0.5f, 0.9f};
    rush.cutoffStart = 5200.0f;
    rush.cutoffEnd = 180.0f;
    rush.gain = 1.0f;
    rush.seed = 501;
    m.addNoise(0, rush);
    Tone boom;
    boom.frequency = 95.0f;
    boom.glideTo = 36.0f;
    boom.hold = 0.35f;
    boom.envelope = {0.003f, 0.3f, 0.4f, 0.55f};
    boom.gain = 0.9f;
    m.addTone(0, boom);
    return finish(std::move(m), 0.7f);
}

// Versus: a rising rush that lands on a bold open chord.
Mix versus() {
    Mix m(0.95f);
    Noise rise;
    rise.band = Noise::Band::Band;
    rise.hold = 0.2f;
    rise.envelope = {0.1f, 0.05f, 1.0f, 0.06f};
    rise.cutoffStart = 400.0f;
    rise.cutoffEnd = 5000.0f;
    rise.resonance = 1.2f;
    rise.gain = 0.7f;
    rise.seed = 601;
    m.addNoise(0, rise);
    m.addKick(0, 0.3f);  // a light pick-up beat before the hit
    // The impact time is shared by the chord and the heavy kick so that they strike together. The
    // rising noise has a hold of 0.2 and a release of 0.06, so it runs 0.02 seconds past this
    // point and leaves no gap before the hit. Moving the hit means adjusting the noise as well.
    const float hit = 0.24f;
    // The chord holds just roots and fifths, without a third, so it sounds neither major nor
    // minor.
    for (float note : {57.0f, 64.0f, 69.0f, 76.0f}) {  // A3 E4 A4 E5
        Tone t;
        t.wave = Wave::Saw;
        t.frequency = hz(note);
        t.detune = 9.0f;
        t.lowpass = 2400.0f;
        t.hold = 0.3f;
        t.envelope = {0.004f, 0.25f, 0.35f, 0.35f};
        t.gain = 0.22f;
        m.addTone(hit, t);
    }
    m.addKick(hit, 0.9f);
    return finish(std::move(m), 0.65f);
}

// The buy panel opens: a round bubble pop.
Mix shopItemAufgerufen() {
    Mix m(0.2f);
    Tone pop;
    pop.frequency = 480.0f;
    pop.glideTo = 1350.0f;
    pop.hold = 0.06f;
    pop.envelope = {0.003f, 0.05f, 0.6f, 0.07f};
    pop.gain = 0.7f;
    m.addTone(0, pop);
    pop.frequency = 900.0f;
    pop.glideTo = 1900.0f;
    pop.hold = 0.04f;
    pop.gain = 0.35f;
    m.addTone(0.06f, pop);
    return finish(std::move(m), kSoftPeak);
}

Mix itemChoose() {
    Mix m(0.38f);
    m.addMallet(0, hz(79), 0.14f, 0.7f);      // G5
    m.addMallet(0.08f, hz(84), 0.25f, 0.8f);  // C6
    return finish(std::move(m), 0.5f);
}

// Bought: a cash-bell "ka-ching" with a sparkle.
Mix itemGekauft() {
    Mix m(0.8f);
    m.addBell(0, hz(88), 0.3f, 0.6f, 1.0f);       // E6
    m.addBell(0.07f, hz(95), 0.72f, 0.8f, 1.0f);  // B6
    // Four quiet bells climb in whole tones, notes 100, 102, 104 and 106, starting at 0.16 and
    // then every 0.05 seconds. The last one starts at 0.31 and ends at 0.61, well before the mix
    // does.
    for (int i = 0; i < 4; ++i) {
        m.addBell(0.16f + 0.05f * static_cast<float>(i), hz(100.0f + 2.0f * static_cast<float>(i)),
                  0.3f, 0.15f, 0.4f);
    }
    Noise shimmer;
    shimmer.band = Noise::Band::High;
    shimmer.hold = 0.05f;
    shimmer.envelope = {0.01f, 0.1f, 0.4f, 0.3f};
    shimmer.cutoffStart = shimmer.cutoffEnd = 8000.0f;
    shimmer.gain = 0.08f;
    shimmer.seed = 701;
    m.addNoise(0.07f, shimmer);
    return finish(std::move(m), kEffectPeak);
}

Mix levelUp() {
    Mix m(1.0f);
    const std::array<float, 5> run{72, 76, 79, 84, 88};  // C5 E5 G5 C6 E6
    // As in comboRight, every bell lasts until the end of the mix, so the run piles up into a full
    // chord. The last note is the loudest, and it starts at 0.24, the same moment the glow below
    // comes in.
    for (std::size_t i = 0; i < run.size(); ++i) {
        const float at = 0.06f * static_cast<float>(i);
        m.addBell(at, hz(run[i]), 1.0f - at, i + 1 == run.size() ? 0.8f : 0.5f, 0.8f);
    }
    Tone glow;
    glow.wave = Wave::Triangle;
    glow.frequency = hz(84);
    glow.hold = 0.4f;
    glow.envelope = {0.05f, 0.2f, 0.6f, 0.3f};
    glow.vibratoRate = 6.0f;
    glow.vibratoDepth = 0.15f;
    glow.gain = 0.15f;
    m.addTone(0.24f, glow);
    return finish(std::move(m), kEffectPeak);
}

// XP counts up in many quick steps: a tiny, quiet tick.
Mix earnXP() {
    Mix m(0.05f);
    Tone t;
    t.frequency = 2350.0f;
    t.hold = 0.004f;
    t.envelope = {0.001f, 0.01f, 0.4f, 0.035f};
    t.gain = 0.6f;
    m.addTone(0, t);
    return finish(std::move(m), 0.3f);
}

Mix earnCoins() {
    Mix m(0.5f);
    Tone coin;
    coin.wave = Wave::Square;
    coin.lowpass = 4200.0f;
    coin.frequency = hz(83);  // B5
    coin.hold = 0.06f;
    coin.envelope = {0.001f, 0.05f, 0.7f, 0.02f};
    coin.gain = 0.35f;
    m.addTone(0, coin);
    // The second note inherits the square wave, filter and gain of the first. Only this one gets
    // the extra fade and the longer release, so the first works as a short pick-up and the second
    // rings out.
    coin.frequency = hz(88);  // E6
    coin.hold = 0.2f;
    coin.fade = 7.0f;
    coin.envelope.release = 0.18f;
    m.addTone(0.075f, coin);
    return finish(std::move(m), kSoftPeak);
}

Mix playerInTurn() {
    Mix m(0.6f);
    m.addBell(0, hz(81), 0.3f, 0.7f, 0.7f);       // A5
    m.addBell(0.12f, hz(86), 0.48f, 0.8f, 0.7f);  // D6
    return finish(std::move(m), 0.5f);
}

// Time over: a soft falling two-tone horn, not a harsh buzzer.
Mix playersTimeOver() {
    Mix m(0.66f);
    Tone horn;
    horn.wave = Wave::Square;
    horn.lowpass = 1100.0f;
    horn.detune = 7.0f;
    horn.frequency = hz(64);  // E4
    horn.hold = 0.15f;
    horn.envelope = {0.01f, 0.1f, 0.7f, 0.04f};
    horn.gain = 0.6f;
    m.addTone(0, horn);
    horn.frequency = hz(60);  // C4
    horn.glideTo = hz(59.3f);
    horn.hold = 0.26f;
    horn.envelope.release = 0.18f;
    m.addTone(0.19f, horn);
    return finish(std::move(m), 0.55f);
}

Mix uiNotice() {
    Mix m(0.4f);
    m.addBell(0, hz(88), 0.4f, 0.8f, 0.6f);       // E6
    m.addBell(0.01f, hz(95), 0.35f, 0.2f, 0.3f);  // B6, quiet
    return finish(std::move(m), kSoftPeak);
}

// ---- Instruments of the music ----

// Each note ends inside its own length, so a looping piece is silent exactly at its seam.
Instrument pluckBass(float gain) {
    // The factory's gain is captured by value because the returned function is called after the
    // factory has returned; v then scales it for each note. The release is capped at 30 percent of
    // the note, which keeps the hold positive however short the note is, and hold plus release add
    // up to exactly the note's length. A 0.227 second note gets a release of 0.06 and a hold of
    // 0.167; a 0.1 second note gets 0.03 and 0.07. The hold reads the release, so the envelope
    // must be set first.
    return [gain](Mix& m, float at, float seconds, float f, float v) {
        Tone t;
        t.wave = Wave::Triangle;
        t.frequency = f;
        t.lowpass = 900.0f;
        t.envelope = {0.004f, 0.18f, 0.5f, std::min(0.06f, seconds * 0.3f)};
        t.hold = seconds - t.envelope.release;
        t.gain = gain * v;
        m.addTone(at, t);
    };
}

Instrument softPad(float gain) {
    return [gain](Mix& m, float at, float seconds, float f, float v) {
        Tone t;
        t.wave = Wave::Pulse;
        t.pulseWidth = 0.35f;
        t.detune = 8.0f;
        t.frequency = f;
        t.lowpass = 1300.0f;
        // The same split of hold and release as in pluckBass, with a slow attack and a longer
        // release limit so that one chord melts into the next.
        t.envelope = {0.06f, 0.4f, 0.6f, std::min(0.2f, seconds * 0.3f)};
        t.hold = seconds - t.envelope.release;
        t.gain = gain * v;
        m.addTone(at, t);
    };
}

Instrument stab(float gain) {
    return [gain](Mix& m, float at, float seconds, float f, float v) {
        Tone t;
        t.wave = Wave::Pulse;
        t.pulseWidth = 0.5f;
        t.frequency = f;
        t.lowpass = 2000.0f;
        t.envelope = {0.003f, 0.07f, 0.25f, std::min(0.05f, seconds * 0.4f)};
        t.hold = seconds - t.envelope.release;
        t.gain = gain * v;
        m.addTone(at, t);
    };
}

Instrument mallet(float gain) {
    return [gain](Mix& m, float at, float seconds, float f, float v) {
        // Asks for 0.03 seconds less than the note's length to separate it from the next one. The
        // lower limit of 0.02 applies to notes shorter than 0.05 seconds, where the subtraction
        // would leave almost nothing or a negative length.
        m.addMallet(at, f, std::max(seconds - 0.03f, 0.02f), gain * v);
    };
}

Instrument leadVoice(float gain, Wave wave, float lowpass) {
    return [=](Mix& m, float at, float seconds, float f, float v) {
        Tone t;
        t.wave = wave;
        t.pulseWidth = 0.3f;
        t.frequency = f;
        t.lowpass = lowpass;
        t.vibratoRate = 5.5f;
        // Vibrato is kept for notes longer than half a second, so it depends on the tempo as well
        // as on the note text. One beat lasts 0.6 seconds at 100 BPM and gets it, but about 0.45
        // at 132 BPM and does not.
        t.vibratoDepth = seconds > 0.5f ? 0.12f : 0.0f;
        t.envelope = {0.01f, 0.12f, 0.65f, std::min(0.08f, seconds * 0.3f)};
        t.hold = seconds - t.envelope.release;
        t.gain = gain * v;
        m.addTone(at, t);
    };
}

Instrument bell(float gain) {
    return [gain](Mix& m, float at, float seconds, float f, float v) {
        m.addBell(at, f, seconds, gain * v, 0.8f);
    };
}

// Notes of one chord per bar, from a list of chords as note text.
std::vector<Note> bassLine(const std::vector<std::string_view>& bars, float beatsPerBar) {
    std::vector<Note> notes;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Each bar is placed at its own start beat, so with four beats per bar the third text
        // begins at beat 8 whatever the earlier ones add up to. A bar that is too short leaves a
        // rest and one that is too long overlaps the next, without shifting the rest of the line.
        // The views are read during this call, so the strings behind them need to live only until
        // it returns.
        auto bar = parseNotes(bars[i], beatsPerBar * static_cast<float>(i));
        notes.insert(notes.end(), bar.begin(), bar.end());
    }
    return notes;
}

// The end is exclusive: everyBeat(1, 2, 32) gives 1, 3 and so on up to 31. The small margin stops
// rounding in the running sum from adding a hit at until itself. step must be positive, or the
// loop would not end.
std::vector<float> everyBeat(float first, float step, float until) {
    std::vector<float> beats;
    for (float b = first; b < until - 1e-4f; b += step) beats.push_back(b);
    return beats;
}

// ---- Music ----

// Menu: an easy-going C major tune on mallets over a soft pad, 8 bars at 104 BPM.
Mix menuMusic() {
    // The second number is the length in beats, 8 bars of 4, and the melody, pad and bass each add
    // up to 32. At 104 BPM that is about 18.5 seconds. MusicPlayer restarts a looping piece after
    // one clip length, so a changed length here also moves the point of repetition.
    Sequencer s(104.0f, 32.0f);
    s.add(mallet(0.42f), parseNotes("E5:1 G5:1 A5:.5 G5:.5 E5:1 "
                                    "C5:1 E5:.5 D5:.5 C5:1 A4:1 "
                                    "F5:1 A5:1 G5:.5 F5:.5 E5:1 "
                                    "D5:1.5 B4:.5 G4:1 r:1 "
                                    "E5:.5 G5:.5 C6:1 B5:.5 A5:.5 G5:1 "
                                    "A5:1 E5:1 C5:1 E5:1 "
                                    "F5:1 A5:1 G5:1 D5:1 "
                                    "C5:2 G4:.5 A4:.5 B4:.5 D5:.5"));
    s.add(softPad(0.1f), parseNotes("C4+E4+G4:4 C4+E4+A4:4 C4+F4+A4:4 B3+D4+G4:4 "
                                    "C4+E4+G4:4 C4+E4+A4:4 C4+F4+A4:2 B3+D4+G4:2 C4+E4+G4:4"));
    s.add(pluckBass(0.45f), bassLine({"C3:1.5 C3:.5 G2:2", "A2:1.5 A2:.5 E2:2", "F2:1.5 F2:.5 C3:2",
                                      "G2:1.5 G2:.5 D3:2", "C3:1.5 C3:.5 G2:2", "A2:1.5 A2:.5 E2:2",
                                      "F2:2 G2:2", "C3:2 G2:1 B2:1"},
                                     4.0f));
    // The drums share the bar between them: kicks on beats 0 and 2, snares on 1 and 3, hats
    // halfway between the beats. The last number is the strength handed to each hit as v.
    s.addDrum([](Mix& m, float at, float v) { m.addKick(at, v); }, everyBeat(0, 2, 32), 0.4f);
    s.addDrum([](Mix& m, float at, float v) { m.addHat(at, v); }, everyBeat(0.5f, 1, 32), 0.12f);
    s.addDrum([](Mix& m, float at, float v) { m.addSnare(at, v); }, everyBeat(1, 2, 32), 0.12f);
    return finish(s.render(), kMusicPeak);
}

// Game: a bouncy G major tune, plucked lead, off-beat stabs and a busier beat at 132 BPM.
Mix gameMusic() {
    Sequencer s(132.0f, 32.0f);
    s.add(leadVoice(0.3f, Wave::Pulse, 2600.0f),
          parseNotes("G5:.5 B5:.5 D6:.5 B5:.5 A5:1 G5:1 "
                     "E5:.5 G5:.5 B5:1 A5:.5 G5:.5 E5:1 "
                     "C5:.5 E5:.5 G5:.5 A5:.5 G5:1 E5:1 "
                     "D5:.5 F#5:.5 A5:1 F#5:.5 E5:.5 D5:1 "
                     "B5:.5 D6:.5 G6:1 F#6:.5 E6:.5 D6:1 "
                     "E6:.5 D6:.5 B5:1 G5:.5 A5:.5 B5:1 "
                     "C6:1 G5:.5 E5:.5 F#5:1 A5:1 "
                     "G5:1 D5:.5 B4:.5 G4:1 D5:.5 F#5:.5"));  // the pick-up leads back into the top
    // One chord per bar (two in bar 7), struck on every off-beat.
    const std::vector<std::pair<float, std::string_view>> chords{
        {0, "G3+B3+D4"},  {4, "G3+B3+E4"},  {8, "G3+C4+E4"},   {12, "F#3+A3+D4"}, {16, "G3+B3+D4"},
        {20, "G3+B3+E4"}, {24, "G3+C4+E4"}, {26, "F#3+A3+D4"}, {28, "G3+B3+D4"}};
    std::vector<Note> stabs;
    // Each chord lasts until the next one starts, and the last until beat 31. Starting half a beat
    // in and stepping by one puts the stabs between the beats: the chord at 24 sounds at 24.5 and
    // 25.5, the one at 26 at 26.5 and 27.5, and the last at 28.5, 29.5 and 30.5. The list must
    // stay sorted by beat, since the next entry is what ends a chord.
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const float from = chords[i].first;
        const float to =
            i + 1 < chords.size() ? chords[i + 1].first : 31.0f;  // the fill has no chords
        for (float b = from + 0.5f; b < to; b += 1.0f) {
            auto chord = parseNotes(std::string(chords[i].second) + ":.4", b);
            stabs.insert(stabs.end(), chord.begin(), chord.end());
        }
    }
    s.add(stab(0.07f), std::move(stabs));
    // Writes one bar of bass as eight half-beat notes: root, root, octave, root, fifth, root,
    // octave, fifth. Bars 7 and 8 are spelled out by hand below, because bar 7 changes chord in
    // the middle, at beat 26 like the stabs, and bar 8 walks back to the opening G.
    const auto eighths = [](std::string_view root, std::string_view up, std::string_view fifth) {
        return std::string(root) + ":.5 " + std::string(root) + ":.5 " + std::string(up) + ":.5 " +
               std::string(root) + ":.5 " + std::string(fifth) + ":.5 " + std::string(root) +
               ":.5 " + std::string(up) + ":.5 " + std::string(fifth) + ":.5";
    };
    const std::string g = eighths("G2", "G3", "D3");
    const std::string e = eighths("E2", "E3", "B2");
    const std::string c = eighths("C3", "C4", "G2");
    const std::string d = eighths("D3", "D4", "A2");
    s.add(pluckBass(0.42f),
          bassLine({g, e, c, d, g, e, "C3:.5 C3:.5 C4:.5 G2:.5 D3:.5 D3:.5 D4:.5 A2:.5",
                    "G2:1 D3:1 G2:1 D2:.5 F#2:.5"},
                   4.0f));
    // Kicks, hats and the regular snares stop before beat 31, which clears the last beat for the
    // two fill snares at 31 and 31.5. An end of 32 would put the beat on top of the fill.
    auto kicks = everyBeat(0, 1, 31);
    s.addDrum([](Mix& m, float at, float v) { m.addKick(at, v); }, kicks, 0.45f);
    s.addDrum([](Mix& m, float at, float v) { m.addSnare(at, v); }, everyBeat(1, 2, 31), 0.22f);
    s.addDrum([](Mix& m, float at, float v) { m.addSnare(at, v); }, {31.0f, 31.5f},
              0.3f);  // a small fill
    s.addDrum([](Mix& m, float at, float v) { m.addHat(at, v, 0.03f); }, everyBeat(0.5f, 0.5f, 31),
              0.1f);
    return finish(s.render(), kMusicPeak);
}

// Win: a quick rising fanfare landing on a bright C major chord with a sparkle.
Mix winMusic() {
    Sequencer s(150.0f, 6.0f);
    // The three pick-up notes are .33, .33 and .34 so that they add up to exactly one beat and the
    // C6 lands on beat 1. The long final C6 then starts at 1 + 1 + .5 = 2.5, together with the
    // first sparkle bell, half a beat after the pad and the kick have opened the chord.
    s.add(leadVoice(0.35f, Wave::Pulse, 3200.0f),
          parseNotes("C5:.33 E5:.33 G5:.34 C6:1 G5:.5 C6:3.5"));
    s.add(softPad(0.12f), parseNotes("r:2 C4+E4+G4+C5:4"));
    s.add(pluckBass(0.5f), parseNotes("C3:1 r:1 C3:4"));
    s.add(bell(0.2f), parseNotes("r:2.5 C6:.25 E6:.25 G6:.25 C7:2.75"));
    s.addDrum([](Mix& m, float at, float v) { m.addKick(at, v); }, {0, 2}, 0.5f);
    s.addDrum([](Mix& m, float at, float v) { m.addSnare(at, v); }, {1.5f, 1.75f}, 0.25f);
    return finish(s.render(0.1f), kMusicPeak);
}

// Lose: a soft, good-natured falling "oh well" that settles on A minor.
Mix loseMusic() {
    Sequencer s(100.0f, 6.0f);
    // Melody and bass both slide down by semitones, G F# F E over C B Bb A, and arrive together on
    // beat 3. The pad rests for three beats so that its A minor chord enters at that moment.
    s.add(leadVoice(0.35f, Wave::Triangle, 1600.0f), parseNotes("G4:1 F#4:1 F4:1 E4:3"));
    s.add(pluckBass(0.4f), parseNotes("C3:1 B2:1 Bb2:1 A2:3"));
    s.add(softPad(0.1f), parseNotes("r:3 A3+C4+E4:3"));
    return finish(s.render(0.1f), kMusicPeak);
}

// Level up: a snare roll under a rising arpeggio, then a triumphant IV-V-I.
Mix levelUpMusic() {
    Sequencer s(140.0f, 11.0f);
    s.add(mallet(0.35f), parseNotes("C4:.25 E4:.25 G4:.25 C5:.25 E5:.25 G5:.25 C6:.25 E6:.25"));
    s.add(leadVoice(0.32f, Wave::Pulse, 3000.0f),
          parseNotes("r:2 A5:.5 B5:.5 C6:.5 D6:.5 E6:1 D6:.5 E6:.5 G6:3"));
    s.add(softPad(0.11f),
          parseNotes("r:2 F4+A4+C5:1 G4+B4+D5:1 C5+E5+G5:2 A4+C5+E5:1 G4+B4+D5:1 C5+E5+G5:3"));
    s.add(pluckBass(0.45f), parseNotes("r:2 F2:1 G2:1 C3:2 A2:1 G2:1 C3:3"));
    s.add(bell(0.18f), parseNotes("r:9 C6:.25 E6:.25 G6:.25 C7:1.25"));
    // Eight snare hits, a quarter beat apart from 0 to 1.75, growing from 0.08 to 0.29. Strength
    // is given per addDrum call and not per beat, so each hit is added on its own. The roll ends
    // right before beat 2, where the kick, pad and bass come in.
    std::vector<float> roll = everyBeat(0, 0.25f, 2);
    for (std::size_t i = 0; i < roll.size(); ++i) {
        const float v = 0.08f + 0.03f * static_cast<float>(i);
        s.addDrum([](Mix& m, float at, float vel) { m.addSnare(at, vel); }, {roll[i]}, v);
    }
    s.addDrum([](Mix& m, float at, float v) { m.addKick(at, v); }, {2, 4, 6, 8}, 0.5f);
    return finish(s.render(0.1f), kMusicPeak);
}

// One row of the table that synthesize() works through. std::function lets plain functions and
// lambdas carrying a variant number stand side by side. The two flags are passed on to the
// catalogue entry and have no effect on the sound; effects leave both false, and the jingles set
// just isMusic.
struct Recipe {
    std::string name;
    std::string description;
    std::function<Mix()> make;
    bool isMusic = false;
    bool isLoop = false;
};

// A name here is a key that wire() repeats as text, so renaming a clip in one place alone still
// compiles but leaves that field null. Numbered variants must be called prefix_0, prefix_1 and so
// on without a gap, because list() counts up until a name is missing. The order of the rows
// becomes the order of the bank's clips and catalogue.
std::vector<Recipe> recipes() {
    std::vector<Recipe> r;
    r.push_back({"clickSound", "A short bright tick for menu buttons.", click});
    r.push_back(
        {"clickBackSound", "Two quick falling blips: closing a panel or going back.", clickBack});
    r.push_back({"itemGekauftSound", "A cash-bell ka-ching with a sparkle: a product is bought.",
                 itemGekauft});
    for (int i = 0; i < 3; ++i) {
        static constexpr std::array<const char*, 3> kind{"rising", "falling", "mellow"};
        r.push_back({"menuSwitchedSounds_" + std::to_string(i),
                     std::string("A soft ") + kind[static_cast<std::size_t>(i)] +
                         " whoosh: one screen closes for another.",
                     [i] { return menuSwitched(i); }});
    }
    for (int i = 0; i < 3; ++i) {
        r.push_back({"memoCardAufgedecktSounds_" + std::to_string(i),
                     "A soft card flip, a brush of paper and a light knock (variant " +
                         std::to_string(i + 1) + ").",
                     [i] { return memoAufgedeckt(i); }});
    }
    for (int i = 0; i < 3; ++i) {
        r.push_back({"memoCardZudeckenSounds_" + std::to_string(i),
                     "The gentle miss: cards slide back with a soft falling sigh (variant " +
                         std::to_string(i + 1) + ").",
                     [i] { return memoZudecken(i); }});
    }
    // The count has to match the six roots in comboRight: a seventh pass would read past the end
    // of that array.
    for (int i = 0; i < 6; ++i) {
        r.push_back({"comboRightAufgedecktSounds_" + std::to_string(i),
                     "A bright bell arpeggio for a found triple, combo " + std::to_string(i) +
                         (i == 0 ? " (first find)" : ", one step higher than the last"),
                     [i] { return comboRight(i); }});
    }
    r.push_back({"ticTacSounds_0", "Tic: a high woodblock of the turn timer's last seconds.",
                 [] { return ticTac(false); }});
    r.push_back({"ticTacSounds_1", "Tac: the lower woodblock answering the tic.",
                 [] { return ticTac(true); }});
    r.push_back({"explosionSound",
                 "A soft round explosion: a falling rush of noise over a low boom.", explosion});
    r.push_back({"vsSound", "Versus: a rising rush that lands on a bold open chord.", versus});
    r.push_back({"shopItemAufgerufenSound", "A round bubble pop: the buy panel opens.",
                 shopItemAufgerufen});
    r.push_back({"itemChooseSound",
                 "Two mallet notes up (G, C): a product, avatar or pack is chosen.", itemChoose});
    r.push_back({"levelUpSound", "A quick bell run up a C major chord: a new level.", levelUp});
    r.push_back(
        {"earnXPSound", "A tiny quiet tick, played on every step of the XP count.", earnXP});
    r.push_back({"earnCoinsSound", "A two-note coin chime (B, E): coins are rewarded.", earnCoins});
    r.push_back({"playerInTurnSound",
                 "A friendly two-bell chime up a fourth: your online turn begins.", playerInTurn});
    r.push_back({"playersTimeOverSound", "A soft falling two-tone horn: the turn time ran out.",
                 playersTimeOver});
    r.push_back({"uiNotice", "A single soft bell ding: a notice is shown.", uiNotice});
    r.push_back(
        {"menuMusic",
         "Menu loop: an easy-going C major tune on mallets over a soft pad, 8 bars at 104 BPM.",
         menuMusic, true, true});
    r.push_back({"gameMusic",
                 "Match loop: a bouncy G major tune with a plucked lead and off-beat chords, 8 "
                 "bars at 132 BPM.",
                 gameMusic, true, true});
    r.push_back({"winMusic",
                 "Win jingle: a quick rising fanfare landing on a bright C major chord.", winMusic,
                 true});
    r.push_back({"loseMusic",
                 "Lose jingle: a soft good-natured falling phrase settling on A minor.", loseMusic,
                 true});
    r.push_back({"levelUpMusic",
                 "Level-up music: a snare roll under a rising arpeggio, then a triumphant IV-V-I.",
                 levelUpMusic, true});
    return r;
}

}  // namespace

SoundBank SoundBank::synthesize() {
    const auto started = std::chrono::steady_clock::now();
    std::vector<Recipe> all = recipes();
    // The clips are independent: each is made on a worker thread (a piece of music splits
    // further by part), so start-up waits for roughly the longest piece only.
    std::vector<Pending<Mix>> pending;
    pending.reserve(all.size());
    // Everything is started in this loop before the first result is asked for in the next one.
    // Waiting inside this loop would make the clips one after another.
    for (const Recipe& r : all) pending.emplace_back(r.make);
    SoundBank bank;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // get() is called in table order, whichever clip is ready first, so clips and catalogue
        // come out in the same order on every run. It also keeps add() on the calling thread, so
        // the bank needs no lock.
        bank.add(pending[i].get().toClip(all[i].name), all[i].description, all[i].isMusic,
                 all[i].isLoop);
    }
    // Measured after the last add(), so it covers waiting for the workers and converting the mixes
    // to clips, not their processing time added together.
    bank.synthesisSeconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    float audio = 0.0f;
    for (const auto& c : bank.clips_) audio += c->length();
    spdlog::info("Synthesised {} sounds ({:.1f} s of audio) in {:.1f} ms", bank.clips_.size(),
                 audio, bank.synthesisSeconds_ * 1000.0);
    return bank;
}

void SoundBank::add(AudioClip clip, std::string description, bool isMusic, bool isLoop) {
    // The catalogue entry must come first: it reads the name and length from clip, which the next
    // line moves away. Both lists grow by one per call, so the same index refers to the same clip
    // in each. Names are not checked for duplicates, and find() would return the earlier of two.
    catalogue_.push_back({clip.name, clip.length(), std::move(description), isMusic, isLoop});
    clips_.push_back(std::make_shared<const AudioClip>(std::move(clip)));
}

// Compares the full name, including case, and returns a null pointer when nothing matches. The
// search is linear, which is fine for a few dozen clips looked up while wiring, and the returned
// pointer shares ownership of the clip.
AudioClipPtr SoundBank::find(std::string_view name) const {
    auto it = std::find_if(clips_.begin(), clips_.end(),
                           [&](const AudioClipPtr& c) { return c->name == name; });
    return it == clips_.end() ? nullptr : *it;
}

std::vector<AudioClipPtr> SoundBank::list(std::string_view prefix) const {
    std::vector<AudioClipPtr> out;
    // Collects prefix_0, prefix_1 and onwards, and the first missing number ends the list.
    // "ticTacSounds" yields tic at index 0 and tac at 1, then stops at 2. A gap hides everything
    // after it, and a prefix without a _0 gives an empty list.
    for (int i = 0;; ++i) {
        AudioClipPtr c = find(std::string(prefix) + "_" + std::to_string(i));
        if (!c) return out;
        out.push_back(std::move(c));
    }
}

// Single sounds come from find() and variants from list(), so the position in a list equals the
// number in the clip's name: index 3 of the combo sounds is the fourth step of the scale. A
// misspelt name is not reported here; it leaves a null clip or an empty list. A new field needs a
// line here as well as a recipe.
void SoundBank::wire(SoundController& s) const {
    s.clickSound = find("clickSound");
    s.clickBackSound = find("clickBackSound");
    s.itemGekauftSound = find("itemGekauftSound");
    s.menuSwitchedSounds = list("menuSwitchedSounds");
    s.memoCardAufgedecktSounds = list("memoCardAufgedecktSounds");
    s.memoCardZudeckenSounds = list("memoCardZudeckenSounds");
    s.comboRightAufgedecktSounds = list("comboRightAufgedecktSounds");
    s.ticTacSounds = list("ticTacSounds");
    s.explosionSound = find("explosionSound");
    s.vsSound = find("vsSound");
    s.shopItemAufgerufenSound = find("shopItemAufgerufenSound");
    s.itemChooseSound = find("itemChooseSound");
    s.levelUpSound = find("levelUpSound");
    s.earnXPSound = find("earnXPSound");
    s.earnCoinsSound = find("earnCoinsSound");
    s.playerInTurnSound = find("playerInTurnSound");
    s.playersTimeOverSound = find("playersTimeOverSound");
    s.uiNotice = find("uiNotice");
}

// Sets the clips without starting any of them. Whether a piece repeats is decided by the isLoop
// argument of MusicPlayer::PlayMusic, not by the flag in the recipe.
void SoundBank::wire(MusicPlayer& m) const {
    m.menuMusic = find("menuMusic");
    m.gameMusic = find("gameMusic");
    m.winMusic = find("winMusic");
    m.loseMusic = find("loseMusic");
    m.levelUpMusic = find("levelUpMusic");
}

}  // namespace gw
