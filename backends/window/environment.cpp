/*
 * Reads the environment variables, standard input's file type and gettext's current settings
 * afresh on each call, so the title depends on the text domain and character set bound before it
 * is asked for.
 */
#include "backends/window/environment.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/translation.h"

namespace platform::window {

bool input_is_redirected() {
  struct stat info {};
  // A closed standard input makes fstat fail and counts as not redirected.
  if (::fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

// A variable set to an empty string counts as unset.
bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

namespace {

// Unset and empty give the same text, such as "DISPLAY=".
std::string named(const char* variable) {
  const char* value = std::getenv(variable);
  return std::string(variable) + "=" + (value ? value : "");
}

}  // namespace

std::string x11_session_name() { return named("DISPLAY"); }

std::string wayland_session_name() { return named("WAYLAND_DISPLAY"); }


std::string window_title() {
  const char* name = _(QUIZ_SHOWN_NAME);
  // The translation comes in the locale's character set, which the program
  // bound its words to (main/language.cpp).
  const char* codeset = ::bind_textdomain_codeset(::textdomain(nullptr), nullptr);
  // With no character set bound, the name goes out unconverted.
  if (!codeset) return name;
  const iconv_t to_utf8 = ::iconv_open("UTF-8", codeset);
  if (to_utf8 == reinterpret_cast<iconv_t>(-1)) return QUIZ_SHOWN_NAME;
  std::string from = name;
  std::string out(from.size() * 4, '\0');  // a character of any set takes at most 4 bytes in UTF-8
  char* in = from.data();
  char* to = out.data();
  std::size_t left = from.size(), room = out.size();
  const bool whole = ::iconv(to_utf8, &in, &left, &to, &room) != static_cast<std::size_t>(-1);
  ::iconv_close(to_utf8);
  if (!whole) return QUIZ_SHOWN_NAME;
  // iconv lowers `room` by the bytes it wrote: a 10-byte Latin-1 name with one accented letter
  // leaves 29 of 40, so 11 are kept.
  out.resize(out.size() - room);
  return out;
}

}  // namespace platform::window
