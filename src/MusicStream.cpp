// The mixer's own music decoders convert in place and overrun their buffers
// on ordinary tracks, so tracks are decoded here: MP3 by libmpg123, which
// delivers mono, and from twice or four times the mixer's rate the mixer's
// rate too; Ogg Vorbis at whatever rate and channel count its headers say.
// Whatever comes is downmixed and resampled here to the mixer's rate. The mixer calls the hook for every
// buffer it plays; the hook fills the buffer with the track and applies the
// music volume.
#include "MusicStream.h"
#include "Config.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <mpg123.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

// Tracks whose headers claim more are refused before a sample is decoded.
static const long MinRate = 8000, MaxRate = 192000;
static const int MaxChannels = 8;

enum {
    CHUNK = 4096,       // int16 values one read of a decoder delivers at most
    HEAD = 1024,        // samples decoded at load, to know the track has sound
    IO_BUF = 16384,     // bytes of the file read at once
    PHASE_BITS = 6,     // the resampler's filter rows between two input samples
    PHASES = 1 << PHASE_BITS,
    HALF_TAPS = 8,      // half its width, in samples of the lower of the two rates
    COEF_BITS = 14,     // its coefficients' fraction bits
    MAX_TAPS = 2 * HALF_TAPS * (MaxRate / MinRate) + 2,   // the widest filter, and a spare
};

// A windowed-sinc resampler from one rate to the output rate, low-passed
// below the lower rate's Nyquist frequency. In holds the input from the
// oldest sample the filter still needs; Pos is where in it the next output
// sample lies, in 32.32 fixed point.
struct TResampler {
    long Rate;
    uint64_t Step, Pos;
    int Half;           // the filter's half width, in input samples
    int16_t *Coef;      // PHASES rows of 2 * Half taps
    int16_t *In;
    int InLen, InCap;
    int End;            // where the input ends once it has been flushed; -1 before
};

enum { MP3, OGG };

struct TMusicStream {
    int Kind;
    int Fd;
    uint8_t Io[IO_BUF];         // the file from IoAt on, IoPos bytes of it taken
    int IoPos, IoLen;
    off_t IoAt;
    int OutRate, OutChannels;   // the mixer's
    int Done;                   // the decoder has nothing more to give
    int Ended;                  // the hook has played the last sample
    int16_t Head[HEAD];
    int HeadLen, HeadPos;
    mpg123_handle *Mp3;
    OggVorbis_File Ogg;
    int OggOpen;
    int16_t Raw[CHUNK];         // one read of the decoder, interleaved
    int RawFrames;
    long RawRate;               // its format
    int RawChannels;
    TResampler Rs;
};

static TMusicStream *Playing;   // the stream the hook is playing, or NULL

/*
** The resampler
*/

static void ResamplerFree(TResampler *r)
{
    free(r->Coef);
    free(r->In);
    memset(r, 0, sizeof(*r));
}

static int ResamplerInit(TResampler *r, long rate, int outRate)
{
    ResamplerFree(r);
    double ratio = (double)rate / outRate;
    int half = rate == outRate ? 1 : (int)ceil(HALF_TAPS * (ratio > 1 ? ratio : 1));
    int taps = 2 * half;
    r->Rate = rate;
    r->Step = (uint64_t)(ratio * 4294967296.0 + 0.5);
    r->Half = half;
    r->InCap = taps + CHUNK;
    r->Coef = (int16_t *)malloc(sizeof(int16_t) * PHASES * taps);
    r->In = (int16_t *)calloc(r->InCap, sizeof(int16_t));
    if (!r->Coef || !r->In) {
        ResamplerFree(r);
        return 0;
    }
    // Half - 1 samples of silence before the first, which lies at Pos.
    r->InLen = half - 1;
    r->Pos = (uint64_t)(half - 1) << 32;
    r->End = -1;
    double cut = 0.46 / (ratio > 1 ? ratio : 1);   // cycles per input sample
    for (int p = 0; p < PHASES; p++) {
        int16_t *row = r->Coef + p * taps;
        if (rate == outRate) {
            row[0] = 1 << COEF_BITS;   // the same rate: the samples as they are
            row[1] = 0;
            continue;
        }
        double h[MAX_TAPS], sum = 0;
        for (int k = 0; k < taps; k++) {
            double t = k - (half - 1) - (double)p / PHASES, x = t / half;
            double w = fabs(x) < 1 ? 0.42 + 0.5 * cos(M_PI * x) + 0.08 * cos(2 * M_PI * x) : 0;
            h[k] = (t == 0 ? 2 * cut : sin(2 * M_PI * cut * t) / (M_PI * t)) * w;
            sum += h[k];
        }
        // Each row passes a constant level through unchanged.
        for (int k = 0; k < taps; k++)
            row[k] = (int16_t)lrint(h[k] / sum * (1 << COEF_BITS));
    }
    return 1;
}

