#include "platform/pixels/png.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <vector>

namespace platform::pixels {

namespace {

// The colours a picture uses, in the order of their indices, and each
// index's place among them.
struct UsedColours {
  std::vector<png_color> palette;
  std::array<std::uint8_t, 16> place{};
};

UsedColours used_colours(const Surface& surface) {
  std::array<bool, 16> used{};
  for (const auto index : surface.pixels) used[index & 0x0F] = true;
  UsedColours colours;
  for (std::size_t index = 0; index < used.size(); ++index) {
    if (!used[index]) continue;
    colours.place[index] = static_cast<std::uint8_t>(colours.palette.size());
    const Rgb8& rgb = surface.colours[index];
    colours.palette.push_back({rgb.r, rgb.g, rgb.b});
  }
  return colours;
}

// The fewest bits per pixel that a palette of this many colours needs.
int bit_depth_for(std::size_t colour_count) {
  if (colour_count <= 2) return 1;
  if (colour_count <= 4) return 2;
  return 4;
}

// How the picture's data is deflated. Palette pictures of large flat areas
// pack best unfiltered; of the deflate settings, none is the smallest on
// every screen, so each of these is tried and the smallest file kept: a small
// window with few hash bits, once as zlib's default strategy and once as its
// strategy for filtered data (picked by measuring the quiz's screens; a
// second pass costs about as much as a single one at the full window).
struct Deflate {
  int strategy;
  int memory_level;
  int window_bits;
};
constexpr Deflate kDeflateTries[] = {
    {Z_DEFAULT_STRATEGY, 5, 11},
    {Z_FILTERED, 4, 11},
};

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void nothing_to_flush(png_structp) {}

// libpng reports failures by a long jump back to where the writing began.
class Writer {
 public:
  Writer() : m_png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
    if (m_png) m_info = png_create_info_struct(m_png);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { png_destroy_write_struct(&m_png, &m_info); }

  bool ready() const { return m_png && m_info; }

  // Everything that can fail is here, between the jump's target and its
  // end, with no object in it that needs destroying.
  bool write(const std::vector<png_color>& palette, int bit_depth, const std::vector<png_bytep>& rows,
             Deflate deflate, std::string& out) {
    if (setjmp(png_jmpbuf(m_png))) return false;
    png_set_write_fn(m_png, &out, append_to_string, nothing_to_flush);
    png_set_IHDR(m_png, m_info, kWidth, kHeight, bit_depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(m_png, m_info, palette.data(), static_cast<int>(palette.size()));
    png_set_filter(m_png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(m_png, Z_BEST_COMPRESSION);
    png_set_compression_strategy(m_png, deflate.strategy);
    png_set_compression_mem_level(m_png, deflate.memory_level);
    png_set_compression_window_bits(m_png, deflate.window_bits);
    png_write_info(m_png, m_info);
    png_set_packing(m_png);  // one index per byte in, packed to the bit depth
    png_write_image(m_png, const_cast<png_bytepp>(rows.data()));
    png_write_end(m_png, nullptr);
    return true;
  }

 private:
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
};

}  // namespace

std::optional<std::string> encode_png(const Surface& surface) {
  const UsedColours colours = used_colours(surface);
  // Each pixel as its colour's place in the palette of the colours used.
  std::vector<png_byte> indices(surface.pixels.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = colours.place[surface.pixels[i] & 0x0F];
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[static_cast<std::size_t>(y)] = &indices[static_cast<std::size_t>(y * kWidth)];

  std::optional<std::string> smallest;
  for (const Deflate deflate : kDeflateTries) {
    Writer writer;
    std::string out;
    if (!writer.ready() || !writer.write(colours.palette, bit_depth_for(colours.palette.size()), rows, deflate, out)) {
      return std::nullopt;
    }
    if (!smallest || out.size() < smallest->size()) smallest = std::move(out);
  }
  return smallest;
}

}  // namespace platform::pixels
