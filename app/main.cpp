#include <cstdio>

int main() {
    // The window comes with the front-end work; until then the program only says so.
    std::puts("ZT-9: the calculator window is not built yet.");
    return 0;
}
