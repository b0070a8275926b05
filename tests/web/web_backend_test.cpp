// The web back end on a page that a script plays: the error report and its
// prompt on the canvas, the waits that hand control to the page, the end.
// A run's end ends the program's instance, so each test checks what follows
// it when the page is told (mock_page.js calls checks_after_end), and its
// status goes out through the process's exit: one test per run of this
// program, as the test list runs them.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/pixels/font.h"
#include "platform/pixels/surface.h"
#include "backends/web/picture.h"
#include "backends/web/web_backend.h"

namespace {

// A key the page holds already, typed before the program looks.
EM_JS(void, page_holds_key, (const char* key), {
  Module.page.waiting.push({key: UTF8ToString(key), character: 0, modifiers: 0});
});
// A key, or a click, that comes the next time the program waits.
EM_JS(void, page_will_send_key, (const char* key), {
  Module.page.script.push([{key: UTF8ToString(key), character: 0, modifiers: 0}]);
});
EM_JS(void, page_will_send_click, (), { Module.page.script.push([{key: "", character: 0, modifiers: 0}]); });
// A click on a cell of the picture (rows and columns from 1).
EM_JS(void, page_will_send_click_on, (int row, int column), {
  Module.page.script.push([{key: "", character: 0, modifiers: 0, cell: {row, column}}]);
});
EM_JS(int, events_not_sent, (), { return Module.page.script.length; });
// The words the page was given for how the program ended.
EM_JS(void, words_of_end, (char* out, int size), { stringToUTF8(Module.page.endedHow, out, size); });
EM_JS(int, times_told, (const char* what), { return Module.page[UTF8ToString(what)]; });
EM_JS(void, copy_last_picture, (std::uint8_t* out, int size), {
  HEAPU8.set(Module.page.lastPicture.subarray(0, size), out);
});

constexpr std::size_t kRowBytes = platform::pixels::kWidth * platform::pixels::kGlyphHeight * 4;
using Row = std::vector<std::uint8_t>;

// The 30 text rows of the picture the page shows last.
std::vector<Row> rows_shown() {
  std::vector<std::uint8_t> picture(kRowBytes * platform::kGraphicsRows);
  copy_last_picture(picture.data(), static_cast<int>(picture.size()));
  std::vector<Row> rows;
  for (std::size_t at = 0; at < picture.size(); at += kRowBytes) {
    rows.emplace_back(picture.begin() + static_cast<long>(at), picture.begin() + static_cast<long>(at + kRowBytes));
  }
  return rows;
}

// A row of text as the canvas shows standard output: each glyph's pixels in
// light grey, the rest of the row black.
Row output_row(std::string_view text) {
  Row row(kRowBytes);
  for (int y = 0; y < platform::pixels::kGlyphHeight; ++y) {
    for (int x = 0; x < platform::pixels::kWidth; ++x) {
      const auto column = static_cast<std::size_t>(x / platform::pixels::kGlyphWidth);
      const auto byte = column < text.size() ? static_cast<std::uint8_t>(text[column]) : ' ';
      const auto bits = platform::pixels::kFont8x16[byte][static_cast<std::size_t>(y)];
      const std::uint8_t level = (bits & (0x80 >> (x % platform::pixels::kGlyphWidth))) ? 170 : 0;
      auto* pixel = &row[static_cast<std::size_t>((y * platform::pixels::kWidth + x) * 4)];
      pixel[0] = pixel[1] = pixel[2] = level;
      pixel[3] = 0xFF;
    }
  }
  return row;
}

// What the running test checks once its run has ended.
std::function<void()> after_end;

std::string told_end() {
  char words[128];
  words_of_end(words, sizeof words);
  return words;
}

}  // namespace

// Called by the page's side when the program tells it the run has ended: the
// test's checks, and its status for the process's exit.
extern "C" EMSCRIPTEN_KEEPALIVE int checks_after_end() {
  after_end();
  return testing::Test::HasFailure() ? 1 : 0;
}

TEST(WebBackend, AnErrorReportAndItsPromptShowOnTheCanvasUntilAKeyAfterThePrompt) {
  auto backend = platform::web::make_web_backend();
  EXPECT_EQ(times_told("started"), 1);
  page_holds_key("Enter");      // typed before the prompt: discarded
  page_will_send_key("Enter");  // typed while the prompt waits: ends it
  after_end = [] {
    EXPECT_EQ(events_not_sent(), 0) << "the prompt ended on the key typed after it";
    const auto rows = rows_shown();
    const auto shows = [&](std::string_view text) {
      for (const auto& row : rows) {
        if (row == output_row(text)) return true;
      }
      return false;
    };
    EXPECT_TRUE(shows("Hit any key to return to system")) << "the prompt, shown before the wait";
    const std::string report_start = "Illegal function call in module quiz     at address ";
    const auto report_row = output_row(report_start);
    // The report's row starts as the report does (its address is the caller's).
    const auto glyphs = report_start.size() * platform::pixels::kGlyphWidth * 4;
    bool report_shown = false;
    for (const auto& row : rows) {
      bool same = true;
      for (int y = 0; y < platform::pixels::kGlyphHeight && same; ++y) {
        const auto line = static_cast<std::size_t>(y) * platform::pixels::kWidth * 4;
        same = std::equal(row.begin() + static_cast<long>(line), row.begin() + static_cast<long>(line + glyphs),
                          report_row.begin() + static_cast<long>(line));
      }
      report_shown = report_shown || same;
    }
    EXPECT_TRUE(report_shown) << "the report";
  };
  console::start_program(backend->machine(), [] {
    console::clear_screen();
    console::set_screen_mode(12);
    console::locate(31, 1);  // below the screen: error 5
  });
}

TEST(WebBackend, AtTheEndTheLastScreenStaysAndThePageIsTold) {
  auto backend = platform::web::make_web_backend();
  after_end = [] {
    EXPECT_EQ(times_told("ended"), 1) << "the page says the program has ended";
    EXPECT_EQ(told_end(), "") << "an orderly end needs no words";
    EXPECT_NE(rows_shown()[0], output_row("")) << "the last screen stays on the canvas";
  };
  console::start_program(backend->machine(), [] {
    console::clear_screen();
    console::set_screen_mode(12);
    console::print_text("Hei", console::LineEnd::yes);
    console::end_program();
  });
}

TEST(WebBackend, AClickOnThePictureIsTheKeyItsCellStandsFor) {
  auto backend = platform::web::make_web_backend();
  page_will_send_click_on(9, 12);  // beside the answers: no key
  page_will_send_click_on(7, 40);  // on answer 2's row: its digit
  static console::Text key;
  after_end = [] {
    EXPECT_EQ(key, console::Text("2"));
    EXPECT_EQ(events_not_sent(), 0) << "both clicks taken";
  };
  console::start_program(backend->machine(), [] {
    console::clear_screen();
    console::set_screen_mode(12);
    for (const auto* answer : {"1. Yksi", "2. Kaksi", "3. Kolme"}) {
      console::locate(5 + (answer[0] - '0'), 10);
      console::set_color(answer[0] == '1' ? 14 : 12);
      console::print_text(answer, console::LineEnd::yes);
    }
    while ((key = console::poll_key()).empty()) {
    }
    console::end_program();
  });
}

// The run waits by giving node control back, and its end ends the program
// where it stands: a test's status goes out through the process's exit.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::exit(RUN_ALL_TESTS());
}
