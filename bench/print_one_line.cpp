// Prints one line and ends: what a process costs at the least.
#include <cstdio>

int main() { return std::puts("one line") < 0 ? 1 : 0; }
