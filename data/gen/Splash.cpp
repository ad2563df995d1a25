// The title picture: a night sky with a nebula, a stream of glowing dots
// that leaves an emitter, swings around an attractor and falls into the
// goal ring, and the game's name in big letters along the bottom, below
// the rows the pack menu writes on. All of it procedural and seeded.
#include "Gen.h"
#include "kit/Noise.h"

#include <math.h>

#define W 320
#define H 240

// Light is added up in floating point and clipped once at the end.
static std::vector<double> Light;

static void Add(int x, int y, double r, double g, double b)
{
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    double *p = &Light[(y * W + x) * 3];
    p[0] += r;
    p[1] += g;
    p[2] += b;
}

// Paints over what is there, a = 1 being opaque.
static void Mix(int x, int y, double r, double g, double b, double a)
{
    if (x < 0 || y < 0 || x >= W || y >= H)
        return;
    double *p = &Light[(y * W + x) * 3];
    p[0] += (r - p[0]) * a;
    p[1] += (g - p[1]) * a;
    p[2] += (b - p[2]) * a;
}

// A round soft glow: colour times strength at the centre, falling off
// with a gaussian of the given spread.
static void Glow(double cx, double cy, double spread, double r, double g, double b, double strength)
{
    int reach = (int)ceil(spread * 3);
    for (int y = (int)cy - reach; y <= (int)cy + reach; y++)
        for (int x = (int)cx - reach; x <= (int)cx + reach; x++) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double k = strength * exp(-(dx * dx + dy * dy) / (2 * spread * spread));
            Add(x, y, r * k, g * k, b * k);
        }
}

// Five octaves of value noise, stretched to 0 .. 1.
static double Clouds(double x, double y, uint32_t seed)
{
    return NoiseOctaves(x, y, seed, 5, 1.0 / 64, NOISE_LOW) / 0.96875;
}

static double Smooth(double a, double b, double x)
{
    double t = fmin(fmax((x - a) / (b - a), 0.0), 1.0);
    return t * t * (3 - 2 * t);
}

static void Sky()
{
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double v = (double)y / (H - 1);
            double r = 6 + 16 * v, g = 8 + 2 * v, b = 28 + 10 * v;
            // two veils of nebula, violet and teal, thinned out where the
            // other one is thick so they keep their own colours
            double violet = Smooth(0.48, 0.85, Clouds(x, y * 1.3, 11));
            double teal = Smooth(0.52, 0.9, Clouds(x + 500, y, 23)) * (1 - 0.6 * violet);
            double dust = Clouds(x * 3, y * 3, 37);
            r += violet * (70 + 40 * dust) + teal * 8;
            g += violet * 16 + teal * (58 + 30 * dust);
            b += violet * (92 + 40 * dust) + teal * 80;
            Add(x, y, r, g, b);
        }
}

static void Stars()
{
    Rng rng(0x5747);
    for (int i = 0; i < 340; i++) {
        int x = (int)(rng.Unit() * W), y = (int)(rng.Unit() * H);
        double u = rng.Unit();
        double bright = 40 + 190 * u * u * u;
        double tint = rng.Signed();
        double r = bright * (1 + 0.15 * tint), g = bright, b = bright * (1 - 0.15 * tint) + 10;
        Add(x, y, r, g, b);
        if (bright > 150) {
            // the brightest ones twinkle with a small cross
            for (int d = 1; d <= 3; d++) {
                double k = 0.5 / d;
                Add(x + d, y, r * k, g * k, b * k);
                Add(x - d, y, r * k, g * k, b * k);
                Add(x, y + d, r * k, g * k, b * k);
                Add(x, y - d, r * k, g * k, b * k);
            }
            Glow(x + 0.5, y + 0.5, 2.5, r, g, b, 0.25);
        }
    }
}

// Draws an icon of the sheet, scaled up, centred on (cx, cy).
static void Icon(int index, int cx, int cy, int scale)
{
    for (int y = 0; y < 16 * scale; y++)
        for (int x = 0; x < 16 * scale; x++) {
            const uint8_t *p = IconSheet->At(16 * index + x / scale, y / scale);
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                continue;
            Mix(cx - 8 * scale + x, cy - 8 * scale + y, p[0], p[1], p[2], 1.0);
        }
}

