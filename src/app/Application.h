#pragma once

// The program from its entry point to exit; returns the process exit code.
int RunTunelark(int argc, char **argv);
