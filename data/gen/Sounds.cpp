// The sound effects: six short crash sounds and the victory phrase, all
// synthesised here as 22050 Hz mono 16-bit PCM.
#include "Gen.h"

#include <math.h>

#define RATE 22050
static const double Pi = 3.14159265358979323846;

typedef std::vector<double> Wave;

static int Samples(double seconds)
{
    return (int)(seconds * RATE);
}

// Sharp start, exponential fall with time constant tau.
static double Decay(double t, double attack, double tau)
{
    if (t < attack)
        return t / attack;
    return exp(-(t - attack) / tau);
}

// One-pole low-pass; the coefficient for a cut-off frequency in Hz.
static double Pole(double hz)
{
    return 1.0 - exp(-2.0 * Pi * hz / RATE);
}

// Chamberlin state-variable filter, band-pass output.
struct BandPass {
    double Low = 0, Band = 0;
    double Step(double x, double hz, double q)
    {
        double f = 2.0 * sin(Pi * hz / RATE);
        Low += f * Band;
        double high = x - Low - Band / q;
        Band += f * high;
        return Band;
    }
};

// Scales the loudest sample to peak (of full scale) and writes the WAV.
static bool WriteWav(const std::string &path, Wave w, double peak)
{
    double top = 0;
    for (double s : w)
        top = fmax(top, fabs(s));
    double gain = top > 0 ? peak / top : 0;
    // a few milliseconds of fade so the sound ends without a click
    int fade = Samples(0.004);
    for (int i = 0; i < fade && i < (int)w.size(); i++)
        w[w.size() - 1 - i] *= (double)i / fade;

    std::string v;
    auto put = [&v](uint32_t x, int bytes) { PutLE(v, v.size(), x, bytes); };
    uint32_t dataSize = (uint32_t)w.size() * 2;
    v += "RIFF";
    put(36 + dataSize, 4);
    v += "WAVEfmt ";
    put(16, 4);
    put(1, 2);              // PCM
    put(1, 2);              // mono
    put(RATE, 4);
    put(RATE * 2, 4);       // bytes per second
    put(2, 2);              // bytes per frame
    put(16, 2);             // bits per sample
    v += "data";
    put(dataSize, 4);
    for (double s : w) {
        int x = (int)floor(s * gain * 32767.0 + 0.5);
        x = x > 32767 ? 32767 : x < -32768 ? -32768 : x;
        put((uint32_t)(uint16_t)(int16_t)x, 2);
    }
    return WriteFile(path, v) || Fail("cannot write " + path);
}

// A dull thud: a falling sine under low-passed noise.
static Wave Thud()
{
    Rng rng(0x7410);
    Wave w(Samples(0.14));
    double phase = 0, low = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = (double)i / RATE;
        double hz = 50 + 90 * exp(-t / 0.03);
        phase += 2 * Pi * hz / RATE;
        low += Pole(300 + 2200 * exp(-t / 0.02)) * (rng.Signed() - low);
        w[i] = (0.8 * sin(phase) + 0.9 * low) * Decay(t, 0.001, 0.035);
    }
    return w;
}

// A dry crack: a click and a very short burst of high noise.
static Wave Crack()
{
    Rng rng(0x2231);
    Wave w(Samples(0.09));
    double low = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = (double)i / RATE;
        double n = rng.Signed();
        low += Pole(1800) * (n - low);
        double click = t < 0.002 ? (i & 8 ? 1.0 : -1.0) : 0.0;
        w[i] = ((n - low) * Decay(t, 0.0005, 0.012) + 0.3 * click) * (1.0 - t / 0.09 * 0.3);
    }
    return w;
}

// A glassy clink: three inharmonic partials ringing out.
static Wave Clink()
{
    Rng rng(0x5eed);
    Wave w(Samples(0.24));
    const double hz[3] = { 1480, 2310, 3950 }, amp[3] = { 0.6, 0.4, 0.25 }, tau[3] = { 0.06, 0.04, 0.02 };
    for (size_t i = 0; i < w.size(); i++) {
        double t = (double)i / RATE, s = 0;
        for (int k = 0; k < 3; k++)
            s += amp[k] * sin(2 * Pi * hz[k] * t) * Decay(t, 0.001, tau[k]);
        s += 0.5 * rng.Signed() * Decay(t, 0.0003, 0.004);
        w[i] = s;
    }
    return w;
}

