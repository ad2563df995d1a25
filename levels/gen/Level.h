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
    // The level's idea: what it is the first to teach, and what winning it
    // takes (IDEAS below); the tests hold the level to both.
    std::vector<std::string> teaches, needs;
};

// The ideas a level can teach or need:
//   watch   the stream wins by itself: nothing to do but watch
//   pull    the force as the script sets it wins, switched off it does not
//   move    moving forces wins, turning their power where they stand does not
//   power   turning power wins, moving forces at their power does not
//   push    a negative power wins, pulls alone do not
//   2       two forces together win, no single force does
//   wrap    the goal lies beyond an edge that wraps
//   scroll  the start and the goal do not fit on one screen
//   beam    a full push at the map's edge behind the start squeezes the fan
//           into a beam that wins (outside this lesson the beam wins nowhere)
#define IDEAS "watch pull move power push 2 wrap scroll beam"

// Reads one source; on failure, err holds "file:line: what".
bool ReadLevel(const std::string &path, Level &level, std::string &err);

// The cells of the level, row by row: CELL_FREE, CELL_WALL or CELL_GOAL.
std::vector<uint8_t> Rasterise(const Level &level);

#endif
