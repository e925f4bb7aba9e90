#pragma once

// A random integer from 0 to bound - 1 (0 for a bound below 1). The first
// call seeds the generator with the current time in seconds.
int randomNumber(int bound);
