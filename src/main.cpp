#include <cstdio>

int main() {
  std::puts("orv " ORV_VERSION);
  return 0;
}