static void GoalRing(double cx, double cy, double radius)
{
    Glow(cx, cy, radius * 0.9, 40, 255, 120, 0.35);
    for (int y = (int)(cy - radius - 8); y <= (int)(cy + radius + 8); y++)
        for (int x = (int)(cx - radius - 8); x <= (int)(cx + radius + 8); x++) {
            double d = hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
            double halo = exp(-d * d / 8.0);
            Add(x, y, 50 * halo, 200 * halo, 110 * halo);
            if (fabs(d) < 1.6) {
                double lit = 0.5 + 0.5 * ((cx - x) + (cy - y)) / (radius * 1.42);
                Mix(x, y, 120 + 120 * lit, 255, 150 + 80 * lit, 0.9);
            } else if (fabs(d) < 2.6) {
                Mix(x, y, 10, 60, 30, 0.8);
            }
        }
}

// A point of the stream's path: a Catmull-Rom spline through the way points.
struct Point {
    double X, Y;
};

static const Point Way[] = {
    { 6, 26 }, { 22, 36 }, { 80, 58 }, { 140, 78 }, { 196, 98 }, { 238, 124 }, { 250, 156 },
    { 232, 184 }, { 194, 196 }, { 150, 188 }, { 114, 170 }, { 91, 151 }, { 84, 144 },
};
static const int WayCount = sizeof(Way) / sizeof(Way[0]);

static Point Spline(double u)
{
    int i = (int)u;
    if (i > WayCount - 4)
        i = WayCount - 4;
    double t = u - i;
    const Point &a = Way[i], &b = Way[i + 1], &c = Way[i + 2], &d = Way[i + 3];
    double t2 = t * t, t3 = t2 * t;
    Point p;
    p.X = 0.5 * (2 * b.X + (c.X - a.X) * t + (2 * a.X - 5 * b.X + 4 * c.X - d.X) * t2 + (3 * b.X - a.X - 3 * c.X + d.X) * t3);
    p.Y = 0.5 * (2 * b.Y + (c.Y - a.Y) * t + (2 * a.Y - 5 * b.Y + 4 * c.Y - d.Y) * t2 + (3 * b.Y - a.Y - 3 * c.Y + d.Y) * t3);
    return p;
}

// Light spread over the four pixels around a point between pixel centres.
static void Splat(double x, double y, double r, double g, double b)
{
    x -= 0.5;
    y -= 0.5;
    int ix = (int)floor(x), iy = (int)floor(y);
    double fx = x - ix, fy = y - iy;
    Add(ix, iy, r * (1 - fx) * (1 - fy), g * (1 - fx) * (1 - fy), b * (1 - fx) * (1 - fy));
    Add(ix + 1, iy, r * fx * (1 - fy), g * fx * (1 - fy), b * fx * (1 - fy));
    Add(ix, iy + 1, r * (1 - fx) * fy, g * (1 - fx) * fy, b * (1 - fx) * fy);
    Add(ix + 1, iy + 1, r * fx * fy, g * fx * fy, b * fx * fy);
}

// The dots: scattered about the path, in a band that widens after the
// emitter and narrows again into the goal; each is a warm glow with a
// short fading trail, as the game draws a flying dot.
static void Stream()
{
    std::vector<Point> path;
    double last = WayCount - 3;
    for (int i = 0; i <= 4000; i++)
        path.push_back(Spline(last * i / 4000.0));
    std::vector<double> along(path.size(), 0.0);
    for (size_t i = 1; i < path.size(); i++)
        along[i] = along[i - 1] + hypot(path[i].X - path[i - 1].X, path[i].Y - path[i - 1].Y);
    double length = along.back();

    Rng rng(0xd075);
    int count = 230;
    for (int i = 0; i < count; i++) {
        double s = (i + rng.Unit()) * length / count;
        size_t k = 1;
        while (k < path.size() - 1 && along[k] < s)
            k++;
        double dx = path[k].X - path[k - 1].X, dy = path[k].Y - path[k - 1].Y;
        double n = hypot(dx, dy);
        dx /= n;
        dy /= n;
        double t = s / length;
        double band = 0.8 + 7.0 * sin(t * 3.14159) * sin(t * 3.14159);
        double side = (rng.Signed() + rng.Signed() + rng.Signed()) / 1.5;
        double x = path[k].X - dy * band * side, y = path[k].Y + dx * band * side;
        // dots inside the goal ring are being taken in and fade away
        double bright = (0.6 + 0.4 * rng.Unit()) * (1 - Smooth(0.93, 1.0, t)) * Smooth(0.0, 0.02, t);
        Glow(x, y, 2.2, 255, 140, 70, 0.5 * bright);
        double trail = 4 + 3 * rng.Unit();
        for (double j = 0.25; j <= trail; j += 0.25) {
            double fade = 0.25 * bright * (1 - j / trail);
            Splat(x - dx * j, y - dy * j, 250 * fade, 160 * fade, 110 * fade);
        }
        Splat(x, y, 255 * bright, 235 * bright, 200 * bright);
    }
}

