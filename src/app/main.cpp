// The pendula executable: the whole work is in runProgram.
#include "app/run_program.h"

int main(int argc, char** argv) { return pendula::runProgram(argc, argv); }
