// Entry point of the quarrypop program: parses the command line, assembles the scene and runs
// the main loop windowed or headless (the harness).
#pragma once

namespace qp {

int AppMain(int argc, char** argv);

}  // namespace qp
