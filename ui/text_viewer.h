// The full-screen text viewer: the reference manual and the cassette
// directory listings are shown in it.
#pragma once

// Shows the file a DOS path names in a framed window under a title bar in
// colour (0-15, on light grey) and lets the user scroll it, jump to its start
// or end and search it ignoring case, until a leave key. Returns false at
// once, with the screen untouched, when the file cannot be opened.
bool view_text_file(const char* dos_path, const char* title, int colour);
