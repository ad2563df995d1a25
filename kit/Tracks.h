// The kit's music tracks: tones encoded by the system's own encoders (sox,
// lame, oggenc), and the Ogg pages and ID3v2 tags a hostile track is made of.
#ifndef KIT_TRACKS_H
#define KIT_TRACKS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// A sine of hz for seconds, faded in and out over 10 ms, at half of full
// scale in every channel, then pad seconds of silence.
struct Tone {
    int rate = 22050;
    int channels = 1;
    double seconds = 0.5;
    double hz = 440;
    double pad = 0.25;
    std::vector<std::string> lame = { "-b", "64" };   // the MP3 encoder's options: rate mode, tags
};

// Encodes the tone as the path's type: .ogg through oggenc, any other
// through lame at the tone's own rate. False, with the encoders' words in
// *why, when that fails.
bool MakeTrack(const std::string &path, const Tone &tone, std::string *why = nullptr);

// Bytes that mean nothing, the same for the same seed.
std::string RandomBytes(size_t n, uint32_t seed);

// --- Ogg pages ---

// A page's checksum: CRC-32 with the polynomial 0x04C11DB7, not reflected,
// over the page with its checksum field taken as zero.
uint32_t OggCrc(const char *page, size_t n);

// Where each page begins, as far as the pages hold together.
std::vector<size_t> OggPages(const std::string &ogg);

// Every page's checksum made right for its bytes.
void OggFixChecksums(std::string &ogg);

// The stream with its link-th identification header (0: the first)
// claiming another channel count and rate, its checksums fixed.
std::string OggLie(std::string ogg, int link, int channels, uint32_t rate);

// --- ID3v2 tags ---

// An ID3v2.3 tag holding a title, then inside (hidden in the tag by its
// declared size), then padding zero bytes.
std::string Id3v2Tag(const std::string &inside, size_t padding);

#endif
