/*
 * Turns the command line into Options and hands them to a single App. A help flag anywhere wins
 * and returns 0; options that do not parse print their error and return 2.
 */
#include "app/app_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"

namespace qp {

int AppMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    }
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "quarrypop: %s\n", error.c_str());
    return 2;
  }
  App app;
  return app.Run(options);
}

}  // namespace qp
