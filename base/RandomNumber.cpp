/*
 * Seeds the C generator once from the clock, then reduces rand() modulo the bound.
 */
#include "base/RandomNumber.h"

#include <cstdlib>
#include <ctime>

int randomNumber(int bound) {
    static bool seeded = false;
    if (!seeded) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        seeded = true;
    }
    if (bound < 1) return 0;
    return std::rand() % bound;
}
