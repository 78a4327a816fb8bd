// The host's main: the emulated PC starts the program.
#include "host_start.h"
#include "pc.h"

int main(int argc, char** argv) {
    pc::startUp(argc, argv, programMain);
}
