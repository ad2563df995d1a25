/*
 * Makes sound files by running encoders as child processes, and builds or alters Ogg and ID3v2
 * bytes in memory. A track is first written as a temporary WAV, which a second program then
 * encodes. The Ogg functions build on one another: the page walk finds offsets, the checksum
 * repair uses them, and the header change ends with that repair because its edits make the old
 * checksum wrong.
 */
#include "kit/Tracks.h"

#include <stdio.h>
#include <unistd.h>

#include "kit/Process.h"

// Error text joins the output, so p.out can explain a failure. A program killed at its 60 second
// deadline has no exit code of 0 and counts as failed.
static bool Encode(const std::vector<std::string> &argv, std::string *why)
{
    Command c;
    c.argv = argv;
    c.errToo = true;
    Process p = RunCommand(c, 60000);
    if (p.ExitCode() == 0)
        return true;
    if (why)
        *why = argv[0] + ": " + p.out;
    return false;
}

bool MakeTrack(const std::string &path, const Tone &t, std::string *why)
{
    char secs[32], hz[32], pad[32], khz[32];
    snprintf(secs, sizeof(secs), "%g", t.seconds);
    snprintf(hz, sizeof(hz), "%g", t.hz);
    snprintf(pad, sizeof(pad), "%g", t.pad);
    // lame takes kilohertz: 22050 becomes "22.05".
    snprintf(khz, sizeof(khz), "%g", t.rate / 1000.0);
    std::string wav = path + ".wav";
    bool ok = Encode({ "sox", "-n", "-q", "-r", std::to_string(t.rate), "-c", std::to_string(t.channels), "-b", "16",
                       wav, "synth", secs, "sine", hz, "vol", "0.5", "fade", "0.01", secs, "0.01", "pad", "0", pad },
                     why);
    if (ok && path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0) {
        ok = Encode({ "oggenc", "-Q", "-o", path, wav }, why);
    } else if (ok) {
        // lame would otherwise pick an output rate of its own for some inputs.
        std::vector<std::string> argv = { "lame", "--quiet", "--resample", khz };
        argv.insert(argv.end(), t.lame.begin(), t.lame.end());
        argv.push_back(wav);
        argv.push_back(path);
        ok = Encode(argv, why);
    }
    // Reached on success and failure alike, so the WAV goes in either case.
    unlink(wav.c_str());
    return ok;
}

std::string RandomBytes(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the byte comes from bits
        // 16 to 23.
        s[i] = (char)(seed >> 16);
    }
    return s;
}

uint32_t OggCrc(const char *page, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc ^= (uint32_t)(uint8_t)(i >= 22 && i < 26 ? 0 : page[i]) << 24;
        for (int b = 0; b < 8; b++)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A page: "OggS", version, flags, granule position (8), serial number (4),
// sequence number (4), checksum (4), the segment count and the segment
// lengths, then the body.
std::vector<size_t> OggPages(const std::string &ogg)
{
    std::vector<size_t> at;
    size_t p = 0;
    while (p + 27 <= ogg.size() && ogg.compare(p, 4, "OggS") == 0) {
        size_t segs = (uint8_t)ogg[p + 26], body = 0;
        if (p + 27 + segs > ogg.size())
            break;
        for (size_t i = 0; i < segs; i++)
            body += (uint8_t)ogg[p + 27 + i];
        at.push_back(p);
        // Two segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes. A last page
        // whose body is cut short is still listed, as only its header and lengths must fit.
        p += 27 + segs + body;
    }
    return at;
}

void OggFixChecksums(std::string &ogg)
{
    std::vector<size_t> pages = OggPages(ogg);
    for (size_t i = 0; i < pages.size(); i++) {
        size_t end = i + 1 < pages.size() ? pages[i + 1] : ogg.size();
        uint32_t crc = OggCrc(ogg.data() + pages[i], end - pages[i]);
        for (int b = 0; b < 4; b++)
            ogg[pages[i] + 22 + b] = (char)(crc >> (8 * b));
    }
}

// An identification header begins a link's first page: 1, "vorbis", the
// version (4), the channel count (1), the rate (4), ...
std::string OggLie(std::string ogg, int link, int channels, uint32_t rate)
{
    for (size_t p : OggPages(ogg)) {
        size_t body = p + 27 + (uint8_t)ogg[p + 26];
        // Flag value 2 marks a stream's first page. link falls only at pages that pass both tests,
        // so it counts identification headers, not pages.
        if (!(ogg[p + 5] & 2) || ogg.compare(body, 7, "\x01vorbis") != 0 || link-- > 0)
            continue;
        ogg[body + 11] = (char)channels;
        for (int b = 0; b < 4; b++)
            ogg[body + 12 + b] = (char)(rate >> (8 * b));
        break;
    }
    OggFixChecksums(ogg);
    return ogg;
}

std::string Id3v2Tag(const std::string &inside, size_t padding)
{
    std::string title = std::string("\0", 1) + "A title";   // ISO-8859-1
    std::string frame = "TIT2";
    for (int b = 3; b >= 0; b--)
        frame += (char)(title.size() >> (8 * b));
    frame += std::string(2, '\0') + title;
    std::string body = frame + inside + std::string(padding, '\0');
    std::string tag = std::string("ID3\x03\x00\x00", 6);
    // A body of 300 bytes is written as 0, 0, 2, 44, since 2 * 128 + 44 = 300.
    for (int b = 3; b >= 0; b--)
        tag += (char)((body.size() >> (7 * b)) & 0x7F);   // seven bits a byte
    return tag + body;
}
