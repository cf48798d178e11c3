/*
 * Hands the arguments to RunClient and returns its result as exit status.
 */
#include "shell/run_client.h"

int main(int argc, char* argv[]) { return vantor::RunClient(argc, argv); }
