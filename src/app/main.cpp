/*
 * Program entry point; all start-up work is done in RunTunelark.
 */
#include "app/Application.h"

int main(int argc, char **argv)
{
    return RunTunelark(argc, argv);
}
