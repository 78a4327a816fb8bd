// The host's main: the emulated PC starts the program.
#include "pc.h"
#include "settings.h"

int main(int argc, char** argv) {
    pc::startUp(argc, argv, programMain);
}
