// A member stream under a program of reads and seeks, checked step by step
// against the member's own bytes. The input gives the member and the
// program:
//
//   byte 0      flags: bit 0 deflate, bits 1-2 deflate level, bit 3 damage
//               the packed data, bit 4 ... nothing more (reserved)
//   bytes 1-2   member length n, little-endian (cut to what follows)
//   n bytes     the member
//   3 bytes     with damage: where (16 bits, within the packed data) and
//               how many bytes (1..8) to invert
//   then steps of 3 bytes: an operation and a 16-bit argument
//
// An intact member must read exactly as written, seeks landing where the
// stream's rules put them. A damaged one may read short or fail, but a
// member read straight through to its end without an error must have
// delivered its true bytes: damage is reported at the latest with the last
// byte.
#include "FuzzGame.h"

#include <SDL.h>
#include <stdio.h>
#include <string.h>
#include <unzip.h>

#include "ZipRWops.h"

static const char *const Names[2] = { "member.bin", "other.bin" };
static std::string Other;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzStart(false);
    for (int i = 0; i < 3000; i++)
        Other += (char)(i * 7 + i / 256);
    return 0;
}

// Inverts count bytes of a member's packed data, from at (taken modulo the
// packed size).
static int Damage(const std::string &path, const char *member, unsigned at, unsigned count)
{
    std::string z = ReadFile(path);
    size_t start, packed;
    if (!ZipMemberData(z, member, &start, &packed))
        return 0;
    for (unsigned i = 0; packed && i < count; i++)
        z[start + (at + i) % packed] = (char)~z[start + (at + i) % packed];
    return WriteFile(path, z);
}

struct Model {
    const std::string *ref;
    size_t pos;
    bool known;         // pos is where the stream stands
    bool straight;      // read from byte 0 on without a skip since opening
    std::string seen;   // what the reads delivered since opening, when straight
};

static void Opened(Model &m, const std::string *ref)
{
    m.ref = ref;
    m.pos = 0;
    m.known = true;
    m.straight = true;
    m.seen.clear();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    static const int levels[4] = { 1, 6, 9, 0 };
    int flags = data[0];
    size_t n = data[1] | data[2] << 8, at = 3;
    if (n > size - at)
        n = size - at;
    std::string member((const char *)data + at, n);
    at += n;
    bool damaged = flags & 8;
    unsigned where = 0, count = 1;
    if (damaged) {
        if (size - at < 3)
            return 0;
        where = data[at] | data[at + 1] << 8;
        count = 1 + data[at + 2] % 8;
        at += 3;
    }

    std::vector<ZipMember> m = {
        { Names[0], member, (flags & 1) != 0, levels[(flags >> 1) & 3] },
        { Names[1], Other, true, 6 },
    };
    std::string path = std::string("packs/") + FuzzPackName(0);
    if (!WriteZip(path, m))
        FuzzFail("writing the pack");
    if (damaged && !Damage(path, Names[0], where, count))
        FuzzFail("damaging the pack");

    unzFile zip = unzOpen(path.c_str());
    if (!zip)
        FuzzFail("opening the pack just written");
    SDL_RWops *rw = RWopsFromZip(zip, Names[0]);
    if (!rw)
        FuzzFail("opening the member just written");
    Model md;
    Opened(md, &m[0].data);
    bool faulty = damaged;   // the member now open is the damaged one
    static char buf[8200];

    for (; size - at >= 3; at += 3) {
        int op = data[at] & 7, hi = data[at] >> 3;
        unsigned arg = data[at + 1] | data[at + 2] << 8;
        size_t len = md.ref->size();
        switch (op) {
        case 0:
        case 1: {
            // Objects of 1 to 4 bytes; the stream answers in bytes.
            int osize = op == 0 ? 1 : 1 + hi % 4;
            int ocount = (int)(arg % (sizeof(buf) / osize + 1));
            int got = SDL_RWread(rw, buf, osize, ocount);
            int want = osize * ocount;
            if (got > want)
                FuzzFail("a read delivered more than asked");
            if (!faulty) {
                size_t expect = md.pos + want <= len ? (size_t)want : len - md.pos;
                if (got != (int)expect)
                    FuzzFail("an intact member read the wrong count");
                if (memcmp(buf, md.ref->data() + md.pos, got) != 0)
                    FuzzFail("an intact member read the wrong bytes");
                md.pos += got;
                break;
            }
            if (got < 0) {
                md.known = md.straight = false;
                break;
            }
            if (md.known && md.pos + got > len)
                FuzzFail("a damaged member read past its length");
            if (md.straight)
                md.seen.append(buf, got);
            md.pos += got;
            // Closed at its end by this read: the CRC matched.
            if (got > 0 && md.straight && unzeof(zip) < 0 && md.seen != *md.ref)
                FuzzFail("a damaged member delivered wrong bytes without an error");
            break;
        }
        case 2: {
            int r = SDL_RWseek(rw, (int)arg, SEEK_SET);
            if (!faulty) {
                if (r != 0)
                    FuzzFail("an absolute seek failed on an intact member");
                md.pos = arg < len ? arg : len;
            } else {
                md.known = r == 0 && arg == 0;
                md.pos = 0;
                md.straight = r == 0 && arg == 0;
                md.seen.clear();
            }
            break;
        }
        case 3: {
            int off = hi & 1 ? -(int)arg - 1 : (int)arg;
            int r = SDL_RWseek(rw, off, SEEK_CUR);
            if (off < 0) {
                if (r != -1)
                    FuzzFail("a backward seek did not fail");
            } else if (!faulty) {
                if (r != 0)
                    FuzzFail("a forward seek failed on an intact member");
                md.pos = md.pos + off < len ? md.pos + off : len;
            } else if (off > 0 || r != 0) {
                md.known = md.straight = false;
            }
            break;
        }
        case 4:
            if (SDL_RWseek(rw, (int)arg - 32768, SEEK_END) != -1)
                FuzzFail("a seek from the end did not fail");
            break;
        case 5:
            if (SDL_RWtell(rw) != 0 && !faulty)
                FuzzFail("a position query did not answer 0");
            break;
        default: {
            // A new stream over one of the members starts at its first byte.
            SDL_RWclose(rw);
            int which = hi & 1;
            rw = RWopsFromZip(zip, Names[which]);
            if (!rw)
                FuzzFail("reopening a member");
            Opened(md, &m[which].data);
            faulty = damaged && which == 0;
            break;
        }
        }
    }
    SDL_RWclose(rw);
    unzClose(zip);
    return 0;
}
