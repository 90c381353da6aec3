// The console program. For now it reports its version.
#include <cstdio>

int main() {
  printf("zorvangel %s\n", ZORVANGEL_VERSION);
  return 0;
}