// Faint dashed circles around the attractor, the reach of its pull.
static void Field(double cx, double cy)
{
    const double radius[3] = { 25, 35, 46 }, strength[3] = { 34, 22, 12 };
    for (int y = (int)cy - 50; y <= (int)cy + 50; y++)
        for (int x = (int)cx - 50; x <= (int)cx + 50; x++) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = hypot(dx, dy);
            double dash = Smooth(-0.2, 0.4, cos(atan2(dy, dx) * 16));
            for (int k = 0; k < 3; k++) {
                double e = d - radius[k];
                double v = strength[k] * dash * exp(-e * e / 0.8);
                Add(x, y, 0.4 * v, 0.8 * v, v);
            }
        }
}

// The name in the game's own glyphs, scaled sx by sy, with a warm glow,
// a dark outline and a drop shadow; the fill runs from pale gold at the
// top to orange at the bottom.
static void Title(const char *text, int top, int sx, int sy)
{
    int n = 0;
    while (text[n])
        n++;
    int left = (W - n * 8 * sx) / 2;
    int mw = n * 8 * sx + 8, mh = 7 * sy + 8;
    std::vector<uint8_t> mask(mw * mh, 0);
    for (int i = 0; i < n; i++) {
        const Glyph &g = Glyphs[text[i] - 0x20];
        for (int y = 0; y < 7 * sy; y++)
            for (int x = 0; x < 7 * sx; x++)
                if (g.Bits[y / sy][x / sx])
                    mask[(y + 4) * mw + i * 8 * sx + x + 4] = 1;
    }
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < mw && y < mh && mask[y * mw + x]; };
    int ox = left - 4, oy = top - 4;

    for (int y = 0; y < mh; y++)
        for (int x = 0; x < mw; x++)
            if (in(x, y))
                Glow(ox + x + 0.5, oy + y + 0.5, 3.0, 255, 120, 40, 0.05);
    for (int y = 0; y < mh; y++)
        for (int x = 0; x < mw; x++)
            if (in(x - 2, y - 3))
                Mix(ox + x, oy + y, 4, 2, 12, 0.8);
    for (int y = 0; y < mh; y++)
        for (int x = 0; x < mw; x++) {
            bool edge = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    edge = edge || in(x + dx, y + dy);
            if (edge && !in(x, y))
                Mix(ox + x, oy + y, 20, 8, 24, 1.0);
        }
    for (int y = 0; y < mh; y++)
        for (int x = 0; x < mw; x++)
            if (in(x, y)) {
                double v = (double)(y - 4) / (7 * sy - 1);
                double r = 255, g = 250 - 150 * v, b = 200 - 180 * v;
                // a lighter line along the top of every stroke
                if (!in(x, y - 1))
                    g = fmin(255, g + 30), b = fmin(255, b + 50);
                Mix(ox + x, oy + y, r, g, b, 1.0);
            }
}

bool MakeSplash(const std::string &path)
{
    Light.assign(W * H * 3, 0.0);
    Sky();
    Stars();
    Glow(200, 140, 16, 60, 140, 255, 0.5);
    Field(200, 140);
    Stream();
    GoalRing(90, 150, 15);
    Glow(10, 30, 5, 255, 230, 200, 0.9);
    Glow(10, 30, 2, 255, 255, 255, 1.0);
    Icon(1, 200, 140, 2);
    // Clear of the menu's last row (QUIT, y 204 to 211) by the outline and glow.
    Title("PARTICLEPILGRIM", 222, 2, 2);

    Picture pic(W, H, 0, 0, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const double *p = &Light[(y * W + x) * 3];
            int c[3];
            for (int k = 0; k < 3; k++)
                c[k] = (int)fmin(255.0, fmax(0.0, floor(p[k] + 0.5)));
            // never the colour key, or the picture would get holes when drawn
            if (c[0] >= 248 && c[1] < 4 && c[2] >= 248)
                c[1] = 4;
            pic.Set(x, y, c[0], c[1], c[2]);
        }
    Light.clear();
    return WritePng(path, pic) || Fail("cannot write " + path);
}
