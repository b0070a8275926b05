// Converts PC console fonts (PSF version 1, as Debian's console-setup-linux
// ships them, gzip-compressed) into a C++ source with the 8 x 16 glyph of
// every byte of code page 437.
//
//   font_converter OUTPUT.cpp FONT.psf.gz...
//
// Each byte's glyph is the one that the first font in the list maps its
// Unicode character to (platform/cp437.h), so the order of the fonts decides
// between two drawings of the same character. A byte that no font has fails
// the conversion.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int kGlyphHeight = 16;
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// Characters that the fonts draw only under a close relative: the code page's
// pointers are the solid triangles of the same shape.
struct StandIn {
  char32_t wanted, drawn_as;
};
constexpr StandIn kStandIns[] = {
    {U'\u25BA', U'\u25B6'},  // black right-pointing pointer: triangle
    {U'\u25C4', U'\u25C0'},  // black left-pointing pointer: triangle
};

// PSF version 1: a 4-byte header, the glyphs, then for each glyph its
// Unicode characters as 16-bit little-endian values up to 0xFFFF, with
// character sequences after a 0xFFFE.
constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint16_t kTableSequence = 0xFFFE;
constexpr std::uint16_t kTableEnd = 0xFFFF;

struct Font {
  std::string path;
  std::map<char32_t, Glyph> glyphs;  // first glyph of each character
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "font_converter: %s\n", message.c_str());
  std::exit(1);
}

std::optional<std::vector<std::uint8_t>> read_gzip_file(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[16384];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  const bool complete = n == 0;
  gzclose(file);
  if (!complete) return std::nullopt;
  return data;
}

Font load_font(const std::string& path) {
  const auto data = read_gzip_file(path);
  if (!data) fail("cannot read " + path + " (the fonts come with Debian's console-setup-linux package)");
  const auto& d = *data;
  if (d.size() < 4 || d[0] != kPsf1Magic[0] || d[1] != kPsf1Magic[1]) fail(path + ": not a PSF version 1 font");
  const std::uint8_t mode = d[2];
  if (d[3] != kGlyphHeight) fail(path + ": glyphs are not 16 lines high");
  if (!(mode & kPsf1HasTable)) fail(path + ": no Unicode table");
  const std::size_t count = (mode & kPsf1Has512) ? 512 : 256;
  const std::size_t table = 4 + count * kGlyphHeight;
  if (d.size() < table) fail(path + ": truncated");

  Font font{path, {}};
  std::size_t at = table;
  for (std::size_t glyph = 0; glyph < count; ++glyph) {
    Glyph shape;
    std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(4 + glyph * kGlyphHeight), kGlyphHeight, shape.begin());
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > d.size()) fail(path + ": Unicode table truncated");
      const auto value = static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
      at += 2;
      if (value == kTableEnd) break;
      if (value == kTableSequence) in_sequence = true;
      if (!in_sequence) font.glyphs.emplace(value, shape);  // keeps the first
    }
  }
  return font;
}

std::optional<Glyph> find_glyph(const std::vector<Font>& fonts, char32_t c) {
  for (const auto& font : fonts) {
    if (const auto found = font.glyphs.find(c); found != font.glyphs.end()) return found->second;
  }
  return std::nullopt;
}

Glyph glyph_of_byte(const std::vector<Font>& fonts, int byte) {
  if (platform::shows_no_ink(static_cast<std::uint8_t>(byte))) return Glyph{};
  const char32_t c = platform::kCp437Unicode[static_cast<std::size_t>(byte)];
  if (auto glyph = find_glyph(fonts, c)) return *glyph;
  for (const auto& stand_in : kStandIns) {
    if (stand_in.wanted != c) continue;
    if (auto glyph = find_glyph(fonts, stand_in.drawn_as)) return *glyph;
  }
  char message[80];
  std::snprintf(message, sizeof message, "no font in the list has byte 0x%02X (U+%04X)", byte,
                static_cast<unsigned>(c));
  fail(message);
}

void write_source(const std::string& path, const std::vector<Font>& fonts) {
  std::string text =
      "// Generated at build time by tools/font_converter from:\n";
  for (const auto& font : fonts) text += "//   " + font.path + "\n";
  text +=
      "#include \"platform/pixels/font.h\"\n\n"
      "namespace platform::pixels {\n\n"
      "const std::array<Glyph, 256> kFont8x16 = {{\n";
  for (int byte = 0; byte < 256; ++byte) {
    char line[160];
    const Glyph g = glyph_of_byte(fonts, byte);
    int n = std::snprintf(line, sizeof line, "    {{");
    for (int y = 0; y < kGlyphHeight; ++y) {
      n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "0x%02X%s", g[static_cast<std::size_t>(y)],
                         y + 1 < kGlyphHeight ? ", " : "");
    }
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "}},  // 0x%02X\n", byte);
    text += line;
  }
  text += "}};\n\n}  // namespace platform::pixels\n";

  // Written under another name first, so that a failed run leaves no source
  // that looks complete.
  const std::string temporary = path + ".tmp";
  std::ofstream out(temporary, std::ios::binary);
  out << text;
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: font_converter OUTPUT.cpp FONT.psf.gz...");
  std::vector<Font> fonts;
  for (int i = 2; i < argc; ++i) fonts.push_back(load_font(argv[i]));
  write_source(argv[1], fonts);
  return 0;
}
