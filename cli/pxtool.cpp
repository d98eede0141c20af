/*
 * Hands the command line to RunPxtool and returns its exit status.
 */
#include "cli/commands.h"

int main(int argc, char** argv) { return goodsfix::cli::RunPxtool(argc, argv); }
