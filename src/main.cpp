#include <cstdio>
int main() {
    std::puts("Kestrane: la fenêtre arrive bientôt.");
    return 0;
}
