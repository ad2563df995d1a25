// Short sine tones as music tracks, encoded by the system's own encoders
// (sox, then oggenc for .ogg and lame for anything else), run through the
// kit's process runner.
#ifndef TONES_H
#define TONES_H

#include <stdio.h>

#include <string>

#include "kit/Process.h"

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
    char len[32], khz[32];
    snprintf(len, sizeof(len), "%.2f", seconds);
    snprintf(khz, sizeof(khz), "%g", rate / 1000.0);
    std::string wav = path + ".wav";
    bool ok = RunCommand({ { "sox", "-n", "-q", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b",
                             "16", wav, "synth", len, "sine", "440" } }).ExitCode() == 0;
    if (ok && path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0)
        ok = RunCommand({ { "oggenc", "-Q", "-o", path, wav } }).ExitCode() == 0;
    else if (ok)
        ok = RunCommand({ { "lame", "--quiet", "--resample", khz, wav, path } }).ExitCode() == 0;
    remove(wav.c_str());
    return ok;
}

#endif
