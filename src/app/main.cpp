#include "app/App.h"

#include <malloc.h>

int main(int argc, char** argv) {
    // glibc raises its threshold for giving large blocks their own mapping each time one is
    // freed, and then keeps freed decode buffers and driver allocations in the heap for good;
    // a fixed threshold gives them back when they are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return App::Main(argc, argv);
}
