/*
 * Declares the entry point that takes argc and argv.
 */
#pragma once

namespace cli {
int main(int argc, char** argv);
}
