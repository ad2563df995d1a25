// A software model of the console's 2D blitter, its system register block
// and "/dev/mem", so that the register backend runs unchanged on a machine
// without them.
//
// The model keeps the blitter's register block and logs every access to it
// in program order. A write of 1 to the status register starts the
// programmed operation, but the model carries it out only when the CPU
// next reads the status register (WaitForBlitFinish, or the busy-wait at the
// start of the next operation): that read reports the blitter busy one last
// time, and the one after it idle. Pixels the CPU draws before it waits are
// therefore overwritten by the operation, as they may be on the console,
// instead of coming out right by luck.
//
// Operations work on upper memory by bus address (0x2000000..0x3FFFFFF);
// one that writes the frame buffer at 0x3101000 shows the frame through
// PlatformPresent. Anything the system does not program (other control or
// operation values, addresses outside the window, a register written while
// the blitter is busy) counts as a fault, is reported on standard error and
// is not carried out.
#ifndef BLITTERMODEL_H
#define BLITTERMODEL_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

// "/dev/mem": the system registers, the blitter registers and upper memory
// can be mapped, nothing else.
int ModelOpen(const char *path, int flags);
void *ModelMmap(void *addr, size_t len, int prot, int flags, int fd, off_t offset);
int ModelClose(int fd);

// The blitter's register block, by byte offset.
uint32_t ModelRead(uint32_t off);
void ModelWrite(uint32_t off, uint32_t value);

struct ModelAccess {
    uint8_t Write;     // 1: the CPU wrote Value; 0: it read Value
    uint8_t Offset;
    uint32_t Value;
};

#define MODEL_LOG_MAX 4096

extern ModelAccess ModelLog[MODEL_LOG_MAX];
extern int ModelLogCount;      // entries in ModelLog
extern int ModelLogOn;         // accesses are logged while set
extern int ModelFaults;        // accesses the device would not take
extern int ModelOps;           // operations carried out
extern int ModelShown;         // frames shown

// For tests: refuse to open "/dev/mem", or to map the range at this
// physical address (0: map everything).
extern int ModelRefuseOpen;
extern uint32_t ModelRefusePhys;

// Called with every frame the blitter writes into the frame buffer, before
// the display shows it. Null: only shown.
extern void (*ModelOnShow)(const uint16_t *frame);

// Idle, registers zero, log and counters cleared; a started operation that
// was not carried out is forgotten.
void ModelReset();
// Clears the log and starts logging.
void ModelLogStart();
// 1 while a started operation has not been carried out yet.
int ModelPending();

#endif
