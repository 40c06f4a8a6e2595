// Tarvik's extern "C" layer: checks the host's arguments, catches every
// exception and calls one internal function per export.
#include "tarvik.h"
