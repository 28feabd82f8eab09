/*
 * Hands the command line to AppMain and returns its exit code.
 */
#include "app/app_main.h"

int main(int argc, char** argv) { return qp::AppMain(argc, argv); }
