// What the music tests measure of the samples a track comes out as: where
// the sound is, its pitch and its level. The tracks themselves come from the
// kit (kit/Tracks.h, and Tones.h for plain tones).
#ifndef MUSICFIXTURE_H
#define MUSICFIXTURE_H

#include <SDL.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "MusicStream.h"
#include "Tones.h"
#include "kit/Tracks.h"

// Every sample of a track as the music stream delivers it (at most a
// minute), or none with the reason in *error.
inline std::vector<int16_t> DecodeTrack(const std::string &path, std::string *error = nullptr)
{
    std::vector<int16_t> all;
    TMusicStream *m = MusicLoad(path.c_str());
    if (!m) {
        if (error)
            *error = SDL_GetError();
        return all;
    }
    int16_t buf[1000];
    int n;
    do {
        n = MusicRead(m, buf, 1000);
        all.insert(all.end(), buf, buf + n);
    } while (n == 1000 && all.size() < 60u * 22050);
    MusicFree(m);
    return all;
}

// A stretch of sound: its first sample and length, its pitch by the
// crossings of zero in its middle, and its root mean square level.
struct TSound {
    size_t start, length;
    double hz, rms;
};

// The stretches where some sample is louder than threshold, apart from
// each other by at least gap quieter samples.
inline std::vector<TSound> Sounds(const int16_t *s, size_t n, int rate, int threshold = 2000,
                                  size_t gap = 2000)
{
    std::vector<TSound> out;
    size_t i = 0;
    while (i < n) {
        while (i < n && abs(s[i]) <= threshold)
            i++;
        if (i == n)
            break;
        size_t start = i, last = i;
        for (; i < n && i - last < gap; i++)
            if (abs(s[i]) > threshold)
                last = i;
        TSound snd = { start, last + 1 - start, 0, 0 };
        // Rising crossings in the middle eight tenths, placed between samples.
        size_t a = start + snd.length / 10, b = last - snd.length / 10;
        double first = -1, end = -1, sum = 0;
        int crossings = 0;
        for (size_t k = a + 1; k < b; k++) {
            if (s[k - 1] < 0 && s[k] >= 0) {
                double at = k - 1 + (double)-s[k - 1] / (s[k] - s[k - 1]);
                if (first < 0)
                    first = at;
                end = at;
                crossings++;
            }
        }
        for (size_t k = a; k < b; k++)
            sum += (double)s[k] * s[k];
        snd.hz = crossings > 1 ? (crossings - 1) * rate / (end - first) : 0;
        snd.rms = b > a ? sqrt(sum / (b - a)) : 0;
        out.push_back(snd);
    }
    return out;
}

// How far the samples stray from the best fitting sine of hz, in dB below
// that sine: resampling images, aliases and coding noise together.
inline double StrayDb(const int16_t *s, size_t n, double hz, int rate)
{
    double w = 2 * M_PI * hz / rate, a = 0, b = 0, rest = 0;
    for (size_t i = 0; i < n; i++) {
        a += s[i] * sin(w * i);
        b += s[i] * cos(w * i);
    }
    a *= 2.0 / n;
    b *= 2.0 / n;
    for (size_t i = 0; i < n; i++) {
        double d = s[i] - a * sin(w * i) - b * cos(w * i);
        rest += d * d;
    }
    return 10 * log10(rest / n / ((a * a + b * b) / 2));
}

inline std::vector<TSound> Sounds(const std::vector<int16_t> &s, int rate = 22050)
{
    return Sounds(s.data(), s.size(), rate);
}

#endif
