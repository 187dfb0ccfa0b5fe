// Converts PNG pictures to JPEG (quality 90), for the cross-promotion art: the server offers
// interstitials and banners as .jpg. Built and run by make_promo_art.py.
//   png_to_jpg IN.png OUT.jpg [IN.png OUT.jpg ...]
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: png_to_jpg IN.png OUT.jpg [IN.png OUT.jpg ...]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(argv[i], &w, &h, &n, 3);
    if (!px) {
      std::fprintf(stderr, "png_to_jpg: cannot read %s: %s\n", argv[i], stbi_failure_reason());
      return 1;
    }
    const int ok = stbi_write_jpg(argv[i + 1], w, h, 3, px, 90);
    stbi_image_free(px);
    if (!ok) {
      std::fprintf(stderr, "png_to_jpg: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
