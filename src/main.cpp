// velmora-cli: the workbench without the desktop window, started by `velmora`.
//   velmora                      the desktop window; without a display, as `serve`
//   velmora serve [--port N]     the same application over loopback HTTP (port 52381), for a browser
//   velmora invoke <cmd> [json]  runs one command against the data directory and prints its answer
#include "cli.h"

int main(int argc, char** argv) { return velmora::cli::main(argc, argv, {}); }
