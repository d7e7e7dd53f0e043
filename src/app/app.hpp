// The program: parses the command line, picks a backend, loads the first scene and runs frames
// until the game quits or a stop condition of the command line is met.
#pragma once

#include <string>
#include <vector>

namespace gloop {

// Returns the process exit status: 0 done, 1 asset or run-time error, 2 bad command line.
int run_app(const std::vector<std::string>& args);

} // namespace gloop
