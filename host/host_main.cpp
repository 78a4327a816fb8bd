// The host's main: the emulated PC starts the program.
#include "host/host_start.h"
#include "pc/pc.h"

int main(int argc, char** argv) {
    host::startUp(argc, argv, programMain);
}