// Room for n more input samples at the end of In, after dropping what the
// filter no longer needs.
static int16_t *ResamplerSpace(TResampler *r, int n)
{
    int first = (int)(r->Pos >> 32) - r->Half + 1;
    if (first > 0) {
        memmove(r->In, r->In + first, sizeof(int16_t) * (r->InLen - first));
        r->InLen -= first;
        r->Pos -= (uint64_t)first << 32;
    }
    return r->InLen + n <= r->InCap ? r->In + r->InLen : NULL;
}

// The input has ended: silence after it lets the last samples out.
static void ResamplerFlush(TResampler *r)
{
    int16_t *to = ResamplerSpace(r, r->Half);
    r->End = r->InLen;
    memset(to, 0, sizeof(int16_t) * r->Half);
    r->InLen += r->Half;
}

// As many of n output samples as the input gives.
static int ResamplerRun(TResampler *r, int16_t *out, int n)
{
    int got = 0, taps = 2 * r->Half;
    while (got < n) {
        int i = (int)(r->Pos >> 32);
        if (r->End >= 0 ? i >= r->End : i + r->Half >= r->InLen)
            break;
        const int16_t *c = r->Coef + ((r->Pos >> (32 - PHASE_BITS)) & (PHASES - 1)) * taps;
        const int16_t *x = r->In + i - r->Half + 1;
        int64_t acc = 0;
        for (int k = 0; k < taps; k++)
            acc += x[k] * c[k];
        int64_t v = (acc + (1 << (COEF_BITS - 1))) >> COEF_BITS;
        out[got++] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        r->Pos += r->Step;
    }
    return got;
}

/*
** Reading the file
*/

// Through a buffer: libmpg123 reads one byte at a time while it searches for
// a frame header.
static ssize_t TrackRead(TMusicStream *m, void *to, size_t n)
{
    size_t done = 0;
    while (done < n) {
        if (m->IoPos == m->IoLen) {
            ssize_t r;
            do
                r = read(m->Fd, m->Io, IO_BUF);
            while (r < 0 && errno == EINTR);
            if (r < 0)
                return done > 0 ? (ssize_t)done : -1;
            if (r == 0)
                break;
            m->IoAt += m->IoLen;
            m->IoPos = 0;
            m->IoLen = (int)r;
        }
        size_t k = n - done < (size_t)(m->IoLen - m->IoPos) ? n - done : (size_t)(m->IoLen - m->IoPos);
        memcpy((uint8_t *)to + done, m->Io + m->IoPos, k);
        m->IoPos += (int)k;
        done += k;
    }
    return (ssize_t)done;
}

static off_t TrackSeek(TMusicStream *m, off_t offset, int whence)
{
    off_t to;
    if (whence == SEEK_END) {
        to = lseek(m->Fd, offset, SEEK_END);
    } else {
        to = whence == SEEK_SET ? offset : m->IoAt + m->IoPos + offset;
        if (to >= m->IoAt && to <= m->IoAt + m->IoLen) {
            m->IoPos = (int)(to - m->IoAt);   // within the buffer
            return to;
        }
        if (to < 0)
            errno = EINVAL;
        else
            to = lseek(m->Fd, to, SEEK_SET);
    }
    if (to < 0)
        return -1;
    m->IoAt = to;
    m->IoPos = m->IoLen = 0;
    return to;
}

