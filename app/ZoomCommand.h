#pragma once

// Quelvora --zoom TARGET.pos FOLDER --frames N [--from START.pos]
// [--size W[xH]] [--range A-B] [--quiet]: renders the frames of a zoom from
// the start view down to the target (view/ZoomPath.h) into a folder, one
// PNG a frame, each written as --render writes a picture and the same
// picture --render makes of the frame's view. Frames already in the folder
// are kept. Returns the exit status: 0 done, 1 a position file, the output,
// a render or the writing failed (or an interrupt), 2 a wrong command
// line; every failure with one line on standard error.
int runZoomCommand(int argc, char **argv);
