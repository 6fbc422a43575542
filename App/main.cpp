#include <cstdio>

int main() {
    std::puts("Lumenvale: the user interface is not built yet.");
    return 0;
}