static mpg123_ssize_t Mp3Read(void *m, void *to, size_t n)
{
    return TrackRead((TMusicStream *)m, to, n);
}

static off_t Mp3Seek(void *m, off_t offset, int whence)
{
    return TrackSeek((TMusicStream *)m, offset, whence);
}

/*
** The decoders
*/

static int FormatOk(long rate, int channels)
{
    if (rate < MinRate || rate > MaxRate) {
        Mix_SetError("sample rate %ld Hz is out of range (%ld to %ld Hz)", rate, MinRate, MaxRate);
        return 0;
    }
    if (channels < 1 || channels > MaxChannels) {
        Mix_SetError("%d channels are out of range (1 to %d)", channels, MaxChannels);
        return 0;
    }
    return 1;
}

static int OpenMp3(TMusicStream *m)
{
    static int ready;
    if (!ready)
        ready = mpg123_init() == MPG123_OK;   // needed by older libraries only
    int err;
    m->Mp3 = mpg123_new(NULL, &err);
    if (!m->Mp3) {
        Mix_SetError("%s", mpg123_plain_strerror(err));
        return 0;
    }
    // Damage is reported through the player, not on standard error. The
    // library downmixes to mono, and at twice or four times the output rate
    // it decimates within its own synthesis filter; any other rate comes as
    // it is and is resampled here, as the library's own resampler for other
    // ratios leaves images of the tone audible.
    // ID3v2 tags are skipped unread: the library would otherwise allocate
    // whatever size a tag declares (up to 256 MiB) before reading it.
    mpg123_param(m->Mp3, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
    mpg123_format_none(m->Mp3);
    const long *rates;
    size_t count;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; i++)
        if (rates[i] != 2 * m->OutRate && rates[i] != 4 * m->OutRate)
            mpg123_format(m->Mp3, rates[i], MPG123_MONO, MPG123_ENC_SIGNED_16);
    mpg123_format(m->Mp3, m->OutRate, MPG123_MONO, MPG123_ENC_SIGNED_16);
    long rate;
    int channels, encoding;
    struct mpg123_frameinfo2 info;
    mpg123_replace_reader_handle(m->Mp3, Mp3Read, Mp3Seek, NULL);
    if (mpg123_open_handle(m->Mp3, m) != MPG123_OK ||
        mpg123_getformat(m->Mp3, &rate, &channels, &encoding) != MPG123_OK ||
        mpg123_info2(m->Mp3, &info) != MPG123_OK) {
        // The library meets the end of the file, or its search limit, before
        // a run of frames that hold together.
        int e = mpg123_errcode(m->Mp3);
        if (e == MPG123_ERR_READER || e == MPG123_RESYNC_FAIL)
            Mix_SetError("no MP3 frames found");
        else
            Mix_SetError("not an MP3 track: %s", mpg123_strerror(m->Mp3));
        return 0;
    }
    if (!FormatOk(info.rate, info.mode == MPG123_M_MONO ? 1 : 2))
        return 0;
    m->RawRate = rate;
    m->RawChannels = 1;
    return 1;
}

// The next samples into Raw; 0 at the end, and at damage the library gives
// up on.
static int ReadMp3(TMusicStream *m)
{
    for (int idle = 0; idle < 16; idle++) {
        size_t bytes = 0;
        int r = mpg123_read(m->Mp3, (unsigned char *)m->Raw, sizeof(m->Raw), &bytes);
        if (r == MPG123_NEW_FORMAT) {
            // The stream changed its rate halfway; the output stays mono.
            long rate;
            int channels, encoding;
            if (mpg123_getformat(m->Mp3, &rate, &channels, &encoding) != MPG123_OK || channels != 1 ||
                encoding != MPG123_ENC_SIGNED_16)
                return 0;
            m->RawRate = rate;
            continue;
        }
        m->RawFrames = (int)(bytes / sizeof(int16_t));
        if (m->RawFrames > 0)
            return 1;
        if (r != MPG123_OK)
            return 0;
    }
    return 0;
}

