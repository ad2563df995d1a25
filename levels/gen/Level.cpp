/*
 * Reads a level's text file into a Level and paints that level into a grid of one byte per cell.
 * Reading goes line by line, with a keyword choosing the branch; a bad line stops it at once with
 * a message naming the file and line. What depends on the whole file is checked after the last
 * line. Painting then goes through the shapes in file order, so a later shape covers an earlier
 * one. It trusts the sizes, so the level should have been read successfully first.
 */
#include "Level.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>

// Wants exactly n integers and nothing after them. "320 240 x" fails on the leftover word, and
// "3.5" read as one integer fails because ".5" remains. On failure v may be partly filled.
static bool ReadInts(std::istringstream &in, int *v, int n)
{
    for (int i = 0; i < n; i++)
        if (!(in >> v[i]))
            return false;
    std::string rest;
    return !(in >> rest);
}

// Glyphs exist for 0x20..0x5F only: upper case, digits and punctuation.
static bool Showable(const std::string &s)
{
    // unsigned char matters: as a signed char a byte from 0x80 up would be negative.
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x5F)
            return false;
    return true;
}

// The level is reset once the file is open, so nothing carries over from an earlier read. On a
// later failure it holds whatever was read up to the bad line, and err says why.
bool ReadLevel(const std::string &path, Level &level, std::string &err)
{
    std::ifstream f(path);
    if (!f) {
        err = path + ": cannot read";
        return false;
    }
    level = Level();
    level.file = path;
    std::string line;
    int no = 0;
    // Always returns false, so a branch can report and leave in one statement. With no at 0 the
    // message carries no line number.
    auto fail = [&](const std::string &what) {
        err = path + (no ? ":" + std::to_string(no) : "") + ": " + what;
        return false;
    };
    while (std::getline(f, line)) {
        no++;
        // A '#' starts a comment anywhere in the line, so a name cannot contain one.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        if (key == "name") {
            std::string rest;
            std::getline(in, rest);
            // The '\r' is trimmed too, so a file with Windows line ends gives the same name.
            size_t a = rest.find_first_not_of(" \t"), b = rest.find_last_not_of(" \t\r");
            level.name = a == std::string::npos ? "" : rest.substr(a, b - a + 1);
            if (level.name.empty() || level.name.size() > 63)
                return fail("a name of 1 to 63 characters is needed");
            if (!Showable(level.name) || level.name.find('"') != std::string::npos ||
                level.name.find('\\') != std::string::npos)
                return fail("names use upper case letters, digits, spaces and punctuation other than quotes");
        } else if (key == "size") {
            int v[2];
            // ReadInts comes first in the condition, so v is compared only once it has been
            // filled.
            if (!ReadInts(in, v, 2) || v[0] < 320 || v[1] < 240 || v[0] > 2048 || v[1] > 2048)
                return fail("size W H, at least 320 240 and at most 2048 2048");
            // Surfaces round their width up to a multiple of 4 and the extra
            // columns read as goal.
            if (v[0] % 4 != 0)
                return fail("the width must be a multiple of 4");
            level.w = v[0];
            level.h = v[1];
        } else if (key == "theme") {
            if (!(in >> level.theme))
                return fail("theme NAME");
        } else if (key == "start") {
            if (!ReadInts(in, level.start, 5))
                return fail("start X Y ANGLE SPREAD SPEED");
            level.hasStart = true;
        } else if (key == "rate") {
            if (!ReadInts(in, &level.rate, 1) || level.rate < 1 || level.rate > 100)
                return fail("rate PERCENT, 1 to 100");
        } else if (key == "wrap") {
            if (!ReadInts(in, &level.wrap, 1) || (level.wrap != 0 && level.wrap != 1))
                return fail("wrap 0 or wrap 1");
        } else if (key == "border") {
            if (!ReadInts(in, &level.border, 1) || level.border < 0)
                return fail("border THICKNESS");
        } else if (key == "force") {
            ForceSpot s;
            int v[3];
            if (!ReadInts(in, v, 3) || v[2] < -75 || v[2] > 75)
                return fail("force X Y POWER, power -75 to 75");
            s.x = v[0];
            s.y = v[1];
            s.power = v[2];
            // The order of the force lines is their numbering: a solution's index counts them from
            // 0.
            level.forces.push_back(s);
        } else if (key == "solution") {
            Solution s;
            int v[4];
            if (!ReadInts(in, v, 4))
                return fail("solution INDEX X Y POWER");
            s.index = v[0];
            s.x = v[1];
            s.y = v[2];
            s.power = v[3];
            level.solutions.push_back(s);
        } else if (key == "teaches" || key == "needs") {
            std::vector<std::string> &ideas = key == "teaches" ? level.teaches : level.needs;
            std::string idea;
            while (in >> idea) {
                // The spaces around both sides make the search match whole words, so a part of a
                // listed idea is refused.
                if (std::string(" " IDEAS " ").find(" " + idea + " ") == std::string::npos)
                    return fail("unknown idea " + idea + "; the ideas are " IDEAS);
                ideas.push_back(idea);
            }
            if (ideas.empty())
                return fail(key + " IDEA..., with ideas from " IDEAS);
        } else if (key == "wall" || key == "goal" || key == "free") {
            Shape s;
            // A circle reads only three numbers, and Paint adds v[3] to the box of circles and
            // rings alike, so the unread numbers must be 0.
            memset(&s, 0, sizeof(s));
            s.cell = key == "wall" ? CELL_WALL : key == "goal" ? CELL_GOAL : CELL_FREE;
            std::string type;
            in >> type;
            // How many numbers the shape takes; each accepted type sets it, and any other type has
            // returned before it is used.
            int n;
            if (type == "rect") {
                s.type = SHAPE_RECT;
                n = 4;
            } else if (type == "circle") {
                s.type = SHAPE_CIRCLE;
                n = 3;
            } else if (type == "line") {
                s.type = SHAPE_LINE;
                n = 5;
            } else if (type == "ring") {
                s.type = SHAPE_RING;
                n = 4;
            } else {
                return fail(key + " rect|circle|line|ring ...");
            }
            if (!ReadInts(in, s.v, n))
                return fail(key + " " + type + ": wrong numbers");
            level.shapes.push_back(s);
        } else {
            return fail("unknown keyword " + key);
        }
    }
    // What follows concerns the whole file, so the messages drop the line number.
    no = 0;
    if (level.name.empty())
        return fail("no name");
    if (!level.hasStart)
        return fail("no start");
    // A rate line is accepted only from 1 to 100, so 0 means that none was given.
    if (level.rate == 0)
        return fail("no rate");
    if (level.forces.empty())
        return fail("no force");
    if (level.teaches.empty() && level.needs.empty())
        return fail("no idea: say what the level teaches or needs (teaches IDEA, needs IDEA; the ideas are " IDEAS ")");
    // Checked here and not at the solution line, because the force it names may come later in the
    // file. With two forces the valid indexes are 0 and 1.
    for (const Solution &s : level.solutions)
        if (s.index < 0 || s.index >= (int)level.forces.size())
            return fail("a solution names force " + std::to_string(s.index) + ", which does not exist");
    return true;
}

