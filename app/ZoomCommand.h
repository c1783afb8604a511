#pragma once

// Quelvora --zoom TARGET.pos OUTPUT --frames N [--from START.pos]
// [--size W[xH]] [--fps F] [--range A-B] [--quiet]: renders the frames of a
// zoom from the start view down to the target (view/ZoomPath.h), each the
// same picture --render makes of the frame's view, into a folder, one PNG a
// frame written as --render writes a picture, or into one video
// (VideoFileWriter.h) when OUTPUT's suffix names one. Frames already in the
// folder are kept. Returns the exit status: 0 done, 1 a position file, the output,
// a render or the writing failed (or an interrupt), 2 a wrong command
// line; every failure with one line on standard error.
int runZoomCommand(int argc, char **argv);
