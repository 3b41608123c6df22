#include "game/program_entry.h"

// The program takes no command-line arguments.
int main() { return ProgramMain(); }