// A crunch: gritty held noise through a band-pass, crumbling in three bursts.
static Wave Crunch()
{
    Rng rng(0xc0ffee);
    Wave w(Samples(0.2));
    BandPass bp;
    double held = 0;
    int hold = 0;
    const double at[3] = { 0, 0.05, 0.11 }, amp[3] = { 1.0, 0.6, 0.35 };
    for (size_t i = 0; i < w.size(); i++) {
        double t = (double)i / RATE;
        if (--hold <= 0) {
            held = rng.Signed();
            hold = 2 + (int)(rng.Unit() * 8);
        }
        double env = 0;
        for (int k = 0; k < 3; k++)
            if (t >= at[k])
                env += amp[k] * Decay(t - at[k], 0.002, 0.02);
        w[i] = bp.Step(held, 900, 1.5) * env;
    }
    return w;
}

// A pop: a sine that drops fast, with a breath of noise.
static Wave Pop()
{
    Rng rng(0x9090);
    Wave w(Samples(0.12));
    double phase = 0, low = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = (double)i / RATE;
        phase += 2 * Pi * (120 + 580 * exp(-t / 0.02)) / RATE;
        low += Pole(1200) * (rng.Signed() - low);
        w[i] = (sin(phase) + 0.4 * low) * Decay(t, 0.001, 0.04);
    }
    return w;
}

// A zap: a falling sawtooth, darkened, over a band of noise.
static Wave Zap()
{
    Rng rng(0xfa11);
    Wave w(Samples(0.26));
    BandPass bp;
    double phase = 0, low = 0;
    for (size_t i = 0; i < w.size(); i++) {
        double t = (double)i / RATE;
        phase += (90 + 430 * exp(-t / 0.06)) / RATE;
        phase -= floor(phase);
        low += Pole(2500) * ((2 * phase - 1) - low);
        double noise = bp.Step(rng.Signed(), 1500, 2.0);
        w[i] = (0.8 * low + 0.5 * noise) * Decay(t, 0.002, 0.07);
    }
    return w;
}

// The victory phrase: a rising arpeggio G4 C5 E5 G5 C6, the last note held,
// in a soft square tone built from its odd harmonics, with a little echo.
static Wave Victory()
{
    const double notes[5] = { 392.00, 523.25, 659.26, 783.99, 1046.50 };
    const double gap = 0.09;
    Wave w(Samples(1.15));
    for (int n = 0; n < 5; n++) {
        bool last = n == 4;
        int start = Samples(gap * n);
        double phase = 0;
        for (size_t i = start; i < w.size(); i++) {
            double t = (double)(i - start) / RATE;
            // the held note gets a gentle vibrato that fades in
            double hz = notes[n] * (last ? 1.0 + 0.004 * sin(2 * Pi * 5.5 * t) * fmin(t / 0.3, 1.0) : 1.0);
            phase += 2 * Pi * hz / RATE;
            double s = 0.5 * sin(phase);
            for (int k = 1; k * hz < RATE / 2 && k <= 9; k += 2)
                s += 0.35 / k * sin(k * phase);
            w[i] += s * Decay(t, 0.004, last ? 0.32 : 0.12) * (last ? 1.0 : 0.8);
        }
    }
    int delay = Samples(0.11);
    for (size_t i = delay; i < w.size(); i++)
        w[i] += 0.28 * w[i - delay];
    return w;
}

bool MakeSounds(const std::string &sfxDir)
{
    Wave (*const hits[6])() = { Thud, Crack, Clink, Crunch, Pop, Zap };
    for (int i = 0; i < 6; i++)
        if (!WriteWav(sfxDir + "/hit (" + std::to_string(i + 1) + ").wav", hits[i](), 0.55))
            return false;
    return WriteWav(sfxDir + "/succes.wav", Victory(), 0.7);
}
