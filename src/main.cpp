// velmora: the desktop workbench.
//   velmora                      the desktop window (falls back to `serve` without a display)
//   velmora serve [--port N]     the same application over loopback HTTP (port 52381), for a browser
//   velmora invoke <cmd> [json]  runs one command against the data directory and prints its answer
#include "cli.h"
#include "window_launcher.h"

int main(int argc, char** argv) {
    return velmora::cli::main(argc, argv, {velmora::window_launcher::available, velmora::window_launcher::run});
}
