// Program entry. The window is not built yet: the program runs headless.
#include <cstdio>

int main(int argc, char** argv) {
    std::printf("Quorvane: %s\n", argc > 1 ? argv[1] : "(no problem file)");
    return 0;
}
