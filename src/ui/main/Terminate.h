#pragma once

// Ends the program: the message loop stops with exit code 0 once the current
// command has finished, and the exit sequence follows. No question is asked
// and a pending edit is not written.
void terminateApplication();
