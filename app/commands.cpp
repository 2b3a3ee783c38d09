// The program's main for its commands ("tillwise add-expense …", "balance", "--version",
// …): launcher.cpp loads this library instead of the window's for them, so that a command
// maps and relocates the feature library and what it links, not the window's libraries too.
#include "ProgramStart.h"
#include "system/IntentCommandLine.h"

extern "C" __attribute__((visibility("default"))) int tillwise_command_main(int argc, char *argv[])
{
    prepareProgramStart();
    return IntentCommandLine::runAsProgram(argc, argv);
}
