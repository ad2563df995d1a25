// The visible picture of a level, drawn from the same cells as the field
// map: a sky of gradient, nebula and stars, walls as bevelled plates with a
// glow around them, the goal as a glowing target, and the start point with
// the direction its dots leave in.
#include "Draw.h"
#include "kit/Noise.h"

#include <math.h>
#include <string.h>

// Turns a level's cells into two RGB pictures of the same size, a shaded backdrop and a flat field
// map. For the backdrop, the cells become masks and the masks become distance maps, and each pixel
// is then shaded by its own cell kind and its distance to the nearest edge, wall or goal. Colours
// stay floats that may pass 1 until they are clamped to bytes. The start marks are blended over
// the finished bytes, and the colour key check comes last so that it covers them too.
struct Rgb {
    float r, g, b;
};

// One colour set. Channels run from 0 to 1, and name is what a level's theme line is compared
// with, case included.
struct Theme {
    const char *name;
    Rgb top, bottom;     // the sky, top to bottom
    Rgb nebula;          // clouds added over the sky
    Rgb wall, wallEdge;  // plates and their rim
    Rgb glow;            // light the walls throw on free space
    Rgb goal, goalGlow;
    Rgb marker;          // the start point
};

// The first entry is also the fallback for an unknown name, so its place matters.
static const Theme Themes[] = {
    { "dusk",   { 0.10f, 0.05f, 0.20f }, { 0.30f, 0.10f, 0.18f }, { 0.25f, 0.10f, 0.30f },
      { 0.36f, 0.32f, 0.46f }, { 0.80f, 0.72f, 0.95f }, { 0.30f, 0.20f, 0.45f },
      { 0.20f, 0.95f, 0.60f }, { 0.10f, 0.60f, 0.35f }, { 0.95f, 0.90f, 0.60f } },
    { "ocean",  { 0.02f, 0.06f, 0.16f }, { 0.02f, 0.20f, 0.28f }, { 0.05f, 0.22f, 0.30f },
      { 0.20f, 0.36f, 0.42f }, { 0.60f, 0.90f, 0.95f }, { 0.05f, 0.25f, 0.35f },
      { 0.95f, 0.85f, 0.30f }, { 0.60f, 0.45f, 0.10f }, { 0.80f, 1.00f, 1.00f } },
    { "ember",  { 0.12f, 0.03f, 0.02f }, { 0.02f, 0.01f, 0.02f }, { 0.30f, 0.08f, 0.02f },
      { 0.30f, 0.26f, 0.24f }, { 0.95f, 0.60f, 0.30f }, { 0.40f, 0.12f, 0.02f },
      { 0.30f, 0.80f, 1.00f }, { 0.10f, 0.40f, 0.70f }, { 1.00f, 0.85f, 0.40f } },
    { "forest", { 0.02f, 0.10f, 0.06f }, { 0.05f, 0.16f, 0.05f }, { 0.10f, 0.25f, 0.08f },
      { 0.35f, 0.28f, 0.18f }, { 0.80f, 0.70f, 0.45f }, { 0.15f, 0.25f, 0.05f },
      { 1.00f, 0.95f, 0.40f }, { 0.60f, 0.55f, 0.10f }, { 0.90f, 1.00f, 0.80f } },
    { "void",   { 0.00f, 0.00f, 0.02f }, { 0.04f, 0.02f, 0.12f }, { 0.10f, 0.05f, 0.25f },
      { 0.12f, 0.30f, 0.38f }, { 0.40f, 1.00f, 1.00f }, { 0.00f, 0.30f, 0.40f },
      { 1.00f, 0.40f, 0.90f }, { 0.60f, 0.10f, 0.50f }, { 0.80f, 0.80f, 1.00f } },
    { "ice",    { 0.04f, 0.08f, 0.20f }, { 0.20f, 0.32f, 0.45f }, { 0.20f, 0.30f, 0.40f },
      { 0.62f, 0.72f, 0.82f }, { 0.95f, 1.00f, 1.00f }, { 0.30f, 0.45f, 0.60f },
      { 1.00f, 0.55f, 0.25f }, { 0.70f, 0.30f, 0.10f }, { 1.00f, 1.00f, 0.80f } },
    { "gold",   { 0.10f, 0.06f, 0.02f }, { 0.20f, 0.12f, 0.05f }, { 0.25f, 0.15f, 0.05f },
      { 0.55f, 0.42f, 0.15f }, { 1.00f, 0.90f, 0.50f }, { 0.35f, 0.25f, 0.05f },
      { 0.40f, 0.90f, 1.00f }, { 0.15f, 0.50f, 0.70f }, { 1.00f, 1.00f, 0.90f } },
};

