#include <cstdio>
int main() { std::puts("mjclient: not yet built"); return 0; }
