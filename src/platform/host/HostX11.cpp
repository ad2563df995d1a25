// The desktop window's X11 side, on a connection of our own to the X server
// SDL shows its window on.
//
// Without a GPU, SDL 2 (under sdl12-compat) presents a frame through
// software OpenGL, or with its software renderer in several passes over the
// whole window. Here the frame is scaled once, straight into a shared-memory
// image of the window's size, and put on the window. Without a window
// manager nobody carries out a request for fullscreen, so the window is
// moved over the screen here, and back.
#include "Platform.h"
#include "Config.h"
#include "host/Host.h"

#ifdef PP_X11

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

static Display *Dpy;
static Window Win;
static GC Gc;
static Visual *Vis;
static int WinDepth;

// The image: the window's size, the picture in its middle at the largest
// whole-number scale that fits.
static XImage *Image;
static XShmSegmentInfo Shm;
static int ImageW, ImageH;
static int WinW, WinH;          // the window's size, as last configured
static int WholeImage;          // put the borders too on the next frame
static int Pending;             // a put the server may still be reading

// The windowed place, kept while the window covers the screen.
static int SavedX, SavedY, Covering;

static int AnyError;
static int CatchError(Display *, XErrorEvent *)
{
    AnyError = 1;
    return 0;
}

int X11Open()
{
    if (!Dpy)
        Dpy = XOpenDisplay(NULL);
    return Dpy != NULL;
}

void X11Close()
{
    if (!Dpy)
        return;
    if (Image) {
        XShmDetach(Dpy, &Shm);
        XDestroyImage(Image);   // the segment itself went when it was attached
        shmdt(Shm.shmaddr);
        Image = NULL;
    }
    if (Gc)
        XFreeGC(Dpy, Gc);
    Gc = 0;
    XCloseDisplay(Dpy);
    Dpy = NULL;
    Win = 0;
}

// A server that renders OpenGL on a GPU says so with DRI2 or DRI3; then
// SDL's own OpenGL path presents for less than any copy of ours.
int X11HasGpu()
{
    int op, ev, err;
    return XQueryExtension(Dpy, "DRI3", &op, &ev, &err) || XQueryExtension(Dpy, "DRI2", &op, &ev, &err);
}

