// velmora-window: the desktop window of the workbench, started by `velmora` when a display
// is there. It takes the same modes as `velmora` and serves over loopback HTTP when the
// display cannot be opened after all.
#include "cli.h"
#include "shell/desktop_entry.h"

int main(int argc, char** argv) {
    return velmora::cli::main(argc, argv, {velmora::desktop::available, velmora::desktop::run});
}
