#include "backends/web/web_backend.h"

#include <emscripten.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/web/browser_keys.h"
#include "backends/web/picture.h"
#include "platform/ending.h"
#include "platform/keys/pointer.h"
#include "platform/screen_reading.h"

namespace platform::web {

namespace {

// The page's side (page.js) keeps the events in a queue; the program takes
// them from there whenever it looks at the keyboard. A wait is an awaited
// promise that the next event resolves: nothing runs while no one types.
EM_ASYNC_JS(void, page_wait_for_event, (), { await Module.page.nextEvent(); });

EM_ASYNC_JS(void, page_pause, (int milliseconds), {
  await new Promise(resolve => setTimeout(resolve, milliseconds));
});

// Takes the oldest waiting event: its key name into `name` (NUL-terminated,
// empty for a click), the character it types and its modifier bits into
// values[0] and values[1], and for a click on the picture the cell under it
// (row and column from 1) into values[2] and values[3], else 0s. 0 when none
// waits.
EM_JS(int, page_take_event, (char* name, int size, int* values), {
  const event = Module.page.takeEvent();
  if (!event) return 0;
  stringToUTF8(event.key, name, size);
  HEAP32[values >> 2] = event.character;
  HEAP32[(values >> 2) + 1] = event.modifiers;
  HEAP32[(values >> 2) + 2] = event.cell ? event.cell.row : 0;
  HEAP32[(values >> 2) + 3] = event.cell ? event.cell.column : 0;
  return 1;
});

EM_JS(void, page_show_picture, (const std::uint8_t* rgba, int size), {
  Module.page.showPicture(HEAPU8.subarray(rgba, rgba + size));
});

// The screen's reading (reading_text), for the page's screen reader.
EM_JS(void, page_show_text, (const char* text), { Module.page.showText(UTF8ToString(text)); });

EM_JS(void, page_program_started, (), { Module.page.programStarted(); });
// The run has ended: the page says how, and starts a new instance of the
// program at the next key or click. This one gives the browser control back
// for good; it is dropped with all it holds.
EM_ASYNC_JS(void, page_program_ended, (const char* how), {
  Module.page.programEnded(UTF8ToString(how));
  await new Promise(() => {});
});

// The modifier bits page.js sends with a key.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

// One event of the page: a key going down, or a click (no key name), on a
// cell of the picture or elsewhere.
struct PageEvent {
  std::string name;
  char32_t character = 0;
  keys::Modifiers modifiers;
  std::optional<CellPosition> cell;

  bool is_key() const { return !name.empty(); }
  BrowserKey key() const { return {name, character, modifiers}; }
};

std::optional<PageEvent> take_page_event() {
  char name[32];
  int values[4];
  if (!page_take_event(name, sizeof name, values)) return std::nullopt;
  PageEvent event{name, static_cast<char32_t>(values[0]),
                  {(values[1] & kShift) != 0, (values[1] & kCtrl) != 0, (values[1] & kAlt) != 0}, std::nullopt};
  if (values[2] != 0) event.cell = CellPosition{values[2], values[3]};
  return event;
}

// The canvas, drawn again whenever the display or the output changed.
class Canvas {
 public:
  Canvas(const Display& display, const OutputLines& output) : m_display(display), m_output(output) {}

  // What the canvas shows, as its readers take it: what a click is on.
  const ScreenReading& reading() const { return m_reading; }

  void show() {
    if (m_shown && m_shown_revision == m_display.revision() && m_shown_output == m_output.lines()) return;
    m_picture.draw(m_display, m_output);
    page_show_picture(m_picture.rgba().data(), static_cast<int>(m_picture.rgba().size()));
    m_reading = read_screen(cells_shown(m_display, m_output));
    page_show_text(reading_text(m_reading).c_str());
    m_shown = true;
    m_shown_revision = m_display.revision();
    m_shown_output = m_output.lines();
  }

 private:
  const Display& m_display;
  const OutputLines& m_output;
  Picture m_picture;
  bool m_shown = false;
  std::uint64_t m_shown_revision = 0;
  std::vector<std::string> m_shown_output;
  ScreenReading m_reading;
};

// The keys typed on the page. Every look at the keyboard first shows what
// the program drew since the last one; with no key waiting it gives the
// browser control back until the next event comes.
class PageKeyboard final : public Keyboard {
 public:
  explicit PageKeyboard(Canvas& canvas) : m_canvas(canvas) {}

  std::optional<PcKey> take_key() override {
    m_canvas.show();
    take_waiting_events();
    if (m_queue.empty()) {
      page_wait_for_event();
      take_waiting_events();
    }
    return m_queue.take();
  }

  void discard_keys() override {
    take_waiting_events();
    m_queue.clear();
  }

 private:
  void take_waiting_events() {
    while (const auto event = take_page_event()) {
      if (const auto key = key_of(*event)) m_queue.push(*key);
    }
  }

  // A click on the picture is the key the cell under it stands for; one
  // elsewhere only gives the page focus.
  std::optional<PcKey> key_of(const PageEvent& event) const {
    if (event.is_key()) return pc_key_of(event.key());
    if (event.cell) return keys::key_for_pointer(m_canvas.reading(), *event.cell);
    return std::nullopt;
  }

  Canvas& m_canvas;
  KeyQueue m_queue;
};

// A page has no environment, and its keyboard is the only input: standard
// output is the canvas.
class PageHost final : public Host {
 public:
  PageHost(Canvas& canvas, OutputLines& output) : m_canvas(canvas), m_output(output) {}

  std::vector<std::string> environment() const override { return {}; }
  bool input_is_console() const override { return true; }
  bool output_is_console() const override { return true; }
  std::optional<std::uint8_t> read_input_byte() override { return std::nullopt; }
  void write_output(std::string_view bytes) override { m_output.write(bytes); }
  bool break_checking() const override { return m_break_checking; }
  void set_break_checking(bool on) override { m_break_checking = on; }

  void pause(std::chrono::milliseconds how_long) override {
    m_canvas.show();
    page_pause(static_cast<int>(how_long.count()));
  }

 private:
  Canvas& m_canvas;
  OutputLines& m_output;
  bool m_break_checking = true;
};

class PageBackend final : public Backend {
 public:
  PageBackend()
      : m_display(AdapterSetup{}), m_canvas(m_display, m_output), m_keyboard(m_canvas),
        m_host(m_canvas, m_output) {
    the_page = this;
    page_program_started();
  }
  ~PageBackend() override { the_page = nullptr; }
  PageBackend(const PageBackend&) = delete;
  PageBackend& operator=(const PageBackend&) = delete;

  Machine machine() override { return {m_display, m_keyboard, m_host}; }
  const Display& display() const override { return m_display; }

  [[noreturn]] void end(const Ending& ending) {
    m_canvas.show();
    page_program_ended(end_message(ending).c_str());
    __builtin_unreachable();
  }

  // The one back end of the run that is on the page.
  static inline PageBackend* the_page = nullptr;

 private:
  Display m_display;
  OutputLines m_output;
  Canvas m_canvas;
  PageKeyboard m_keyboard;
  PageHost m_host;
};

}  // namespace

std::unique_ptr<Backend> make_web_backend() { return std::make_unique<PageBackend>(); }

}  // namespace platform::web

namespace platform {

void end_run_in_place(const Ending& ending) { web::PageBackend::the_page->end(ending); }

}  // namespace platform