bool KnownTheme(const std::string &name)
{
    for (const Theme &t : Themes)
        if (name == t.name)
            return true;
    return false;
}

// Unlike KnownTheme this cannot report a miss: an unknown or empty name draws with the first
// theme.
static const Theme &FindTheme(const std::string &name)
{
    for (const Theme &t : Themes)
        if (name == t.name)
            return t;
    return Themes[0];
}

// A number in 0 .. <1 for a lattice point and a seed.
static float Unit(uint32_t x, uint32_t y, uint32_t seed)
{
    return NoiseUnit<float>(NoiseHash(x, y, seed), NOISE_HIGH);
}

static float Clouds(float x, float y, uint32_t seed)
{
    return NoiseOctaves(x, y, seed, 4, 1.0f / 96, NOISE_HIGH);   // about 0 .. 0.94
}

// Chamfer distances (3 along an axis, 4 across) from every pixel to the
// nearest pixel where inside[] is set; 0 there.
static std::vector<int> Distance(const std::vector<uint8_t> &inside, int w, int h)
{
    // Large enough to lose against any real distance, yet small enough that adding 3 or 4 cannot
    // overflow an int. When the mask is empty every pixel keeps this value.
    const int far = 1 << 28;
    std::vector<int> d((size_t)w * h);
    for (size_t i = 0; i < d.size(); i++)
        d[i] = inside[i] ? 0 : far;
    auto at = [&](int x, int y) -> int & { return d[(size_t)y * w + x]; };
    // Each pass looks only at neighbours it has already settled: this one at those to the left and
    // above, the second at those to the right and below. Both are needed to carry distances in
    // every direction. Five pixels straight away gives 15, and one diagonal step gives 4, so a
    // caller divides by 3 to get roughly pixels.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int &v = at(x, y);
            if (x > 0 && at(x - 1, y) + 3 < v) v = at(x - 1, y) + 3;
            if (y > 0 && at(x, y - 1) + 3 < v) v = at(x, y - 1) + 3;
            if (x > 0 && y > 0 && at(x - 1, y - 1) + 4 < v) v = at(x - 1, y - 1) + 4;
            if (x < w - 1 && y > 0 && at(x + 1, y - 1) + 4 < v) v = at(x + 1, y - 1) + 4;
        }
    for (int y = h - 1; y >= 0; y--)
        for (int x = w - 1; x >= 0; x--) {
            int &v = at(x, y);
            if (x < w - 1 && at(x + 1, y) + 3 < v) v = at(x + 1, y) + 3;
            if (y < h - 1 && at(x, y + 1) + 3 < v) v = at(x, y + 1) + 3;
            if (x < w - 1 && y < h - 1 && at(x + 1, y + 1) + 4 < v) v = at(x + 1, y + 1) + 4;
            if (x > 0 && y < h - 1 && at(x - 1, y + 1) + 4 < v) v = at(x - 1, y + 1) + 4;
        }
    return d;
}

// pick is a plain function pointer, so a lambda passed here cannot capture anything.
static std::vector<uint8_t> Mask(const std::vector<uint8_t> &cells, bool (*pick)(uint8_t))
{
    std::vector<uint8_t> m(cells.size());
    for (size_t i = 0; i < cells.size(); i++)
        m[i] = pick(cells[i]);
    return m;
}