// Sets every cell the shape covers to the shape's kind, whatever was there before. A bounding box
// limits the scan, then an exact test decides each cell.
static void Paint(std::vector<uint8_t> &cells, const Level &l, const Shape &s)
{
    const int *v = s.v;
    // A line has no case in the switch below and keeps the whole field as its box.
    int x1 = 0, y1 = 0, x2 = l.w, y2 = l.h;   // the shape's bounding box, half open
    switch (s.type) {
    case SHAPE_RECT:
        // The corners may come in either order. The larger coordinate is left out: from 10 to 20
        // paints 10 to 19.
        x1 = v[0] < v[2] ? v[0] : v[2];
        x2 = v[0] < v[2] ? v[2] : v[0];
        y1 = v[1] < v[3] ? v[1] : v[3];
        y2 = v[1] < v[3] ? v[3] : v[1];
        break;
    case SHAPE_CIRCLE:
    case SHAPE_RING:
        // For a ring, adding the full width gives more room than the band needs, which costs only
        // time. The + 1 keeps the outermost column in the half-open box.
        x1 = v[0] - v[2] - v[3];
        x2 = v[0] + v[2] + v[3] + 1;
        y1 = v[1] - v[2] - v[3];
        y2 = v[1] + v[2] + v[3] + 1;
        break;
    }
    // Shapes may reach past the field or lie wholly outside it. Clipping keeps the index below in
    // range, and a box that ends up empty paints nothing.
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > l.w) x2 = l.w;
    if (y2 > l.h) y2 = l.h;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) {
            bool in = false;
            long dx = x - v[0], dy = y - v[1];
            switch (s.type) {
            case SHAPE_RECT:
                in = true;
                break;
            case SHAPE_CIRCLE:
                in = dx * dx + dy * dy <= (long)v[2] * v[2];
                break;
            case SHAPE_RING: {
                // A band of the given width centred on the radius.
                long d2 = dx * dx + dy * dy;
                // Radius 20 and width 6 give a band from 17 to 23. Comparing squares avoids a
                // root.
                long ri = v[2] - v[3] / 2, ro = ri + v[3];
                in = d2 >= ri * ri && d2 <= ro * ro;
                break;
            }
            case SHAPE_LINE: {
                // A capsule: within width/2 of the segment.
                double ax = v[0], ay = v[1], bx = v[2], by = v[3];
                double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
                // How far along the segment the closest point lies, 0 at the first end and 1 at
                // the second. Equal ends would divide by zero, so t is 0 and the shape becomes a
                // disc.
                double t = len2 > 0 ? ((x - ax) * ex + (y - ay) * ey) / len2 : 0;
                // Without these limits the band would run on past both ends; with them the ends
                // are round.
                if (t < 0) t = 0;
                if (t > 1) t = 1;
                double px = ax + t * ex - x, py = ay + t * ey - y;
                double r = v[4] / 2.0;
                in = px * px + py * py <= r * r;
                break;
            }
            }
            if (in)
                cells[(size_t)y * l.w + x] = (uint8_t)s.cell;
        }
}

// Starts with free space, then paints the border, then the level's shapes. Because the border
// comes first, a free shape can cut an opening into it.
std::vector<uint8_t> Rasterise(const Level &l)
{
    std::vector<uint8_t> cells((size_t)l.w * l.h, CELL_FREE);
    if (l.border > 0) {
        // Four rectangles that overlap at the corners. In a field 320 wide, a thickness of 8 makes
        // the right one cover columns 312 to 319.
        int t = l.border;
        Shape frame[4] = {
            { CELL_WALL, SHAPE_RECT, { 0, 0, l.w, t, 0 } },
            { CELL_WALL, SHAPE_RECT, { 0, l.h - t, l.w, l.h, 0 } },
            { CELL_WALL, SHAPE_RECT, { 0, 0, t, l.h, 0 } },
            { CELL_WALL, SHAPE_RECT, { l.w - t, 0, l.w, l.h, 0 } },
        };
        for (const Shape &s : frame)
            Paint(cells, l, s);
    }
    for (const Shape &s : l.shapes)
        Paint(cells, l, s);
    return cells;
}
