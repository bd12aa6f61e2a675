#include "platform/threads.h"

int main(int, char**) {
    pralune::platform::current_thread_number();  // the main thread is number 1
    return 1;
}
