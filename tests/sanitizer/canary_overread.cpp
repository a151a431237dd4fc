// Must fail under the sanitizer build: shows that a read past a buffer fails the suite.
#include <cstdlib>

volatile int index = 16;

int main()
{
    int* samples = static_cast<int*>(std::malloc(16 * sizeof(int)));
    samples[0] = 1;
    const int value = samples[index];
    std::free(samples);
    return value == 12345 ? 1 : 0;
}
