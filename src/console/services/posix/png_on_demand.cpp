// libpng loaded when a picture is first written or read, not when velk starts: a run
// without snapshots or a portrait never uses it, and loading it (with zlib) at every start
// costs the start its mapping and relocations. Each libpng function the program uses is
// defined here and passes its call on to the library. When the library cannot be loaded,
// the call fails as libpng's own calls fail, with the reason in the image's message.
#include <png.h>

#include <cstring>

#include "console/services/library_on_demand.h"

namespace {

void* Library() {
  static void* const handle = velk::OpenLibrary("libpng16.so.16", "libpng16.so");
  return handle;
}

template <typename Function>
Function Find(const char* name) {
  return velk::FindInLibrary<Function>(Library(), name);
}

// What a call gives when libpng is not there: failure, with the reason where libpng puts it.
int Missing(png_imagep image) {
  if (image != nullptr) {
    image->warning_or_error = PNG_IMAGE_ERROR;
    std::strncpy(image->message, "the libpng library cannot be loaded", sizeof image->message - 1);
    image->message[sizeof image->message - 1] = '\0';
  }
  return 0;
}

}  // namespace

#define VELK_PNG(name, image, ...)                               \
  static const auto function = Find<decltype(&name)>(#name);    \
  if (function == nullptr) return Missing(image);               \
  return function(__VA_ARGS__)

extern "C" {

int png_image_begin_read_from_file(png_imagep image, const char* file_name) {
  VELK_PNG(png_image_begin_read_from_file, image, image, file_name);
}

int png_image_finish_read(png_imagep image, png_const_colorp background, void* buffer,
                          png_int_32 row_stride, void* colormap) {
  VELK_PNG(png_image_finish_read, image, image, background, buffer, row_stride, colormap);
}

int png_image_write_to_memory(png_imagep image, void* memory,
                              png_alloc_size_t* PNG_RESTRICT memory_bytes, int convert_to_8_bit,
                              const void* buffer, png_int_32 row_stride, const void* colormap) {
  VELK_PNG(png_image_write_to_memory, image, image, memory, memory_bytes, convert_to_8_bit, buffer,
           row_stride, colormap);
}

void png_image_free(png_imagep image) {
  static const auto function = Find<decltype(&png_image_free)>("png_image_free");
  if (function != nullptr) function(image);
}

}  // extern "C"
