// Must fail under the sanitizer build: shows that a leak fails the suite.
#include <cstdlib>

int* volatile leaked;

int main()
{
    leaked = static_cast<int*>(std::malloc(64 * sizeof(int)));
    leaked[0] = 1;
    leaked = nullptr;
    return 0;
}
