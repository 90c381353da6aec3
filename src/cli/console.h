// The console's output code page: switched to UTF-8 for the life of the
// process where the platform has code pages, a no-op elsewhere.
#ifndef ZORVANGEL_CLI_CONSOLE_H_
#define ZORVANGEL_CLI_CONSOLE_H_

namespace zorvangel {

// The code page found at start, restored at exit; 0 where there is none.
extern int autoWin32ConsoleOutputCP;

// Keeps the current output code page and switches to UTF-8 (65001); the
// exit-time handler sets the kept one back.
void SwitchConsoleToUtf8();

} // namespace zorvangel

#endif // ZORVANGEL_CLI_CONSOLE_H_
