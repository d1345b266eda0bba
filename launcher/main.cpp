// QuorvelLauncher's entry.
#include "launcher.h"

// Hands the program's arguments to RunLauncher and returns its exit code.
int main(int argc, char **argv) { return launcher::RunLauncher(argc, argv); }
