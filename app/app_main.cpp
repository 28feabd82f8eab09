#include "app/app_main.h"

#include <cstdio>

namespace qp {

int AppMain(int argc, char** argv) {
  std::fprintf(stderr, "quarrypop: not assembled yet\n");
  return 0;
}

}  // namespace qp
