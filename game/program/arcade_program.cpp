// The process entry: everything happens in the game layer's entry.
#include "game/arcade_main.h"

int main(int argc, char** argv, char** envp) { return arcade_main(argc, argv, envp); }
