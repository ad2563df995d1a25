// The console's machine layer: what it reaches of the console itself, by
// path, and the way back to the console's menu. The tests point every path
// at a stand-in and take the place of the exec, so that nothing of theirs
// ever reaches the machine's own memory device, modules or programs.
#ifndef CONSOLE_H
#define CONSOLE_H

struct ConsolePaths {
    const char *Mem;          // the physical memory device: upper memory is mapped from it
    const char *MmuHack;      // the device of the MMU module, there once it is loaded
    const char *LoadMmuHack;  // the shell command that loads the module from the game's folder
    const char *MenuDir;      // the console menu's folder, and its program
    const char *Menu;
    const char *Card;         // the memory card
};
extern ConsolePaths Console;

// Replaces the process with program, its only argument its own path;
// returns only when it cannot.
extern void (*ConsoleExec)(const char *program);

// The game's own folder on the card: the player's packs in its packs/, the
// progress file beside them.
#define CONSOLE_GAME_FOLDER "particlepilgrim"

#endif
