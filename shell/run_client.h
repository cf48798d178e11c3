// The whole life of the program, from preparing the process to its exit status.
#pragma once

namespace vantor {

int RunClient(int argc, char* argv[]);

}  // namespace vantor