// t = 0 gives a and t = 1 gives b; t is not clamped.
static Rgb Mix(Rgb a, Rgb b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

// The sum may pass 1, and Byte cuts it off at the end.
static Rgb Add(Rgb a, Rgb b, float k)
{
    return { a.r + b.r * k, a.g + b.g * k, a.b + b.b * k };
}

static Rgb Scale(Rgb a, float k)
{
    return { a.r * k, a.g * k, a.b * k };
}

// Clamps first, as casting a float outside 0 to 255 to a byte is undefined. The added half rounds
// to nearest: 0.5 becomes 128.
static uint8_t Byte(float v)
{
    if (v <= 0)
        return 0;
    if (v >= 1)
        return 255;
    return (uint8_t)(v * 255 + 0.5f);
}

// Blends one pixel, but only over free space, so marks near a wall or goal never cover it. The
// bounds are tested before the cell is read, so callers may pass points outside the picture. A
// pixel plotted twice moves closer to c each time.
static void Plot(std::vector<uint8_t> &rgb, const std::vector<uint8_t> &cells, int w, int h,
                 int x, int y, Rgb c, float alpha)
{
    if (x < 0 || y < 0 || x >= w || y >= h || cells[(size_t)y * w + x] != CELL_FREE)
        return;
    uint8_t *p = &rgb[((size_t)y * w + x) * 3];
    Rgb was = { p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f };
    Rgb now = Mix(was, c, alpha);
    p[0] = Byte(now.r);
    p[1] = Byte(now.g);
    p[2] = Byte(now.b);
}

std::vector<uint8_t> DrawBackdrop(const Level &l, const std::vector<uint8_t> &cells)
{
    const Theme &t = FindTheme(l.theme);
    int w = l.w, h = l.h;
    // An FNV-1a hash of the name, so a level gets the same picture on every run while levels with
    // different names get different skies and plates. The small offsets added to seed below keep
    // the separate noise patterns from following one another.
    uint32_t seed = 2166136261u;
    for (unsigned char c : l.name)
        seed = (seed ^ c) * 16777619u;

    std::vector<uint8_t> walls = Mask(cells, [](uint8_t c) { return c == CELL_WALL; });
    std::vector<uint8_t> goals = Mask(cells, [](uint8_t c) { return c == CELL_GOAL; });
    std::vector<uint8_t> open = Mask(cells, [](uint8_t c) { return c != CELL_WALL; });
    std::vector<uint8_t> notGoal = Mask(cells, [](uint8_t c) { return c != CELL_GOAL; });
    std::vector<int> toWall = Distance(walls, w, h), toGoal = Distance(goals, w, h);
    // These run inward: for a wall pixel, how far it is to the nearest pixel that is not wall, and
    // likewise for the goal. The picture's own edge does not count as an end, so a wall that
    // touches it gets no rim there.
    std::vector<int> wallDepth = Distance(open, w, h), goalDepth = Distance(notGoal, w, h);

    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            size_t i = (size_t)y * w + x;
            Rgb c;
            if (cells[i] == CELL_WALL) {
                float depth = wallDepth[i] / 3.0f;
                // Plates 24 pixels square, each a little lighter or darker,
                // with dark seams and a grain of noise.
                int px = x / 24, py = y / 24;
                // Every pixel of a plate passes the same px and py and so gets the same shade,
                // from 0.85 to just under 1.10.
                float shade = 0.85f + 0.25f * Unit(px, py, seed + 77);
                if (x % 24 == 0 || y % 24 == 0)
                    shade *= 0.65f;
                int cx = x % 24, cy = y % 24;
                if ((cx == 4 || cx == 19) && (cy == 4 || cy == 19))
                    shade *= 1.35f;   // rivets
                shade *= 0.9f + 0.2f * ValueNoise(x * 0.5f, y * 0.5f, seed + 5, NOISE_HIGH);
                c = Scale(t.wall, shade);
                // The outermost wall pixels have depth 1 and take the pure edge colour. From 1.5
                // to 5 the edge fades into the plate: depth 3 is about 43% plate. The fade starts
                // at 0 and ends at 1, so neither limit shows as a step.
                if (depth < 1.5f)
                    c = t.wallEdge;
                else if (depth < 5)
                    c = Mix(t.wallEdge, c, (depth - 1.5f) / 3.5f);
            } else if (cells[i] == CELL_GOAL) {
                float depth = goalDepth[i] / 3.0f;
                // The cosine gives rings about 5.2 pixels apart, with brightness between 0.30 and
                // 1.00.
                float ring = 0.65f + 0.35f * cosf(depth * 1.2f);
                c = Scale(t.goal, ring);
                if (depth < 1.5f)
                    c = Mix(t.goal, { 1, 1, 1 }, 0.6f);
                // Whitens toward the middle. 12 / 48 is 0.25, so the cap joins the slope without a
                // jump.
                c = Add(c, { 1, 1, 1 }, depth > 12 ? 0.25f : depth / 48);
            } else {
                // Runs from 0 in the top row to 1 in the bottom row; the test keeps a picture one
                // row high from dividing by zero.
                float k = (float)y / (h > 1 ? h - 1 : 1);
                c = Mix(t.top, t.bottom, k);
                float cloud = Clouds((float)x, (float)y, seed);
                // Squaring thins the faint parts more than the dense ones: a cloud of 0.5 adds
                // 0.35 of the nebula colour, one of 0.9 adds about 1.13.
                c = Add(c, t.nebula, cloud * cloud * 1.4f);
                uint32_t s = NoiseHash(x, y, seed + 1);
                // Three values of 1024 make a star, so about 0.3% of free pixels.
                if ((s & 1023) < 3) {
                    float b = 0.35f + 0.65f * Unit(x, y, seed + 2);
                    c = Mix(c, { 1, 1, 0.95f }, b);
                }
                // A faint grid, so that the view's movement shows when it scrolls.
                if (x % 32 == 0 || y % 32 == 0)
                    c = Add(c, t.glow, 0.25f);
                float dw = toWall[i] / 3.0f, dg = toGoal[i] / 3.0f;
                // The glow falls off with distance: beside a wall it adds about 0.76 of the
                // colour, 6 pixels away about 0.33. The goal's light reaches further. In a level
                // without walls or goal the distance is so large that the term becomes 0.
                c = Add(c, t.glow, 0.9f * expf(-dw / 6.0f));
                c = Add(c, t.goalGlow, 0.9f * expf(-dg / 10.0f));
            }
            rgb[i * 3] = Byte(c.r);
            rgb[i * 3 + 1] = Byte(c.g);
            rgb[i * 3 + 2] = Byte(c.b);
        }

    // The start point: a ring, and a fan showing where the dots leave.
    const double pi = 3.14159265358979323846;
    int sx = l.start[0], sy = l.start[1];
    // 120 steps around a circle of about 38 pixels leave no gaps; pixels hit more than once come
    // out stronger.
    for (int a = 0; a < 360; a += 3) {
        double r = a * pi / 180;
        Plot(rgb, cells, w, h, sx + (int)lround(6 * cos(r)), sy + (int)lround(6 * sin(r)), t.marker, 0.9f);
    }
    // Degrees to radians. Rows count downward, so a growing angle turns clockwise on the screen.
    double dir = l.start[2] * pi / 180, spread = l.start[3] * pi / 180;
    for (int side = -1; side <= 1; side++) {
        // The outer rays lie half the spread to each side: a spread of 40 puts them at -20 and +20
        // degrees from the middle one.
        double a = dir + side * spread / 2;
        float alpha = side == 0 ? 0.9f : 0.45f;
        // Starting at 8 leaves a gap outside the ring's radius of 6. The middle ray is longer and
        // brighter than the outer two.
        for (int s = 8; s < (side == 0 ? 22 : 16); s++)
            Plot(rgb, cells, w, h, sx + (int)lround(s * cos(a)), sy + (int)lround(s * sin(a)),
                 t.marker, alpha);
    }

    // The colour key must never appear: those pixels would not be drawn.
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] >= 248 && rgb[i + 1] < 4 && rgb[i + 2] >= 248)
            rgb[i + 1] = 4;
    return rgb;
}

// Each cell becomes one flat colour with no shading or blending, so the three kinds stay exactly
// distinguishable. Free space is the very magenta that DrawBackdrop keeps out of its own picture.
std::vector<uint8_t> DrawField(const Level &l, const std::vector<uint8_t> &cells)
{
    std::vector<uint8_t> rgb(cells.size() * 3);
    for (size_t i = 0; i < cells.size(); i++) {
        // Free space is the colour key, the goal black, walls a plain grey.
        uint32_t c = cells[i] == CELL_FREE ? 0xFF00FF : cells[i] == CELL_GOAL ? 0x000000 : 0x808080;
        rgb[i * 3] = (uint8_t)(c >> 16);
        rgb[i * 3 + 1] = (uint8_t)(c >> 8);
        rgb[i * 3 + 2] = (uint8_t)c;
    }
    return rgb;
}
