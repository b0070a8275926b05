// A module whose code calls a function that no library loaded with it has, as
// a module built against a newer library than the one installed has: the
// window display's entry, which must never be reached. Linked for lazy
// binding, so that only the way the program loads it resolves that call
// before it is made.
extern "C" void quiz_function_no_library_has();

extern "C" void* quiz_open_window(void*) {
  quiz_function_no_library_has();
  return nullptr;
}
