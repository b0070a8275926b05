// The keys that type no character, as one table for every toolkit the window
// runs on: each row names the key as SDL does (after SDLK_), as xkbcommon
// does (after XKB_KEY_), and the PC key it is. A toolkit's translator
// expands the table with its own column, so that a key added here reaches
// both the X11 and the Wayland window.
#pragma once

#define QUIZ_NAMED_KEYS(ROW)                                                                                     \
  ROW(UP, Up, up) ROW(DOWN, Down, down) ROW(LEFT, Left, left) ROW(RIGHT, Right, right) ROW(HOME, Home, home)    \
  ROW(END, End, end) ROW(PAGEUP, Page_Up, page_up) ROW(PAGEDOWN, Page_Down, page_down)                          \
  ROW(INSERT, Insert, insert) ROW(DELETE, Delete, del) ROW(F1, F1, f1) ROW(F2, F2, f2) ROW(F3, F3, f3)          \
  ROW(F4, F4, f4) ROW(F5, F5, f5) ROW(F6, F6, f6) ROW(F7, F7, f7) ROW(F8, F8, f8) ROW(F9, F9, f9)               \
  ROW(F10, F10, f10) ROW(F11, F11, f11) ROW(F12, F12, f12) ROW(TAB, Tab, tab) ROW(RETURN, Return, enter)       \
  ROW(KP_ENTER, KP_Enter, enter) ROW(ESCAPE, Escape, escape) ROW(BACKSPACE, BackSpace, backspace)               \
  ROW(PRINTSCREEN, Print, print_screen) ROW(PAUSE, Pause, pause)

// The numeric keypad with Num Lock off; with Num Lock on its keys type
// digits and a point, which come as characters. SDL names the key whatever
// Num Lock says; xkbcommon names what it does, so its column is the key's
// meaning with Num Lock off.
#define QUIZ_KEYPAD_KEYS(ROW)                                                                                    \
  ROW(KP_8, KP_Up, up) ROW(KP_2, KP_Down, down) ROW(KP_4, KP_Left, left) ROW(KP_6, KP_Right, right)            \
  ROW(KP_7, KP_Home, home) ROW(KP_1, KP_End, end) ROW(KP_9, KP_Page_Up, page_up)                                \
  ROW(KP_3, KP_Page_Down, page_down) ROW(KP_0, KP_Insert, insert) ROW(KP_PERIOD, KP_Delete, del)                \
  ROW(KP_5, KP_Begin, keypad_centre)
