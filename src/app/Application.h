#pragma once
// Program start: the single-instance check, the application object, the main
// form and the event loop. main() only calls this, so tests can link it all.

// Runs the program; returns its exit status.
int RunApplication(int &argc, char **argv);
