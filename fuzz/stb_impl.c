/* stb_image and stb_image_write compiled into the fuzz target itself, so that the sanitizers and
   the coverage guidance see inside the decoders (the program links the system libstb instead). */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
