/*
 * Passes the command line and the build's version to OrvMain and returns its result.
 */
#include "app/ProgramEntry.h"

int main(int argc, char** argv) {
  return orv::OrvMain(argc, argv, ORV_VERSION);
}
