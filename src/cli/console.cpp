/*
 * Saves the console's output code page and switches to UTF-8 during static initialisation, then
 * restores the saved page through an atexit handler; outside Windows the code page calls are
 * compiled out.
 */
#include "console.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zorvangel {

int autoWin32ConsoleOutputCP = 0;

namespace {

void RestoreConsoleOutputCP() {
#ifdef _WIN32
  SetConsoleOutputCP(static_cast<UINT>(autoWin32ConsoleOutputCP));
#endif
}

// Switches before main runs.
struct ConsoleSwitch {
  ConsoleSwitch() { SwitchConsoleToUtf8(); }
} console_switch;

} // namespace

void SwitchConsoleToUtf8() {
#ifdef _WIN32
  autoWin32ConsoleOutputCP = static_cast<int>(GetConsoleOutputCP());
  SetConsoleOutputCP(65001);
#endif
  atexit(RestoreConsoleOutputCP);
}

} // namespace zorvangel
