// pp-png: turns a picture (a pp-sim --shot BMP, say) into a PNG file, for
// the documentation.
//
//   pp-png IN.bmp OUT.png
#include <SDL_image.h>
#include <stdio.h>

#include "kit/Files.h"
#include "kit/Picture.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pp-png IN.bmp OUT.png\n");
        return 2;
    }
    Picture pic;
    if (!LoadPicture(ReadFile(argv[1]), &pic)) {
        fprintf(stderr, "pp-png: cannot read %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    if (!WritePng(argv[2], pic)) {
        fprintf(stderr, "pp-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
