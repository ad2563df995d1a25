// The desktop icon: the attractor icon of the sheet, three times its size,
// on a dark round badge with a short stream of dots curving into it.
#include "Gen.h"

#include <math.h>

static void Blend(Picture &p, int x, int y, int r, int g, int b, double a)
{
    if (x < 0 || y < 0 || x >= p.W || y >= p.H || a <= 0)
        return;
    if (a > 1)
        a = 1;
    const uint8_t *o = p.At(x, y);
    p.Set(x, y, (int)(o[0] + (r - o[0]) * a), (int)(o[1] + (g - o[1]) * a), (int)(o[2] + (b - o[2]) * a));
}

bool MakeAppIcon(const std::string &path)
{
    const int S = 64;
    Picture pic(S, S, 0, 0, 0);
    // Badge: a dark violet disc, lighter towards its top left.
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            double dx = x - 31.5, dy = y - 31.5, d = sqrt(dx * dx + dy * dy);
            double shade = 1.0 - (dx + dy) / 180.0;
            if (d < 31.5)
                pic.Set(x, y, (int)(40 * shade), (int)(22 * shade), (int)(70 * shade));
            else
                pic.Set(x, y, 0, 0, 0);
        }
    // A stream of dots swinging round the badge's rim towards the attractor.
    for (int i = 0; i < 18; i++) {
        double t = i / 18.0, a = -1.3 + t * 3.9, r = 28.5 - t * 4;
        int x = (int)(31.5 + r * cos(a)), y = (int)(31.5 + r * sin(a));
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 2; k++)
                Blend(pic, x + k, y + j, 255, 190, 120, 0.35 + t * 0.65);
    }
    // The attractor icon (icon 1 of the sheet), three times its size.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const uint8_t *c = IconSheet->At(16 + x, y);
            if (c[0] == 255 && c[1] == 0 && c[2] == 255)
                continue;
            for (int j = 0; j < 3; j++)
                for (int i = 0; i < 3; i++)
                    pic.Set(8 + x * 3 + i, 8 + y * 3 + j, c[0], c[1], c[2]);
        }
    return WritePng(path, pic) || Fail("cannot write " + path);
}