// Ogg Vorbis is read straight through, as a stream that cannot seek: the
// library then reads the headers of the first link only, not the whole file.
static size_t OggRead(void *to, size_t size, size_t count, void *m)
{
    ssize_t n = TrackRead((TMusicStream *)m, to, size * count);
    return n < 0 ? 0 : (size_t)n / size;
}

static int OpenOgg(TMusicStream *m)
{
    ov_callbacks io = { OggRead, NULL, NULL, NULL };
    int r = ov_open_callbacks(m, &m->Ogg, NULL, 0, io);
    if (r != 0) {
        Mix_SetError("%s", r == OV_ENOTVORBIS ? "not an Ogg Vorbis stream"
                           : r == OV_EREAD ? "read error"
                           : r == OV_EVERSION ? "Vorbis version not supported" : "damaged Ogg Vorbis headers");
        return 0;
    }
    m->OggOpen = 1;
    vorbis_info *vi = ov_info(&m->Ogg, -1);
    if (!vi || !FormatOk(vi->rate, vi->channels))
        return 0;
    m->RawRate = vi->rate;
    m->RawChannels = vi->channels;
    return 1;
}

// The next read of decoded samples into Raw; 0 at the end, at damage the
// library cannot step over, and at a link whose format is out of range.
static int ReadOgg(TMusicStream *m)
{
    int link;
    long bytes;
    do
        bytes = ov_read(&m->Ogg, (char *)m->Raw, sizeof(m->Raw), SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &link);
    while (bytes == OV_HOLE);   // a gap in the pages: the stream goes on after it
    vorbis_info *vi = ov_info(&m->Ogg, -1);
    if (bytes <= 0 || !vi)
        return 0;
    // A chained stream's next link brings its own headers.
    if (vi->rate != m->RawRate || vi->channels != m->RawChannels) {
        if (!FormatOk(vi->rate, vi->channels))
            return 0;
        m->RawRate = vi->rate;
        m->RawChannels = vi->channels;
    }
    m->RawFrames = (int)(bytes / (sizeof(int16_t) * vi->channels));
    return 1;
}

// Raw, downmixed, into the resampler, which has let out all it could: it
// then keeps fewer than 2 * Half samples, and a read of Raw always fits.
static void TakeRaw(TMusicStream *m)
{
    int16_t *to = ResamplerSpace(&m->Rs, m->RawFrames);
    const int16_t *from = m->Raw;
    if (!to) {
        m->Done = 1;
        return;
    }
    for (int f = 0; f < m->RawFrames; f++) {
        int sum = 0;
        for (int c = 0; c < m->RawChannels; c++)
            sum += *from++;
        to[f] = (int16_t)(sum / m->RawChannels);
    }
    m->Rs.InLen += m->RawFrames;
    m->RawFrames = 0;
}

// Either decoder's samples, downmixed and resampled to the output rate.
static int Decode(TMusicStream *m, int16_t *out, int n)
{
    int got = 0;
    while (got < n && !m->Done) {
        got += ResamplerRun(&m->Rs, out + got, n - got);
        if (got == n)
            break;
        if (m->Rs.End >= 0) {
            // Drained. Either the track ends, or it goes on at another rate
            // (the next link of a chained Ogg, an MP3 that changes), and
            // the first samples of that wait in Raw.
            if (!m->RawFrames || !ResamplerInit(&m->Rs, m->RawRate, m->OutRate))
                m->Done = 1;
            else
                TakeRaw(m);
        } else if (!m->RawFrames && !(m->Kind == MP3 ? ReadMp3(m) : ReadOgg(m))) {
            m->RawFrames = 0;
            ResamplerFlush(&m->Rs);
        } else if (m->RawRate != m->Rs.Rate) {
            ResamplerFlush(&m->Rs);
        } else {
            TakeRaw(m);
        }
    }
    return got;
}

