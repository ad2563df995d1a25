// Short sine tones as music tracks, encoded by the kit's tracks (sox, then
// oggenc for .ogg and lame for anything else), and whether the encoders are
// there.
#ifndef TONES_H
#define TONES_H

#include <string>
#include <vector>

#include "kit/Process.h"
#include "kit/Tracks.h"

// Whether every named program is on PATH.
inline bool HaveTools(const std::vector<std::string> &names)
{
    for (const std::string &n : names)
        if (RunCommand({ { "sh", "-c", "command -v \"$1\"", "sh", n } }).ExitCode() != 0)
            return false;
    return true;
}

// A tone of the given length at the given sample rate and channel count.
inline bool EncodeTone(const std::string &path, double seconds, int rate = 22050, int channels = 1)
{
    Tone t;
    t.seconds = seconds;
    t.rate = rate;
    t.channels = channels;
    t.pad = 0;
    return MakeTrack(path, t);
}

#endif
