// The one place stb_image is compiled, limited to the two formats the game ships and downloads. Its JPEG
// entropy decoder lets its bit count go negative on corrupt data and then shifts by 32 or more: garbage bits
// for a picture that is garbage already, no memory touched. Sanitized builds leave that one check out of this
// file (engine/CMakeLists.txt), so the rest of the decoder stays checked; images.cpp guards what stb mishandles.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>
