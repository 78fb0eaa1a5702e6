// The program: starts the platform and runs the register.
#include "shell/main_menu.h"

int main() { return RunTavolin(); }
