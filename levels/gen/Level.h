// A level source: the readable description a level author writes, from
// which the generator draws the field map and the backdrop and writes the
// level script. The format is line based; see docs/authors.md.
#ifndef LEVEL_H
#define LEVEL_H

#include <stdint.h>
#include <string>
#include <vector>

// What a shape makes of the pixels it covers; later shapes paint over
// earlier ones.
enum { CELL_FREE, CELL_WALL, CELL_GOAL };

enum { SHAPE_RECT, SHAPE_CIRCLE, SHAPE_LINE, SHAPE_RING };

struct Shape {
    int cell;      // CELL_...
    int type;      // SHAPE_...
    int v[5];      // rect: x1 y1 x2 y2; circle: cx cy r; line: x1 y1 x2 y2 width; ring: cx cy r width
};

struct ForceSpot {
    int x, y, power;
};

struct Solution {
    int index, x, y, power;
};

struct Level {
    std::string file;          // where it was read from, for messages
    std::string name;
    int w = 320, h = 240;
    std::string theme = "dusk";
    int start[5] = { 0, 0, 0, 0, 4 };   // x y angle spread speed
    bool hasStart = false;
    int rate = 0;
    int wrap = 0;
    int border = 0;
    std::vector<ForceSpot> forces;
    std::vector<Solution> solutions;
    std::vector<Shape> shapes;
};

// Reads one source; on failure, err holds "file:line: what".
bool ReadLevel(const std::string &path, Level &level, std::string &err);

// The cells of the level, row by row: CELL_FREE, CELL_WALL or CELL_GOAL.
std::vector<uint8_t> Rasterise(const Level &level);

#endif