/*
** The stream
*/

int MusicRead(TMusicStream *m, int16_t *out, int n)
{
    int got = 0;
    while (got < n && m->HeadPos < m->HeadLen)
        out[got++] = m->Head[m->HeadPos++];
    if (got < n && !m->Done)
        got += Decode(m, out + got, n - got);
    if (got < n)
        m->Done = 1;
    return got;
}

TMusicStream *MusicLoad(const char *path)
{
    // Opened without waiting, and kept only while it is a plain file: a FIFO
    // or a device put in a track's place after the search must not hang the
    // game here or in the decoder.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Mix_SetError("%s", strerror(errno));
        return NULL;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Mix_SetError("not a regular file");
        return NULL;
    }
    TMusicStream *m = new TMusicStream();
    m->Fd = fd;
    // The hook writes the mixer's own format, whatever the device gave it;
    // with no mixer open, the one the game asks for.
    int rate = SOUND_RATE, channels = SOUND_CHANNELS;
    Uint16 format = AUDIO_S16SYS;
    if (Mix_QuerySpec(&rate, &format, &channels) && (format != AUDIO_S16SYS || !FormatOk(rate, channels))) {
        if (format != AUDIO_S16SYS)
            Mix_SetError("the mixer does not run on signed 16-bit samples");
        MusicFree(m);
        return NULL;
    }
    m->OutRate = rate;
    m->OutChannels = channels;
    const char *ext = strrchr(path, '.');
    m->Kind = ext && strcasecmp(ext, ".ogg") == 0 ? OGG : MP3;
    if (!(m->Kind == MP3 ? OpenMp3(m) : OpenOgg(m))) {
        MusicFree(m);
        return NULL;
    }
    if (!ResamplerInit(&m->Rs, m->RawRate, m->OutRate)) {
        Mix_SetError("out of memory");
        MusicFree(m);
        return NULL;
    }
    m->HeadLen = MusicRead(m, m->Head, HEAD);
    if (m->HeadLen == 0) {
        Mix_SetError("no sound in the track");
        MusicFree(m);
        return NULL;
    }
    return m;
}

// Runs on the audio thread, with the audio locked.
static void MusicHook(void *data, Uint8 *stream, int len)
{
    TMusicStream *m = (TMusicStream *)data;
    int16_t *out = (int16_t *)stream;
    int channels = m->OutChannels, frames = len / (int)(sizeof(int16_t) * channels);
    int got = m->Ended ? 0 : MusicRead(m, out, frames);
    if (got < frames)
        m->Ended = 1;
    // Spread mono over the device's channels, from the back so that nothing
    // is overwritten before it is read.
    int volume = Mix_VolumeMusic(-1);
    for (int f = got - 1; f >= 0; f--) {
        int16_t s = (int16_t)(out[f] * volume / MIX_MAX_VOLUME);
        for (int c = 0; c < channels; c++)
            out[f * channels + c] = s;
    }
    memset(out + got * channels, 0, len - sizeof(int16_t) * got * channels);
}

void MusicPlay(TMusicStream *m)
{
    SDL_LockAudio();
    m->Ended = 0;
    SDL_UnlockAudio();
    Playing = m;
    Mix_HookMusic(MusicHook, m);
}

int MusicPlaying()
{
    if (!Playing)
        return 0;
    SDL_LockAudio();
    int ended = Playing->Ended;
    SDL_UnlockAudio();
    return !ended;
}

void MusicHalt()
{
    if (!Playing)
        return;
    Mix_HookMusic(NULL, NULL);   // returns once the hook has finished its buffer
    Playing = NULL;
}

void MusicFree(TMusicStream *m)
{
    if (!m)
        return;
    if (m == Playing)
        MusicHalt();
    if (m->Mp3)
        mpg123_delete(m->Mp3);
    if (m->OggOpen)
        ov_clear(&m->Ogg);
    ResamplerFree(&m->Rs);
    close(m->Fd);
    delete m;
}
