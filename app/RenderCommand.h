#pragma once

// Quelvora --render FILE.pos OUTPUT [--size W[xH]] [--quiet]: renders the
// view of a position file into a PNG or bitmap file without a window or a
// display, and says how far it has got on standard error. Returns the exit
// status: 0 done, 1 the position file, the render or the writing failed,
// 2 a wrong command line; every failure with one line on standard error.
int runRenderCommand(int argc, char **argv);