static int HasWindowManager()
{
    Atom check = XInternAtom(Dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return 0;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    int found = XGetWindowProperty(Dpy, DefaultRootWindow(Dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                   &after, &data) == Success && n == 1;
    if (data)
        XFree(data);
    return found;
}

// The SHM image for the window's present size; 0 when the server cannot
// share memory with us (a remote display) or the segment cannot be had.
static int MakeImage()
{
    if (Image && ImageW == WinW && ImageH == WinH)
        return 1;
    if (Image) {
        XSync(Dpy, False);
        XShmDetach(Dpy, &Shm);
        XDestroyImage(Image);
        shmdt(Shm.shmaddr);
        Image = NULL;
    }
    Image = XShmCreateImage(Dpy, Vis, WinDepth, ZPixmap, NULL, &Shm, WinW, WinH);
    if (!Image)
        return 0;
    Shm.shmid = shmget(IPC_PRIVATE, (size_t)Image->bytes_per_line * Image->height, IPC_CREAT | 0600);
    Shm.shmaddr = Shm.shmid < 0 ? (char *)-1 : (char *)shmat(Shm.shmid, NULL, 0);
    if (Shm.shmaddr == (char *)-1) {
        if (Shm.shmid >= 0)
            shmctl(Shm.shmid, IPC_RMID, NULL);
        XDestroyImage(Image);
        Image = NULL;
        return 0;
    }
    Image->data = Shm.shmaddr;
    Shm.readOnly = True;
    // A server that cannot reach the segment answers with an error, which
    // must not end the game.
    XErrorHandler old = XSetErrorHandler(CatchError);
    AnyError = 0;
    XShmAttach(Dpy, &Shm);
    XSync(Dpy, False);
    XSetErrorHandler(old);
    // The segment goes once both sides let go of it, the game's end too.
    shmctl(Shm.shmid, IPC_RMID, NULL);
    if (AnyError) {
        XDestroyImage(Image);
        shmdt(Shm.shmaddr);
        Image = NULL;
        return 0;
    }
    memset(Image->data, 0, (size_t)Image->bytes_per_line * Image->height);
    ImageW = WinW;
    ImageH = WinH;
    WholeImage = 1;
    return 1;
}

// SDL's window, after every change of video mode.
void X11Find()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Win = 0;
    if (!Dpy || SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11)
        return;
    XWindowAttributes wa;
    if (!XGetWindowAttributes(Dpy, info.info.x11.window, &wa))
        return;
    Win = info.info.x11.window;
    Vis = wa.visual;
    WinDepth = wa.depth;
    WinW = wa.width;
    WinH = wa.height;
    if (!Gc)
        Gc = XCreateGC(Dpy, Win, 0, NULL);
    XSelectInput(Dpy, Win, StructureNotifyMask | ExposureMask);
    // SDL has just cleared the window.
    WholeImage = 1;
}

int X11StartPresent()
{
    if (!Win || !XShmQueryExtension(Dpy))
        return 0;
    // Pixels of 32 bits, red, green and blue a byte each, as every desktop
    // of today has them. SDL may give its window a DirectColor visual, whose
    // colour maps it keeps the identity.
    XVisualInfo want, *vi;
    int n = 0;
    want.visualid = XVisualIDFromVisual(Vis);
    vi = XGetVisualInfo(Dpy, VisualIDMask, &want, &n);
    int fits = vi && n > 0 && (vi->c_class == TrueColor || vi->c_class == DirectColor) &&
               vi->red_mask == 0xFF0000 && vi->green_mask == 0xFF00 && vi->blue_mask == 0xFF && WinDepth >= 24;
    if (vi)
        XFree(vi);
    return fits && MakeImage() && Image->bits_per_pixel == 32;
}

// The window's new size, and what needs drawing again.
static void TakeEvents()
{
    while (XPending(Dpy)) {
        XEvent e;
        XNextEvent(Dpy, &e);
        if (e.type == ConfigureNotify && e.xconfigure.window == Win) {
            WinW = e.xconfigure.width;
            WinH = e.xconfigure.height;
        } else if (e.type == Expose) {
            WholeImage = 1;
        }
    }
}

// RGB565 to the window's 8-bit channels, the low bits filled from the high
// ones so that white stays white.
static inline uint32_t Rgb32(uint32_t p)
{
    uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Pixels a..b-1 of a frame row, each scale times side by side.
static void ScaleSpan(uint32_t *out, const uint16_t *src, int a, int b, int scale)
{
    switch (scale) {
    case 1:
        for (int x = a; x < b; x++)
            out[x] = Rgb32(src[x]);
        break;
    case 2:
        for (int x = a; x < b; x++)
            out[2 * x] = out[2 * x + 1] = Rgb32(src[x]);
        break;
    case 3:
        for (int x = a; x < b; x++)
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = Rgb32(src[x]);
        break;
    default:
        for (int x = a; x < b; x++) {
            uint32_t v = Rgb32(src[x]);
            for (int k = 0; k < scale; k++)
                out[x * scale + k] = v;
        }
    }
}

// The frame the image holds; only what differs from it is drawn again.
static uint16_t Shown[SCREEN_W * SCREEN_H];

// The pixels a..b-1 where two rows differ; 0 when they are the same. Four
// pixels are compared at a time.
static int ChangedSpan(const uint16_t *now, const uint16_t *was, int *a, int *b)
{
    typedef uint64_t __attribute__((may_alias, aligned(2))) Quad;
    const Quad *n = (const Quad *)now, *w = (const Quad *)was;
    const int quads = SCREEN_W / 4;
    int i = 0, j = quads;
    while (i < quads && n[i] == w[i])
        i++;
    if (i == quads)
        return 0;
    while (n[j - 1] == w[j - 1])
        j--;
    *a = 4 * i;
    *b = 4 * j;
    return 1;
}

int X11Present(const uint16_t *frame)
{
    // The server has read the last frame before this one is written.
    if (Pending)
        XSync(Dpy, False);
    Pending = 0;
    TakeEvents();
    if (!MakeImage())
        return 0;
    int scale = HostScaleFor(ImageW, ImageH);
    int x0 = (ImageW - SCREEN_W * scale) / 2, y0 = (ImageH - SCREEN_H * scale) / 2;
    // A window smaller than the screen shows its top left corner.
    if (x0 < 0 || y0 < 0)
        x0 = y0 = 0;
    int cols = (ImageW - x0) / scale, rows = (ImageH - y0) / scale;
    cols = cols < SCREEN_W ? cols : SCREEN_W;
    rows = rows < SCREEN_H ? rows : SCREEN_H;
    int pitch = Image->bytes_per_line;
    // The rectangle of the frame that changed.
    int left = SCREEN_W, right = 0, top = -1, bottom = 0;
    for (int y = 0; y < rows; y++) {
        const uint16_t *src = frame + y * SCREEN_W;
        int a = 0, b = SCREEN_W;
        if (!WholeImage && !ChangedSpan(src, Shown + y * SCREEN_W, &a, &b))
            continue;
        b = b < cols ? b : cols;
        if (a >= b)
            continue;
        memcpy(Shown + y * SCREEN_W + a, src + a, (size_t)(b - a) * 2);
        char *row = Image->data + (size_t)(y0 + y * scale) * pitch + (size_t)x0 * 4;
        ScaleSpan((uint32_t *)row, src, a, b, scale);
        for (int k = 1; k < scale; k++)
            memcpy(row + (size_t)k * pitch + (size_t)a * scale * 4, row + (size_t)a * scale * 4,
                   (size_t)(b - a) * scale * 4);
        left = a < left ? a : left;
        right = b > right ? b : right;
        top = top < 0 ? y : top;
        bottom = y + 1;
    }
    if (WholeImage)
        XShmPutImage(Dpy, Win, Gc, Image, 0, 0, 0, 0, ImageW, ImageH, False);
    else if (top >= 0)
        XShmPutImage(Dpy, Win, Gc, Image, x0 + left * scale, y0 + top * scale, x0 + left * scale,
                     y0 + top * scale, (right - left) * scale, (bottom - top) * scale, False);
    else
        return 1;
    WholeImage = 0;
    XFlush(Dpy);
    Pending = 1;
    return 1;
}

// Without a window manager the window itself is moved over the screen, on
// top and with the keyboard, and back to where it was.
void X11Cover(int cover, int w, int h)
{
    if (!Win || cover == Covering || HasWindowManager())
        return;
    XErrorHandler old = XSetErrorHandler(CatchError);
    Window child;
    if (cover) {
        XTranslateCoordinates(Dpy, Win, DefaultRootWindow(Dpy), 0, 0, &SavedX, &SavedY, &child);
        XMoveResizeWindow(Dpy, Win, 0, 0, (unsigned)w, (unsigned)h);
        XRaiseWindow(Dpy, Win);
        XSetInputFocus(Dpy, Win, RevertToPointerRoot, CurrentTime);
    } else {
        XMoveWindow(Dpy, Win, SavedX, SavedY);
    }
    XSync(Dpy, False);
    XSetErrorHandler(old);
    Covering = cover;
}

#else

int X11Open() { return 0; }
void X11Close() {}
int X11HasGpu() { return 0; }
void X11Find() {}
int X11StartPresent() { return 0; }
int X11Present(const uint16_t *frame) { return 0; }
void X11Cover(int cover, int w, int h) {}

#endif
